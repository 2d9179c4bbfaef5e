// loadSystemObjectData checks the saved "DiscreteState" wherever it stands among the fields of
// the saved struct, the first place included.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using testing_support::raisedMessage;
using testing_support::str;

constexpr const char* kCounter = "t.sysdataorder.Counter";

const qcos::COSClient* inside() {
    return qcos::COSClass::getClassInterface(kCounter)->getDefinitionContext();
}

// A protected method of the object called from inside its class, for `nOut` outputs.
matrix::unique_array callInside(const char* name, const qxArray* object, int nOut,
                                const qxArray* argument = nullptr) {
    std::vector<qxArray*> in{const_cast<qxArray*>(object)};
    if (argument != nullptr) {
        in.push_back(const_cast<qxArray*>(argument));
    }
    qxArray* out[1] = {nullptr};
    host::callMethod(name, nOut, out, static_cast<int>(in.size()), in.data(), inside());
    return matrix::unique_array(out[0]);
}

double countOf(const qxArray* object) {
    qxArray* in[1] = {const_cast<qxArray*>(object)};
    qxArray* out[1] = {nullptr};
    host::callMethod("getDiscreteState", 1, out, 1, in);
    const matrix::unique_array states(out[0]);
    return qxGetScalar(qxGetField(states.get(), 0, "Count"));
}

// A copy of the 1-by-1 struct `saved` with "DiscreteState" as its first field, holding `states`
// (owned by the copy).
matrix::unique_array withDiscreteStateFirst(const qxArray* saved, qxArray* states) {
    std::vector<std::string> names{"DiscreteState"};
    for (int k = 0; k < qxGetNumberOfFields(saved); ++k) {
        const std::string name = qxGetFieldNameByNumber(saved, k);
        if (name != "DiscreteState") {
            names.push_back(name);
        }
    }
    matrix::unique_array reordered(qxCreateStructMatrix(1, 1, names));
    qxSetField(reordered.get(), 0, "DiscreteState", states);
    for (std::size_t k = 1; k < names.size(); ++k) {
        const qxArray* value = qxGetField(saved, 0, names[k].c_str());
        qxSetField(reordered.get(), 0, names[k].c_str(),
                   value != nullptr ? qxDuplicateArray(value) : nullptr);
    }
    return reordered;
}

class SystemObjectDataFieldOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kCounter)
            .inherits("quarn.System")
            .property(Prop("Count").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
            .method(Method("stepImpl")
                        .in("obj")
                        .in("u")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            const qcos::COSClient* context = c.definitionContext();
                            const matrix::unique_array count(
                                c.self()->getPropertyArray("Count", context));
                            const double next = qxGetScalar(count.get()) + qxGetScalar(c.in(1));
                            const matrix::unique_array value(qxCreateDoubleScalar(next));
                            c.self()->setPropertyArray("Count", value.get(), context);
                            c.setOut(0, qxCreateDoubleScalar(next));
                        }))
            .define();
    }

    // The saved system data of a counter stepped with 1 and 2 (Count 3).
    static matrix::unique_array savedOfASteppedCounter() {
        const matrix::unique_array object = systeminterface_test::construct(kCounter);
        for (const double u : {1.0, 2.0}) {
            const matrix::unique_array input(qxCreateDoubleScalar(u));
            qxArray* in[2] = {object.get(), input.get()};
            qxArray* out[1] = {nullptr};
            host::callMethod("step", 1, out, 2, in);
            const matrix::unique_array y(out[0]);
        }
        matrix::unique_array saved = callInside("saveSystemObjectData", object.get(), 1);
        EXPECT_GE(qxGetFieldNumber(saved.get(), "DiscreteState"), 0);
        return saved;
    }
};

TEST_F(SystemObjectDataFieldOrder, ABadDiscreteStateInTheFirstPlaceIsRefused) {
    const matrix::unique_array saved = savedOfASteppedCounter();
    struct Case {
        const char* label;
        qxArray* (*states)();
    };
    const Case cases[] = {
        {"a cell", [] { return qxCreateCellMatrix(1, 1); }},
        {"a 1-by-2 struct", [] { return qxCreateStructMatrix(1, 2, {"Count"}); }},
        {"missing", []() -> qxArray* { return nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const matrix::unique_array bad = withDiscreteStateFirst(saved.get(), c.states());
        ASSERT_EQ(qxGetFieldNumber(bad.get(), "DiscreteState"), 0);
        const matrix::unique_array object = systeminterface_test::construct(kCounter);
        const sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
        const std::int64_t before = qxLiveArrayCount();
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { callInside("loadSystemObjectData", object.get(), 1, bad.get()); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidSavedData");
        ASSERT_FALSE(msg.arguments.empty());
        EXPECT_EQ(msg.arguments[0], str("DiscreteState"));
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_FALSE(sysObj.isLocked());
        EXPECT_EQ(sysObj.setupStage, 0);
        EXPECT_EQ(countOf(object.get()), 0) << "no state was loaded";
    }
}

TEST_F(SystemObjectDataFieldOrder, AGoodDiscreteStateInTheFirstPlaceIsAccepted) {
    const matrix::unique_array saved = savedOfASteppedCounter();
    const qxArray* states = qxGetField(saved.get(), 0, "DiscreteState");
    ASSERT_NE(states, nullptr);
    const matrix::unique_array good = withDiscreteStateFirst(saved.get(), qxDuplicateArray(states));
    const matrix::unique_array object = systeminterface_test::construct(kCounter);
    EXPECT_NO_THROW(callInside("loadSystemObjectData", object.get(), 0, good.get()));
}

} // namespace
