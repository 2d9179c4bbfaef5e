// Tests of the state manager: name lookup, owned copies of values and specs, index errors.
#include <sysobj/StateManager.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <qx/qxArray.hpp>

namespace {

using sysobj::StateManager;
using sysobj::StateSpecification;

matrix::unique_array doubleScalar(double v) {
    return matrix::unique_array(qxCreateDoubleScalar(v));
}

double valueOf(const matrix::unique_array& a) { return qxGetScalar(a.get()); }

// Every test checks at the end that the manager and the test released every array they made.
class StateManagerTest : public ::testing::Test {
protected:
    void SetUp() override { liveAtStart_ = qxLiveArrayCount(); }
    void TearDown() override {
        manager_.reset();
        EXPECT_EQ(qxLiveArrayCount(), liveAtStart_) << "arrays leaked";
    }
    StateManager& manager() { return *manager_; }

private:
    std::int64_t liveAtStart_ = 0;
    std::unique_ptr<StateManager> manager_ = std::make_unique<StateManager>();
};

TEST_F(StateManagerTest, NameLookupGivesIndexInNameOrderAndMinusOneWhenAbsent) {
    manager().setStateNames({"count", "pos", "vel"});
    EXPECT_EQ(manager().size(), 3u);
    EXPECT_EQ(manager().getStateIndexForQCOS("count"), 0);
    EXPECT_EQ(manager().getStateIndexForQCOS("vel"), 2);
    EXPECT_EQ(manager().getStateIndexForQCOS("Vel"), -1) << "lookup is case sensitive";
    EXPECT_EQ(manager().getStateIndexForQCOS("missing"), -1);
    EXPECT_EQ(manager().getStateIndexForQCOS(""), -1);
    EXPECT_EQ(manager().getStateNames(), (std::vector<std::string>{"count", "pos", "vel"}));
}

TEST_F(StateManagerTest, FreshStateHoldsNoValueAndUnsetSpecification) {
    manager().setStateNames({"x"});
    EXPECT_EQ(manager().getState(0), nullptr);
    EXPECT_EQ(manager().getStateSpecification(0).kind, StateSpecification::kUnset);
    EXPECT_EQ(manager().getStateSpecification(0).spec, nullptr);
}

TEST_F(StateManagerTest, GetStateReturnsIndependentCallerOwnedCopy) {
    manager().setStateNames({"x"});
    auto source = doubleScalar(3.0);
    manager().setState(0, source.get());

    matrix::unique_array first(manager().getState(0));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), source.get());
    qxGetPr(first.get())[0] = 99.0;

    matrix::unique_array second(manager().getState(0));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.get(), first.get()) << "each call makes a new array";
    EXPECT_EQ(valueOf(second), 3.0) << "changing a returned copy must not change the state";
}

TEST_F(StateManagerTest, SetStateKeepsCopyUnaffectedByLaterChangesOfSource) {
    manager().setStateNames({"x"});
    auto source = doubleScalar(1.5);
    manager().setState(0, source.get());
    qxGetPr(source.get())[0] = -7.0;
    source.reset();

    matrix::unique_array held(manager().getState(0));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(valueOf(held), 1.5);
    EXPECT_EQ(manager().getStateSpecification(0).kind, StateSpecification::kManagerHeld);
}

TEST_F(StateManagerTest, SetStateWithNullClearsTheValue) {
    manager().setStateNames({"x"});
    auto source = doubleScalar(2.0);
    manager().setState(0, source.get());
    manager().setState(0, nullptr);
    EXPECT_EQ(manager().getState(0), nullptr);
}

TEST_F(StateManagerTest, SpecificationKindFollowsWhereTheLatestValueLives) {
    manager().setStateNames({"x"});
    auto spec = doubleScalar(4.0);
    manager().setStateSpecsAsProperty(0, spec.get());
    qxGetPr(spec.get())[0] = 0.0;

    const StateSpecification& recorded = manager().getStateSpecification(0);
    EXPECT_EQ(recorded.kind, StateSpecification::kPropertyBacked);
    ASSERT_NE(recorded.spec, nullptr);
    EXPECT_NE(recorded.spec.get(), spec.get()) << "the manager keeps its own copy";
    EXPECT_EQ(valueOf(recorded.spec), 4.0);

    manager().setState(0, spec.get());
    EXPECT_EQ(manager().getStateSpecification(0).kind, StateSpecification::kManagerHeld);
    EXPECT_EQ(manager().getStateSpecification(0).spec, nullptr);
}

TEST_F(StateManagerTest, ACopiedEntryPutsBackValueKindAndSpecification) {
    manager().setStateNames({"unset", "held", "backed"});
    auto three = doubleScalar(3.0);
    manager().setState(1, three.get());
    manager().setStateSpecsAsProperty(2, three.get());
    std::vector<StateManager::Entry> copies;
    for (int i = 0; i < 3; ++i) {
        copies.push_back(manager().copyEntry(i));
    }
    auto nine = doubleScalar(9.0);
    for (int i = 0; i < 3; ++i) {
        manager().setState(i, nine.get());
    }
    manager().setStateSpecsAsProperty(1, nine.get());
    for (int i = 0; i < 3; ++i) {
        manager().restoreEntry(i, std::move(copies[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(manager().getState(0), nullptr);
    EXPECT_EQ(manager().getStateSpecification(0).kind, StateSpecification::kUnset);
    EXPECT_EQ(valueOf(matrix::unique_array(manager().getState(1))), 3.0);
    EXPECT_EQ(manager().getStateSpecification(1).kind, StateSpecification::kManagerHeld);
    EXPECT_EQ(manager().getStateSpecification(1).spec, nullptr);
    EXPECT_EQ(manager().getState(2), nullptr);
    EXPECT_EQ(manager().getStateSpecification(2).kind, StateSpecification::kPropertyBacked);
    EXPECT_EQ(valueOf(manager().getStateSpecification(2).spec), 3.0);
}

TEST_F(StateManagerTest, RenamingKeepsStatesOfNamesThatRemain) {
    manager().setStateNames({"a", "b"});
    auto one = doubleScalar(1.0);
    auto two = doubleScalar(2.0);
    manager().setState(0, one.get());
    manager().setState(1, two.get());

    manager().setStateNames({"c", "b"});
    EXPECT_EQ(manager().getState(0), nullptr) << "a new name starts unset";
    matrix::unique_array b(manager().getState(1));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(valueOf(b), 2.0);

    manager().setStateNames({});
    EXPECT_EQ(manager().size(), 0u);
}

// One row per operation taking an index.
struct IndexedOperation {
    const char* name;
    std::function<void(StateManager&, int)> call;
};

TEST_F(StateManagerTest, IndexOutsideRangeRaisesInvalidStateIndexWithOneBasedIndexAndCount) {
    manager().setStateNames({"a", "b"});
    auto value = doubleScalar(1.0);
    const std::vector<IndexedOperation> operations = {
        {"getState", [](StateManager& m, int i) { matrix::unique_array(m.getState(i)); }},
        {"setState", [&](StateManager& m, int i) { m.setState(i, value.get()); }},
        {"getStateSpecification", [](StateManager& m, int i) { m.getStateSpecification(i); }},
        {"setStateSpecsAsProperty",
         [&](StateManager& m, int i) { m.setStateSpecsAsProperty(i, value.get()); }},
    };
    for (const auto& op : operations) {
        for (int index : {-1, 2, 100}) {
            try {
                op.call(manager(), index);
                ADD_FAILURE() << op.name << "(" << index << ") did not raise";
            } catch (const foundation::core::except::IMsgIDException& e) {
                const auto& msg = e.getMessageID();
                EXPECT_EQ(msg.catalog, "quarnhost:sysobj") << op.name;
                EXPECT_EQ(msg.key, "invalidStateIndex") << op.name;
                ASSERT_EQ(msg.arguments.size(), 2u) << op.name;
                EXPECT_EQ(vqboost::get<std::int64_t>(msg.arguments[0]), index + 1) << op.name;
                EXPECT_EQ(vqboost::get<std::int64_t>(msg.arguments[1]), 2) << op.name;
            }
        }
    }
}

TEST_F(StateManagerTest, EmptyManagerRejectsIndexZero) {
    EXPECT_THROW(matrix::unique_array(manager().getState(0)),
                 foundation::core::except::IMsgIDException);
}

} // namespace
