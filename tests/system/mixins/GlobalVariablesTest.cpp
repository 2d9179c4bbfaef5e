// The global variables of an object inside the System block: what the author's methods see
// around the exported step, reset, setup and release calls, the checks after the call and their
// messages, and the data-store check.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dvsv/Diagnostic.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>
#include <in/Workspace.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/StepCall.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/GlobalVarsInfoCache.hpp>
#include <sysobj/SysObj.hpp>

#include "MessageAssertions.hpp"
#include "core/CallLayer.hpp"
#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"
#include "mixins/GlobalVariables.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;

constexpr const char* kCounter = "t.globals.Counter";

// What each author method does, by name; a method without a script does nothing.
std::map<std::string, std::function<void(Call&)>>& script() {
    // The class is defined once, so its method bodies cannot be changed per test. They look in
    // this map instead, and a test sets what a method does by assigning to its name.
    static std::map<std::string, std::function<void(Call&)>> s;
    return s;
}

Method scripted(Method m) {
    // The name is copied into the body and looked up at call time, so a script set long after the
    // class was defined is still found.
    const std::string name = m.name_;
    return m.access(qcos::kAccessProtected).body([name](Call& c) {
        auto found = script().find(name);
        if (found != script().end()) {
            found->second(c);
        }
    });
}

void defineCounter() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    ClassDef(kCounter)
        .inherits("quarn.System")
        .method(scripted(Method("stepImpl").in("obj").out("y")))
        .method(scripted(Method("setupImpl").in("obj")))
        .method(scripted(Method("resetImpl").in("obj")))
        .method(scripted(Method("releaseImpl").in("obj")))
        .define();
}

inWorkspace* globalWS() { return inGetGlobalWorkSpacePointer(); }

// The global's value as a double (NaN when absent or empty).
double globalNumber(const char* name) {
    // An absent and an empty global both read as -1.0, a number that no test here stores, so a
    // global that was not loaded stands out in a comparison.
    const qxArray* v = inGetValueFromWorkspace(globalWS(), name);
    return v != nullptr && qxGetNumberOfElements(v) > 0 ? qxGetElementAsDouble(v, 0) : -1.0;
}

// The callers keep ownership of `value` and destroy it themselves after the call.
void setGlobal(const char* name, const qxArray* value) {
    inAssignInDesiredWS(globalWS(), name, value);
}

void setGlobalNumber(const char* name, double value) {
    const matrix::unique_array v(qxCreateDoubleScalar(value));
    setGlobal(name, v.get());
}

// The names of the global workspace, in its order.
std::vector<std::string> globalNames() {
    std::vector<std::string> names;
    const char* name = nullptr;
    // The first argument is true to start the walk and false to go on with it. The null says that
    // only the names are wanted, not the values.
    for (bool more = inGetSeqVarPtrsFromGlobalWS(true, &name, nullptr); more;
         more = inGetSeqVarPtrsFromGlobalWS(false, &name, nullptr)) {
        names.emplace_back(name);
    }
    return names;
}

// For checks where the order does not count. Tests that look at the order in which globals were
// set or loaded use globalNames itself.
std::set<std::string> globalNameSet() {
    const std::vector<std::string> names = globalNames();
    return {names.begin(), names.end()};
}

// Stands for an error raised by an author's method. It is marked noreturn, so the call inside must
// not come back.
[[noreturn]] void authorError() {
    sysObjHandleError(resource_core::BaseMsgID("t:globals", "authorFailed"), true);
}

// One counter object running in the System block: a temporary workspace, the block's record of
// the global "g" (kept value 0) and stepImpl's names {"g"}.
class GlobalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        defineCounter();
        script().clear();
        inClearArraysInDesiredWS(globalWS());
        // The debugger's global is cleared by its own name, so one left by an earlier test is gone
        // whatever the general clear does with it.
        inClearVariableInDesiredWS(globalWS(), "zvDB");
        host::warnings().clear();
        // Several tests provoke warnings on purpose. They are read from the record, so printing
        // them is switched off until TearDown.
        host::warnings().setPrinting(false);
        object_.reset(host::construct(kCounter));
        sysobj::SysObj& s = sysObj();
        // The block flag and the temporary workspace are both needed before a call moves any
        // global. A later test takes them away one at a time.
        s.inSystemBlock = 1;
        s.createTempWorkspace();
        // The test keeps its own share of the cache, so it can read what the object has kept and
        // change it between two steps.
        cache_ = std::make_shared<sysobj::GlobalVarsInfoCache>();
        cache_->setNames({"g"});
        // A name without a kept value is not loaded, so this zero is what lets the first step find
        // g and count to 1.
        const matrix::unique_array zero(qxCreateDoubleScalar(0));
        cache_->store("g", zero.get());
        s.setGlobalVarsInfoCache(cache_);
        // Only stepImpl and resetImpl get names. setupImpl and releaseImpl have none recorded, so
        // they start with the debugger's global alone.
        s.cacheGlobalDSMStringsForMethod("stepImpl", {"g"});
        s.cacheGlobalDSMStringsForMethod("resetImpl", {"g"});
        // The host's own globals, and the debugger's.
        setGlobalNumber("h", 7);
        setGlobalNumber("zvDB", 1);
    }
    void TearDown() override {
        // The scripts go first. Many of them refer to locals of the test body, which no longer
        // exist here, so none may run if destroying the object calls an author's method.
        script().clear();
        object_.reset();
        inClearArraysInDesiredWS(globalWS());
        inClearVariableInDesiredWS(globalWS(), "zvDB");
        host::warnings().clear();
        host::warnings().setPrinting(true);
    }

    soqcos::impl::Instance& instance() const {
        return *soqcos::getImplInstance(omGetArrayElement(object_.get(), 0));
    }
    sysobj::SysObj& sysObj() const { return *instance().getSysObj(); }
    qcos::COSValue obj() const { return qcos::COSValue(object_.get()); }

    // The exported stepImpl call; its output destroyed.
    void exportedStep() const {
        const qcos::COSValue in[1] = {obj()};
        qcos::COSValue out[1];
        int nOut = 1;
        soqcos::callStepImpl(nOut, out, 1, in);
        // Reached only when the step returns normally. After an error the output is the callee's
        // to destroy, which the live-array counts in the tests below confirm.
        qxDestroyArray(out[0].array());
    }
    double keptNumber(const char* name) const {
        // The array from value() belongs to the caller, hence the owner here. A name without a
        // kept value reads as -1.
        const matrix::unique_array v(cache_->value(name));
        return v != nullptr ? qxGetElementAsDouble(v.get(), 0) : -1.0;
    }
    // The host's globals as the test put them, and nothing left in between.
    void expectHostGlobalsBack() const {
        // Looks at both sides of the restore: the global workspace holds just h and zvDB with
        // their old values, and the object's temporary workspace, its loaded values and its
        // hostGlobalsAside mark are empty again. A test that leaves another global behind, or
        // changes zvDB, has to undo that before calling this.
        EXPECT_EQ(globalNameSet(), (std::set<std::string>{"h", "zvDB"}));
        EXPECT_EQ(globalNumber("h"), 7.0);
        EXPECT_EQ(globalNumber("zvDB"), 1.0);
        EXPECT_EQ(inGetNumberOfVariables(sysObj().getTempWSPointer()), 0U);
        EXPECT_TRUE(sysObj().loadedGlobals().empty());
        EXPECT_EQ(sysObj().hostGlobalsAside, 0);
    }

    matrix::unique_array object_;
    std::shared_ptr<sysobj::GlobalVarsInfoCache> cache_;
};

// stepImpl adds one to the global g and answers the new count.
void countingStep() {
    // If g were not loaded, globalNumber would give -1 and the first step would answer 0 instead
    // of 1, so a failed load shows in the count.
    script()["stepImpl"] = [](Call& c) {
        const double count = globalNumber("g") + 1;
        setGlobalNumber("g", count);
        c.setOut(0, qxCreateDoubleScalar(count));
    };
}

TEST_F(GlobalsTest, InsideTheBlockTheStepSeesOnlyItsGlobalsWithTheKeptValues) {
    std::vector<std::string> seen;
    script()["stepImpl"] = [&seen](Call& c) {
        // The names are taken before g is assigned, so they show what was loaded and not what the
        // script itself adds.
        seen = globalNames();
        const double count = globalNumber("g") + 1;
        setGlobalNumber("g", count);
        c.setOut(0, qxCreateDoubleScalar(count));
    };
    setGlobalNumber("g", 100); // a host global of the same name stays the host's
    exportedStep();
    EXPECT_EQ(seen, (std::vector<std::string>{"zvDB", "g"}))
        << "the debugger's global stays, the host's are aside";
    // The step starts from the kept 0 and not from the host's 100: the first call keeps 1, and the
    // two that follow bring it to 3.
    EXPECT_EQ(keptNumber("g"), 1.0);
    exportedStep();
    exportedStep();
    EXPECT_EQ(keptNumber("g"), 3.0) << "the count is carried from call to call";
    EXPECT_EQ(globalNumber("g"), 100.0);
    // The shared check accepts only h and zvDB, so the host's own g has to go first.
    inClearVariableInDesiredWS(globalWS(), "g");
    expectHostGlobalsBack();
    EXPECT_EQ(host::warnings().issuedCount(), 0U);
}

TEST_F(GlobalsTest, OutsideTheBlockOrWithoutATemporaryWorkspaceNothingMoves) {
    struct Case {
        const char* what;
        bool inBlock;
        bool withTemporaryWorkspace;
    };
    for (const Case& c : {Case{"outside the block", false, true},
                          Case{"without a temporary workspace", true, false}}) {
        SCOPED_TRACE(c.what);
        // The object from SetUp has a temporary workspace already, so each case needs a new one.
        // The cache and the step's names are given to it again, which leaves the withheld
        // condition as the only reason why g is not loaded.
        object_.reset(host::construct(kCounter));
        sysObj().inSystemBlock = c.inBlock ? 1 : 0;
        if (c.withTemporaryWorkspace) {
            sysObj().createTempWorkspace();
        }
        sysObj().setGlobalVarsInfoCache(cache_);
        sysObj().cacheGlobalDSMStringsForMethod("stepImpl", {"g"});
        std::vector<std::string> seen;
        script()["stepImpl"] = [&seen](Call& call) {
            seen = globalNames();
            call.setOut(0, qxCreateDoubleScalar(0));
        };
        exportedStep();
        // Compared with its order: h still stands before zvDB, as SetUp set them, and g was not
        // added.
        EXPECT_EQ(seen, (std::vector<std::string>{"h", "zvDB"}));
        EXPECT_EQ(globalNames(), (std::vector<std::string>{"h", "zvDB"}));
        // The script never touches g, and the kept value is still the 0 from SetUp.
        EXPECT_EQ(keptNumber("g"), 0.0);
    }
}

// A value of the global g before the call (kept by the block) and the one the step leaves.
struct Change {
    const char* what;
    std::function<qxArray*()> before;
    std::function<qxArray*()> after;
    // The part of the message id after "QUARN:system:", followed by the expected arguments. The
    // two values are given as functions so that the loop makes and owns their arrays row by row.
    const char* key;
    Args args;
};

qxArray* doubles(const std::vector<std::size_t>& dims, qxComplexity complexity = qxREAL) {
    return qxCreateNumericArray(dims, qxDOUBLE_CLASS, complexity);
}

// Each field of each element holds 1, so two results differ only in their element count, their
// field names or the order of these.
qxArray* structOf(std::size_t n, const std::vector<std::string>& fields) {
    qxArray* s = qxCreateStructMatrix(1, n, fields);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t f = 0; f < fields.size(); ++f) {
            qxSetFieldByNumber(s, i, static_cast<int>(f), qxCreateDoubleScalar(1));
        }
    }
    return s;
}

// {a: {b: value}}.
qxArray* nested(qxArray* value) {
    // The value is handed on to the inner struct, so the caller does not destroy it. Stored as the
    // global g, its path in a message is g.a.b.
    qxArray* inner = qxCreateStructMatrix(1, 1, {"b"});
    qxSetFieldByNumber(inner, 0, 0, value);
    qxArray* outer = qxCreateStructMatrix(1, 1, {"a"});
    qxSetFieldByNumber(outer, 0, 0, inner);
    return outer;
}

qxArray* int8Scalar() { return qxCreateNumericMatrix(1, 1, qxINT8_CLASS, qxREAL); }

TEST_F(GlobalsTest, EachChangeOfAGlobalIsRaisedWithTheHostsGlobalsBack) {
    // The dimension in a globalDimsChanged message counts from 0, and only the first one that
    // differs is named: 2x3 to 3x2 gives 0, 2, 3 and leaves out the second dimension, while 2x3 to
    // 2x4 gives 1, 3, 4. Old values come before new ones.
    const std::vector<Change> changes = {
        {"2x3 to 3x2",
         [] {
             return doubles({2, 3});
         },
         [] {
             return doubles({3, 2});
         },
         "globalDimsChanged",
         {str("g"), num(0), num(2), num(3)}},
        {"second dimension",
         [] {
             return doubles({2, 3});
         },
         [] {
             return doubles({2, 4});
         },
         "globalDimsChanged",
         {str("g"), num(1), num(3), num(4)}},
        {"double to int8",
         [] { return qxCreateDoubleScalar(0); },
         &int8Scalar,
         "globalTypeChangedDetailed",
         {str("g"), str("double"), str("int8")}},
        {"logical to double",
         [] { return qxCreateLogicalScalar(true); },
         [] { return qxCreateDoubleScalar(0); },
         "globalTypeChangedDetailed",
         {str("g"), str("boolean"), str("double")}},
        {"double to char",
         [] { return qxCreateDoubleScalar(0); },
         [] { return qxCreateString("x"); },
         "globalTypeChangedSummary",
         {str("g")}},
        {"char to cell",
         [] { return qxCreateString("x"); },
         [] { return qxCreateCellMatrix(1, 1); },
         "globalTypeChangedSummary",
         {str("g")}},
        {"struct to double",
         [] { return structOf(1, {"a"}); },
         [] { return qxCreateDoubleScalar(0); },
         "globalTypeChangedSummary",
         {str("g")}},
        {"double to struct",
         [] { return qxCreateDoubleScalar(0); },
         [] { return structOf(1, {"a"}); },
         "globalTypeChangedSummary",
         {str("g")}},
        {"real to complex",
         [] {
             return doubles({1, 1});
         },
         [] {
             // Class and size stay the same, so complexity is the only difference. The opposite
             // direction has a message key of its own.
             return doubles({1, 1}, qxCOMPLEX);
         },
         "globalChangedRealVsCplx",
         {str("g")}},
        {"complex to real",
         [] {
             return doubles({1, 1}, qxCOMPLEX);
         },
         [] {
             return doubles({1, 1});
         },
         "globalChangedCplxVsReal",
         {str("g")}},
        {"two to three dimensions",
         [] {
             return doubles({2, 2});
         },
         [] {
             // The first two sizes agree, so only the number of dimensions differs. The arguments
             // are the two counts, 2 and 3, and no single size.
             return doubles({2, 2, 2});
         },
         "globalNumDimsChanged",
         {str("g"), num(2), num(3)}},
        {"struct elements",
         [] { return structOf(1, {"a"}); },
         [] { return structOf(2, {"a"}); },
         "globalTypeChangedSummary",
         {str("g")}},
        {"field count",
         [] { return structOf(1, {"a"}); },
         [] {
             // The old field is still there, but one more counts as a change. The arguments are
             // the old count 1 and the new count 2.
             return structOf(1, {"a", "b"});
         },
         "globalNumberOfFieldsChanged",
         {str("g"), num(1), num(2)}},
        {"reordered fields",
         [] {
             return structOf(1, {"a", "b"});
         },
         [] {
             // The same two names in another order are a change as well, although the field count
             // is equal.
             return structOf(1, {"b", "a"});
         },
         "globalFieldNamesChanged",
         {str("g"), str("b"), str("a")}},
        {"nested field",
         [] { return nested(qxCreateDoubleScalar(0)); },
         [] { return nested(int8Scalar()); },
         "globalTypeChangedDetailed",
         {str("g.a.b"), str("double"), str("int8")}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const matrix::unique_array before(change.before());
        const matrix::unique_array after(change.after());
        // The check compares with the value the block keeps, so `before` is stored there instead
        // of being set as a global. The test's own copy serves for the comparison at the end of
        // the loop.
        cache_->store("g", before.get());
        script()["stepImpl"] = [&after](Call& c) {
            setGlobal("g", after.get());
            c.setOut(0, qxCreateDoubleScalar(1)); // destroyed with the refusal
        };
        // Counted after `before`, `after` and the stored value exist, so only what the call itself
        // makes can change the number, the step's output included.
        const std::int64_t live = qxLiveArrayCount();
        const resource_core::BaseMsgID msg = raisedMessage([&] { exportedStep(); });
        EXPECT_EQ(qxLiveArrayCount(), live) << "nothing leaked";
        EXPECT_EQ(msg.id(), std::string("QUARN:system:") + change.key);
        EXPECT_EQ(msg.arguments, change.args);
        // The same object serves the next row, so a restore that was only partly done after the
        // error would also disturb the rows that follow.
        expectHostGlobalsBack();
        const matrix::unique_array kept(cache_->value("g"));
        EXPECT_TRUE(qxIsIdentical(kept.get(), before.get())) << "a changed value is not kept";
    }
}

TEST_F(GlobalsTest, AnEqualValueIsKeptWithoutAMessage) {
    const matrix::unique_array s(structOf(2, {"a", "b"}));
    cache_->store("g", s.get());
    script()["stepImpl"] = [](Call&) {
        matrix::unique_array changed(structOf(2, {"a", "b"}));
        // Only the contents change: field b of the second element goes from 1 to 5. Class, size
        // and field names still match the kept struct, so the check accepts the new value and
        // keeps it.
        qxSetFieldByNumber(changed.get(), 1, 1, qxCreateDoubleScalar(5));
        setGlobal("g", changed.get());
    };
    exportedStep();
    const matrix::unique_array kept(cache_->value("g"));
    EXPECT_EQ(qxGetScalar(qxGetFieldByNumber(kept.get(), 1, 1)), 5.0);
    expectHostGlobalsBack();
}

TEST_F(GlobalsTest, AddedAndMissingGlobalsAreWarnedAboutButNotTheDebuggers) {
    sysObj().setGlobalVarsInfoCache(cache_);
    script()["stepImpl"] = [](Call&) {
        setGlobalNumber("extra", 1);
        // The debugger's global is changed in the same call, to show that it causes no warning and
        // is not put back to 1 either.
        setGlobalNumber("zvDB", 2);
        inClearVariableInDesiredWS(globalWS(), "g");
    };
    exportedStep();
    const auto& warned = host::warnings().recorded();
    // The added name is warned about before the missing one, and the two checks below rely on that
    // order.
    ASSERT_EQ(warned.size(), 2U);
    EXPECT_EQ(warned[0].id(), "QUARN:system:globalAddedInDebug");
    EXPECT_EQ(warned[0].arguments, (Args{str("extra")}));
    EXPECT_EQ(warned[1].id(), "QUARN:system:globalMissingInDebug");
    EXPECT_EQ(warned[1].arguments, (Args{str("g")}));
    EXPECT_EQ(keptNumber("g"), 0.0) << "a global that went missing keeps its value";
    EXPECT_EQ(globalNumber("zvDB"), 2.0) << "the debugger's global is left as the call left it";
    // The step left zvDB at 2, while the shared check expects the 1 from SetUp.
    setGlobalNumber("zvDB", 1);
    expectHostGlobalsBack();
}

TEST_F(GlobalsTest, AComparedGlobalTheMethodDoesNotNameDoesNotHideAMissingOne) {
    // The block keeps "k" as well, which stepImpl does not name.
    cache_->setNames({"g", "k"});
    const matrix::unique_array three(qxCreateDoubleScalar(3));
    cache_->store("k", three.get());
    // The block's k is loaded too. After the clear one compared global is left, and stepImpl names
    // one global, so a comparison of the two counts would find nothing missing. The warning about
    // g shows that the names themselves are compared.
    script()["stepImpl"] = [](Call&) { inClearVariableInDesiredWS(globalWS(), "g"); };
    exportedStep();
    const auto& warned = host::warnings().recorded();
    ASSERT_EQ(warned.size(), 1U);
    EXPECT_EQ(warned[0].id(), "QUARN:system:globalMissingInDebug");
    EXPECT_EQ(warned[0].arguments, (Args{str("g")}));
    EXPECT_EQ(keptNumber("k"), 3.0);
    expectHostGlobalsBack();
}

TEST_F(GlobalsTest, TheDebuggersGlobalIsNeitherLoadedOverNorReportedMissing) {
    // A method whose names, and the block's, list the debugger's global, which the call clears.
    const soqcos::impl::GlobalNames names = {"g", "zvDB"};
    cache_->setNames(names);
    const matrix::unique_array kept(qxCreateDoubleScalar(99));
    cache_->store("zvDB", kept.get());
    // The steps around a method are taken by hand here: snapshot, load, check, restore. The order
    // matters, since the later three all work with the snapshot that the first one fills.
    soqcos::impl::GlobalSnapshot snapshot;
    soqcos::impl::snapshotGlobals(instance(), snapshot);
    soqcos::impl::loadGlobalsIntoMethodWorkspace(instance(), names, snapshot);
    EXPECT_EQ(globalNumber("zvDB"), 1.0) << "the debugger's value, not the kept one";
    // Plays the part of a method that clears the debugger's global although its own names list it.
    inClearVariableInDesiredWS(globalWS(), "zvDB");
    soqcos::impl::checkGlobalsAfterCall(instance(), names, snapshot);
    soqcos::impl::restoreGlobals(instance(), snapshot);
    EXPECT_TRUE(host::warnings().recorded().empty()) << "the debugger's global is not missing";
    // zvDB was never set aside with the host's globals, so the restore does not bring it back and
    // the test has to.
    setGlobalNumber("zvDB", 1);
    expectHostGlobalsBack();
}

TEST_F(GlobalsTest, RunTimeGlobalsReplaceTheBlocksNamesBeforeTheLoadAndTheCheck) {
    // A class in a plain q file: the method's names are the block's names for the call.
    sysObj().runtimeGlobals = 1;
    cache_->setNames({"g", "old"});
    // "old" is given a kept value, so that its absence from the loaded names can come only from
    // the replaced list and not from a missing value.
    const matrix::unique_array five(qxCreateDoubleScalar(5));
    cache_->store("old", five.get());
    std::vector<std::string> seen;
    script()["stepImpl"] = [&seen](Call&) {
        seen = globalNames();
        setGlobalNumber("g", 2);
    };
    exportedStep();
    EXPECT_EQ(seen, (std::vector<std::string>{"zvDB", "g"}))
        << "a name no longer listed is not loaded";
    // The names recorded for stepImpl, {g}, have taken the place of {g, old} in the block's cache
    // itself, and they stay there after the call.
    EXPECT_EQ(cache_->names(), (std::set<std::string>{"g"}));
    EXPECT_EQ(keptNumber("g"), 2.0);
    EXPECT_TRUE(host::warnings().recorded().empty());
    expectHostGlobalsBack();

    // Outside the q-file road the block's names stay as they are.
    sysObj().runtimeGlobals = 0;
    cache_->setNames({"g", "old"});
    script()["stepImpl"] = [&seen](Call&) { seen = globalNames(); };
    // "old" is not stored again here. Its kept value outlived the call in which it was not listed,
    // so listing the name is enough for it to be loaded.
    exportedStep();
    EXPECT_EQ(seen, (std::vector<std::string>{"zvDB", "g", "old"}));
    EXPECT_EQ(cache_->names(), (std::set<std::string>{"g", "old"}));
    expectHostGlobalsBack();
}

TEST_F(GlobalsTest, AGlobalWithoutAKeptValueIsNotLoadedAndCountsAsAdded) {
    // Drops the kept value while the name g stays listed. With nothing loaded, a g set by the step
    // looks like a new global, so the one warning is about an addition although the method names
    // g.
    cache_->store("g", nullptr);
    std::vector<std::string> seen;
    script()["stepImpl"] = [&seen](Call&) {
        seen = globalNames();
        setGlobalNumber("g", 4);
    };
    exportedStep();
    EXPECT_EQ(seen, (std::vector<std::string>{"zvDB"}));
    ASSERT_EQ(host::warnings().recorded().size(), 1U);
    EXPECT_EQ(host::warnings().recorded()[0].id(), "QUARN:system:globalAddedInDebug");
    expectHostGlobalsBack();
}

TEST_F(GlobalsTest, AFailingStepIsStillCheckedAndRestored) {
    // The check's error takes the place of the author's.
    script()["stepImpl"] = [](Call&) {
        // The kept g is a double, so an int8 value makes the check fail in the same call in which
        // the author's method raises its own error.
        const matrix::unique_array changed(int8Scalar());
        setGlobal("g", changed.get());
        authorError();
    };
    EXPECT_EQ(raisedMessage([&] { exportedStep(); }).id(),
              "QUARN:system:globalTypeChangedDetailed");
    expectHostGlobalsBack();
    // Without a difference the author's error passes on, and the new value is kept.
    script()["stepImpl"] = [](Call&) {
        // 9 is a double scalar like the kept 0, so the check finds no difference and has no error
        // to raise.
        setGlobalNumber("g", 9);
        authorError();
    };
    EXPECT_EQ(raisedMessage([&] { exportedStep(); }).id(), "t:globals:authorFailed");
    EXPECT_EQ(keptNumber("g"), 9.0);
    expectHostGlobalsBack();
    // Both steps above ended in an error, so this shows that the flag is lowered on that road too.
    EXPECT_EQ(sysObj().inImplCall, 0);
}

TEST_F(GlobalsTest, ResetIsCheckedButAFailingResetIsOnlyRestored) {
    // g is loaded as the kept 0, the reset leaves 2, and the check after the call keeps it, just
    // as for a step.
    script()["resetImpl"] = [](Call&) { setGlobalNumber("g", globalNumber("g") + 2); };
    soqcos::impl::callResetImpl(instance(), obj());
    EXPECT_EQ(keptNumber("g"), 2.0);
    expectHostGlobalsBack();
    script()["resetImpl"] = [](Call&) {
        // The same two faults that make a failing step raise globalTypeChangedDetailed. Here the
        // author's error comes out instead, and the kept value remains the 2 of the reset that
        // succeeded.
        const matrix::unique_array changed(int8Scalar());
        setGlobal("g", changed.get());
        authorError();
    };
    EXPECT_EQ(raisedMessage([&] { soqcos::impl::callResetImpl(instance(), obj()); }).id(),
              "t:globals:authorFailed")
        << "no check on the way out of a failing reset";
    EXPECT_EQ(keptNumber("g"), 2.0);
    expectHostGlobalsBack();
}

TEST_F(GlobalsTest, SetupAndReleaseRunWithTheHostsGlobalsAside) {
    std::vector<std::string> seen;
    script()["releaseImpl"] = [&seen](Call&) {
        seen = globalNames();
        setGlobalNumber("left", 1); // not the host's: gone with the restore
    };
    soqcos::impl::callReleaseImpl(instance(), obj());
    EXPECT_EQ(seen, (std::vector<std::string>{"zvDB"}));
    expectHostGlobalsBack();

    // Emptied so that the names seen by the release cannot pass for those seen by the setup.
    seen.clear();
    // Given a value other than 0, so the test can see that callSetupImpl sets the phase back to 0
    // even though setupImpl fails.
    sysObj().setPropagationPhase(3);
    script()["setupImpl"] = [&seen](Call&) {
        seen = globalNames();
        authorError();
    };
    const qcos::COSValue in[1] = {obj()};
    EXPECT_EQ(raisedMessage([&] { soqcos::impl::callSetupImpl(instance(), 1, in); }).id(),
              "t:globals:authorFailed");
    EXPECT_EQ(seen, (std::vector<std::string>{"zvDB"}));
    EXPECT_EQ(sysObj().getPropagationPhase(), 0);
    expectHostGlobalsBack();
    EXPECT_EQ(keptNumber("g"), 0.0) << "setup and release are not checked";
}

TEST_F(GlobalsTest, ASecondFailedCheckComparesWithTheFreshValueAndLeaksNothing) {
    const matrix::unique_array wide(doubles({2, 3}));
    // The kept g is a 1x1 zero, so the first step that leaves a 2x3 value is refused.
    script()["stepImpl"] = [&wide](Call&) { setGlobal("g", wide.get()); };
    EXPECT_EQ(raisedMessage([&] { exportedStep(); }).id(), "QUARN:system:globalDimsChanged");
    // The loaded values of a refused call must be gone. A leftover 1x1 value would be compared
    // with the 2x3 one of the next step and raise the same error again.
    EXPECT_TRUE(sysObj().loadedGlobals().empty());
    // The block keeps a new value; the step leaves it as it was given.
    cache_->store("g", wide.get());
    const std::int64_t live = qxLiveArrayCount();
    // Now the kept value and the one the step leaves are both 2x3, so the step passes and must
    // leave the live count as it was.
    exportedStep();
    EXPECT_EQ(qxLiveArrayCount(), live);
    expectHostGlobalsBack();
}

TEST_F(GlobalsTest, ASecondRestoreDoesNothing) {
    soqcos::impl::GlobalSnapshot snapshot;
    soqcos::impl::snapshotGlobals(instance(), snapshot);
    EXPECT_TRUE(snapshot.holdsHostGlobals());
    // Only h is set aside. The debugger's global is not part of the snapshot and stays in the
    // workspace, as the next check shows.
    EXPECT_EQ(snapshot.names(), (std::set<std::string>{"h"}));
    EXPECT_EQ(globalNames(), (std::vector<std::string>{"zvDB"}));
    soqcos::impl::restoreGlobals(instance(), snapshot);
    EXPECT_FALSE(snapshot.holdsHostGlobals());
    // Stands for a global that the host makes after the restore. A second restore that ran in full
    // would clear it together with the method's globals, so the snapshot has to know that it holds
    // nothing any more.
    setGlobalNumber("later", 1);
    soqcos::impl::restoreGlobals(instance(), snapshot);
    EXPECT_EQ(globalNameSet(), (std::set<std::string>{"h", "zvDB", "later"}))
        << "the host's globals were not cleared again";
    inClearVariableInDesiredWS(globalWS(), "later");
    expectHostGlobalsBack();
}

TEST_F(GlobalsTest, ACallNestedInAnotherOfTheSameObjectLeavesTheGlobalsToTheOuterOne) {
    double seenByReset = -1;
    script()["resetImpl"] = [&seenByReset](Call&) { seenByReset = globalNumber("g"); };
    script()["stepImpl"] = [this](Call&) {
        // 5 exists only in the running step, while the block still keeps 0. A nested reset that
        // loaded the globals anew would see 0, and one that restored the host's globals would take
        // g away before the step's own check could keep the 5.
        setGlobalNumber("g", 5);
        soqcos::impl::callResetImpl(instance(), obj());
    };
    exportedStep();
    EXPECT_EQ(seenByReset, 5.0) << "the reset saw the step's globals";
    EXPECT_EQ(keptNumber("g"), 5.0);
    expectHostGlobalsBack();
}

TEST_F(GlobalsTest, TheDemoCounterCountsAcrossExportedSteps) {
    countingStep();
    // Each step loads what the one before it kept, so the kept value goes from 0 to 4 in four
    // calls.
    for (int i = 0; i < 4; ++i) {
        exportedStep();
    }
    EXPECT_EQ(keptNumber("g"), 4.0);
    expectHostGlobalsBack();
}

// ---- the data-store check ----

void defineDataStoreClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    // Takes and returns any number of values, so one empty body can stand for each author method
    // whatever its signature.
    auto noop = [](const char* name) {
        return Method(name)
            .in("obj")
            .varargin()
            .varargout()
            .access(qcos::kAccessProtected)
            .body([](Call&) {});
    };
    ClassDef("t.globals.PlainStep").inherits("quarn.System").method(noop("stepImpl")).define();
    ClassDef("t.globals.PlainReset").inherits("quarn.System").method(noop("resetImpl")).define();
    ClassDef("t.globals.Bare").inherits("quarn.System").define();
    ClassDef("t.globals.NondirectBoth")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Nondirect")
        .method(noop("outputImpl"))
        .method(noop("updateImpl"))
        .define();
    // Differs from NondirectBoth only in the absent outputImpl, so the different answers for
    // updateImpl come from that alone.
    ClassDef("t.globals.NondirectUpdateOnly")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Nondirect")
        .method(noop("updateImpl"))
        .define();
}

TEST(GlobalDataStoreCheck, NamesTheDataStoreExactlyForTheMethodsThatMayUseIt) {
    defineDataStoreClasses();
    struct Case {
        const char* className;
        const char* method;
        bool reported;
    };
    // A method that the class does not define is not reported, as Bare shows. A Nondirect class is
    // asked for outputImpl and updateImpl but not for stepImpl, and its updateImpl counts only
    // when outputImpl is defined too.
    const std::vector<Case> cases = {
        {"t.globals.PlainReset", "resetImpl", true},
        {"t.globals.Bare", "resetImpl", false},
        {"t.globals.PlainStep", "stepImpl", true},
        {"t.globals.Bare", "stepImpl", false},
        {"t.globals.NondirectBoth", "stepImpl", false},
        {"t.globals.NondirectBoth", "outputImpl", true},
        {"t.globals.NondirectBoth", "updateImpl", true},
        {"t.globals.NondirectUpdateOnly", "updateImpl", false},
        {"t.globals.PlainStep", "outputImpl", false},
        {"t.globals.PlainStep", "setupImpl", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.method);
        const matrix::unique_array object(host::construct(c.className));
        soqcos::impl::Instance& instance =
            *soqcos::getImplInstance(omGetArrayElement(object.get(), 0));
        // A null result means there is nothing to report. Otherwise the caller owns the
        // diagnostic, which is why it goes straight into an owner.
        const std::unique_ptr<dvsvDiagnosticImpl> diagnostic(
            soqcos::impl::checkGlobalNotDeclared(instance, "DS", c.method));
        // Stops the test at the first row with a wrong answer. Six of the ten rows expect null, so
        // the message is looked at only behind the test that follows.
        ASSERT_EQ(diagnostic != nullptr, c.reported);
        if (diagnostic != nullptr) {
            EXPECT_EQ(diagnostic->message().id(), "QUARN:system:globalNotGlobalVar");
            EXPECT_EQ(diagnostic->message().arguments,
                      (Args{str("DS"), str(c.method), str("DS"), str(c.method)}));
            EXPECT_EQ(dvsvGetNumItemsInDiagnostic(diagnostic.get()), 1);
        }
    }
}

} // namespace
