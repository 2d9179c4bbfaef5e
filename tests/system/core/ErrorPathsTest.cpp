// Errors raised at every place of the life cycle: an author class whose each ...Impl method can be
// told to throw (or to answer a value of the wrong type). After each failing call the error that
// comes out, the live arrays, the per-object flags and the further use of the object are checked.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>

#include "AuthoringTestNames.hpp"
#include "MessageAssertions.hpp"
#include "StepTestSupport.hpp"

namespace {

using namespace testing_support::authoring_names;

constexpr const char* kClass = "t.errorpaths.Faulty";
constexpr const char* kAuthorCatalog = "t:errorPaths";
constexpr const char* kAuthorKey = "authorFault";

// What the armed method does instead of its work.
enum class Fault {
    Throw,     // raises the author's catalog error
    WrongType, // answers a text
    NoAnswer,  // sets no output
    Negative,  // answers -1
    Nested,    // asks the object's getNumOutputs from inside
};

// The method told to fail ("" for none), how, and what isInputSizeMutableImpl answers.
struct Arming {
    std::string method;
    Fault fault = Fault::Throw;
    bool sizeMutable = true;
};

Arming& arming() {
    static Arming a;
    return a;
}

[[noreturn]] void raiseAuthorFault(const std::string& name) {
    throw foundation::core::except::MsgIDException(
        resource_core::BaseMsgID(kAuthorCatalog, kAuthorKey, {str(name)}));
}

// The body of a method without outputs: fails when armed.
void work(const std::string& name) {
    if (arming().method == name) {
        raiseAuthorFault(name);
    }
}

// The body of a method with one output: `good` when not armed, else the armed fault.
void answer(Call& c, const std::string& name, const std::function<qxArray*()>& good) {
    if (arming().method != name) {
        c.setOut(0, good());
        return;
    }
    switch (arming().fault) {
    case Fault::Throw:
        raiseAuthorFault(name);
    case Fault::WrongType:
        c.setOut(0, qxCreateString("wrong"));
        return;
    case Fault::NoAnswer:
        return;
    case Fault::Negative:
        c.setOut(0, qxCreateDoubleScalar(-1));
        return;
    case Fault::Nested: {
        qxArray* in[1] = {c.in(0)};
        qxArray* out[1] = {nullptr};
        host::callMethod("getNumOutputs", 1, out, 1, in);
        qxDestroyArray(out[0]);
        c.setOut(0, good());
        return;
    }
    }
}

Method plain(const std::string& name) {
    return Method(name).in("obj").access(qcos::kAccessProtected).body([name](Call&) {
        work(name);
    });
}

Method withInputs(const std::string& name) {
    return Method(name).in("obj").varargin().access(qcos::kAccessProtected).body([name](Call&) {
        work(name);
    });
}

// A query of the object only, answering `good`.
Method query(const std::string& name, const std::function<qxArray*()>& good) {
    return Method(name)
        .in("obj")
        .out("n")
        .access(qcos::kAccessProtected)
        .body([name, good](Call& c) { answer(c, name, good); });
}

void defineFaultyClass() {
    ClassDef(kClass)
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .property(Prop("Window").defaultValue(qxCreateDoubleScalar(3)).attr("Nontunable"))
        .property(Prop("Count").attr("DiscreteState"))
        .method(plain("validatePropertiesImpl"))
        .method(withInputs("validateInputsImpl"))
        .method(withInputs("setupImpl"))
        .method(plain("resetImpl"))
        .method(plain("releaseImpl"))
        .method(plain("processTunedPropertiesImpl"))
        .method(withInputs("processInputSpecificationChangeImpl"))
        .method(Method("isInputSizeMutableImpl")
                    .in("obj")
                    .in("index")
                    .out("flag")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        answer(c, "isInputSizeMutableImpl",
                               [] { return qxCreateLogicalScalar(arming().sizeMutable); });
                    }))
        .method(Method("isInactiveProperty")
                    .in("obj")
                    .in("propertyName")
                    .out("flag")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        answer(c, "isInactiveProperty",
                               [] { return qxCreateLogicalScalar(false); });
                    }))
        .method(query("isTunablePropertyDataTypeMutableImpl",
                      [] { return qxCreateLogicalScalar(false); }))
        .method(query("getNumInputsImpl", [] { return qxCreateDoubleScalar(1); }))
        .method(query("getNumOutputsImpl", [] { return qxCreateDoubleScalar(1); }))
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u")
                    .out("y")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        answer(c, "stepImpl", [&c] { return qxDuplicateArray(c.in(1)); });
                    }))
        .define();
}

// Every per-object byte and count that a call changes only for its length.
struct Flags {
    std::vector<std::int32_t> values;
    explicit Flags(const sysobj::SysObj& s)
        : values{s.inImplCall,       s.inQueryCall,    s.inPortCountCall, s.tunableWriteGuard,
                 s.tunableReadGuard, s.internalUpdate, s.stateWrite,      s.propertySetOrigin} {}
    bool operator==(const Flags& o) const { return values == o.values; }
};

std::ostream& operator<<(std::ostream& os, const Flags& f) {
    static const char* const names[] = {"inImplCall",        "inQueryCall",      "inPortCountCall",
                                        "tunableWriteGuard", "tunableReadGuard", "internalUpdate",
                                        "stateWrite",        "propertySetOrigin"};
    for (std::size_t i = 0; i < f.values.size(); ++i) {
        os << names[i] << '=' << f.values[i] << ' ';
    }
    return os;
}

// How a row makes the armed method run. The object is brought to the row's starting point with
// nothing armed; only the driving call runs armed.
enum class Drive {
    FirstStep,    // step of an unlocked object: set-up, reset, step
    LockedStep,   // a second step
    TunedStep,    // a tunable set on the locked object, then a step
    ResizedStep,  // a step with a larger input than the set-up saw
    Setup,        // setup of an unlocked object
    SetupLocked,  // setup of a locked object (it is released first)
    Reset,        // reset of a locked object
    Release,      // release of a locked object
    GetNumInputs, // the public port-count questions of an unlocked object
    GetNumOutputs,
    TooManyInputs,  // a step of an unlocked object with an input more than stepImpl takes
    TooManyOutputs, // a step of the locked object asking for an output more than it has
    NontunableSet,  // a nontunable set on the locked object (refused)
    PropertySet,    // a tunable set through `set`
    RetypedSet,     // a tunable set through `set` to a value of another type (refused)
};

bool startsLocked(Drive d) {
    switch (d) {
    case Drive::LockedStep:
    case Drive::TunedStep:
    case Drive::ResizedStep:
    case Drive::SetupLocked:
    case Drive::Reset:
    case Drive::Release:
    case Drive::TooManyOutputs:
    case Drive::NontunableSet:
    case Drive::RetypedSet:
        return true;
    default:
        return false;
    }
}

struct Row {
    const char* label;
    const char* method; // the armed method ("" for none)
    Fault fault;
    Drive drive;
    const char* id;                // the error that comes out ("-": the row does not apply)
    bool sizeMutable = true;       // the answer of isInputSizeMutableImpl for the whole row
    const char* blockId = nullptr; // the error inside the System block, when another
};

std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.label; }

constexpr const char* kAuthor = "t:errorPaths:authorFault";
constexpr const char* kNotLogical = "QUARN:system:invalidLogicalReturn";
constexpr const char* kNotCount = "QUARN:system:mustReturnNonnegativeIntScalar";

// The arguments a row's error carries; not checked for the library's own refusals.
std::vector<resource_core::MessageArgument> expectedArguments(const Row& r) {
    const std::string id = r.id;
    if (id == kAuthor || id == kNotLogical) {
        return {str(r.method)};
    }
    if (id == kNotCount) {
        return {str(r.method), str("2^31-1")};
    }
    return {};
}

const Row kRows[] = {
    // the set-up: property and input validation, setupImpl, resetImpl
    {"validatePropertiesImplInFirstStep", "validatePropertiesImpl", Fault::Throw, Drive::FirstStep,
     kAuthor},
    {"validatePropertiesImplInSetup", "validatePropertiesImpl", Fault::Throw, Drive::Setup,
     kAuthor},
    {"validatePropertiesImplInTunedStep", "validatePropertiesImpl", Fault::Throw, Drive::TunedStep,
     kAuthor},
    {"validateInputsImplInFirstStep", "validateInputsImpl", Fault::Throw, Drive::FirstStep,
     kAuthor},
    {"validateInputsImplInResizedStep", "validateInputsImpl", Fault::Throw, Drive::ResizedStep,
     kAuthor},
    {"setupImplInFirstStep", "setupImpl", Fault::Throw, Drive::FirstStep, kAuthor},
    {"setupImplInSetup", "setupImpl", Fault::Throw, Drive::Setup, kAuthor},
    {"resetImplInFirstStep", "resetImpl", Fault::Throw, Drive::FirstStep, kAuthor},
    {"resetImplInSetup", "resetImpl", Fault::Throw, Drive::Reset, kAuthor},
    // stepImpl
    {"stepImplInFirstStep", "stepImpl", Fault::Throw, Drive::FirstStep, kAuthor},
    {"stepImplInLockedStep", "stepImpl", Fault::Throw, Drive::LockedStep, kAuthor},
    // release
    {"releaseImplInRelease", "releaseImpl", Fault::Throw, Drive::Release, kAuthor},
    {"releaseImplInSetupOfLocked", "releaseImpl", Fault::Throw, Drive::SetupLocked, kAuthor},
    {"releaseImplInResizedStepOfFixedSize", "releaseImpl", Fault::Throw, Drive::ResizedStep,
     kAuthor, false},
    // changes between steps
    {"processTunedPropertiesImplInTunedStep", "processTunedPropertiesImpl", Fault::Throw,
     Drive::TunedStep, kAuthor},
    {"processInputSpecificationChangeImplInResizedStep", "processInputSpecificationChangeImpl",
     Fault::Throw, Drive::ResizedStep, kAuthor},
    // mutability questions
    {"isInputSizeMutableImplInFirstStep", "isInputSizeMutableImpl", Fault::Throw, Drive::FirstStep,
     kAuthor},
    {"isInputSizeMutableImplInSetup", "isInputSizeMutableImpl", Fault::Throw, Drive::Setup,
     kAuthor},
    {"isInputSizeMutableImplTextInFirstStep", "isInputSizeMutableImpl", Fault::WrongType,
     Drive::FirstStep, kNotLogical},
    {"isInputSizeMutableImplTextInSetup", "isInputSizeMutableImpl", Fault::WrongType, Drive::Setup,
     kNotLogical},
    {"isInputSizeMutableImplNothingInFirstStep", "isInputSizeMutableImpl", Fault::NoAnswer,
     Drive::FirstStep, kNotLogical},
    {"isTunablePropertyDataTypeMutableImplInFirstStep", "isTunablePropertyDataTypeMutableImpl",
     Fault::Throw, Drive::FirstStep, kAuthor},
    {"isTunablePropertyDataTypeMutableImplTextInFirstStep", "isTunablePropertyDataTypeMutableImpl",
     Fault::WrongType, Drive::FirstStep, kNotLogical},
    {"isTunablePropertyDataTypeMutableImplNothingInSetup", "isTunablePropertyDataTypeMutableImpl",
     Fault::NoAnswer, Drive::Setup, kNotLogical},
    // port counts
    {"getNumInputsImplInFirstStep", "getNumInputsImpl", Fault::Throw, Drive::FirstStep, kAuthor},
    {"getNumInputsImplInGetNumInputs", "getNumInputsImpl", Fault::Throw, Drive::GetNumInputs,
     kAuthor},
    {"getNumInputsImplTextInFirstStep", "getNumInputsImpl", Fault::WrongType, Drive::FirstStep,
     kNotCount},
    {"getNumInputsImplTextInGetNumInputs", "getNumInputsImpl", Fault::WrongType,
     Drive::GetNumInputs, kNotCount},
    {"getNumInputsImplNothingInFirstStep", "getNumInputsImpl", Fault::NoAnswer, Drive::FirstStep,
     kNotCount},
    {"getNumInputsImplNegativeInSetup", "getNumInputsImpl", Fault::Negative, Drive::Setup,
     kNotCount},
    {"getNumOutputsImplInFirstStep", "getNumOutputsImpl", Fault::Throw, Drive::FirstStep, kAuthor},
    {"getNumOutputsImplInGetNumOutputs", "getNumOutputsImpl", Fault::Throw, Drive::GetNumOutputs,
     kAuthor},
    {"getNumOutputsImplTextInFirstStep", "getNumOutputsImpl", Fault::WrongType, Drive::FirstStep,
     kNotCount},
    {"getNumOutputsImplTextInGetNumOutputs", "getNumOutputsImpl", Fault::WrongType,
     Drive::GetNumOutputs, kNotCount},
    {"getNumOutputsImplNothingInGetNumOutputs", "getNumOutputsImpl", Fault::NoAnswer,
     Drive::GetNumOutputs, kNotCount},
    {"getNumOutputsImplNegativeInFirstStep", "getNumOutputsImpl", Fault::Negative, Drive::FirstStep,
     kNotCount},
    // the library's own refusals
    {"tooManyInputsInFirstStep", "", Fault::Throw, Drive::TooManyInputs,
     "quarnhost:sysobj:wrongNumInputs"},
    {"tooManyOutputsInLockedStep", "", Fault::Throw, Drive::TooManyOutputs,
     "quarnhost:sysobj:tooManyOutputs"},
    // property sets
    {"nontunableSetOfLocked", "", Fault::Throw, Drive::NontunableSet,
     "quarnhost:sysobj:nontunablePropertyLocked"},
    {"isInactivePropertyInSetThroughSet", "isInactiveProperty", Fault::Throw, Drive::PropertySet,
     kAuthor},
    {"retypedTunableSetThroughSetOfLocked", "", Fault::Throw, Drive::RetypedSet,
     "QUARN:system:propTunableSpecsChanged", true,
     "QUARN:system:propTunableSpecsChangedSystemBlock"},
    // probes

    {"stepImplTextInLockedStep", "stepImpl", Fault::WrongType, Drive::LockedStep, "-", true,
     "quarnhost:sysobj:outputSpecificationChanged"},
    {"getNumInputsImplNestedInFirstStep", "getNumInputsImpl", Fault::Nested, Drive::FirstStep,
     "QUARN:system:cannotCallNargInOutFromGNIIorGNOI"},
    {"getNumOutputsImplNestedInFirstStep", "getNumOutputsImpl", Fault::Nested, Drive::FirstStep,
     "QUARN:system:cannotCallNargInOutFromGNIIorGNOI"},

};

// A row, run outside or inside the System block.
using Param = std::tuple<Row, bool>;

// Every row in each place where it applies.
std::vector<Param> applicableParams() {
    std::vector<Param> params;
    for (const Row& row : kRows) {
        for (const bool inBlock : {false, true}) {
            const char* id = inBlock && row.blockId != nullptr ? row.blockId : row.id;
            if (std::string(id) != "-") {
                params.emplace_back(row, inBlock);
            }
        }
    }
    return params;
}

class ErrorPaths : public ::testing::TestWithParam<Param> {
protected:
    static void SetUpTestSuite() { defineFaultyClass(); }
    void SetUp() override { arming() = Arming{}; }
    void TearDown() override { arming() = Arming{}; }
};

void setProperty(const step_test::Object& o, const char* name, qxArray* value) {
    omGetArrayElement(o.array(), 0)->setPropertyArray(name, value);
}

// One output of a good step; true when it gives the input back.
bool goodStep(const step_test::Object& o, step_test::Arrays& a) {
    std::vector<qxArray*> out = o.call("step", 1, {a.scalar(7)});
    a.keep(out[0]);
    return out[0] != nullptr && qxGetScalar(out[0]) == 7.0;
}

void drive(const step_test::Object& o, Drive d, step_test::Arrays& a) {
    switch (d) {
    case Drive::FirstStep:
    case Drive::LockedStep:
        o.step({a.scalar(1)});
        break;
    case Drive::TunedStep: // the tunable was set beforehand
        o.step({a.scalar(1)});
        break;
    case Drive::ResizedStep:
        o.step({a.matrix(1, 3)});
        break;
    case Drive::Setup:
    case Drive::SetupLocked:
        o.call("setup", 0, {a.scalar(1)});
        break;
    case Drive::Reset:
        o.call("reset", 0);
        break;
    case Drive::Release:
        o.call("release", 0);
        break;
    case Drive::GetNumInputs:
        a.keep(o.call("getNumInputs", 1)[0]);
        break;
    case Drive::GetNumOutputs:
        a.keep(o.call("getNumOutputs", 1)[0]);
        break;
    case Drive::NontunableSet:
        setProperty(o, "Window", a.scalar(4));
        break;
    case Drive::PropertySet: // the origin is `set` already
        setProperty(o, "Gain", a.scalar(2));
        break;
    case Drive::RetypedSet:
        setProperty(o, "Gain", a.keep(qxCreateString("two")));
        break;
    case Drive::TooManyInputs:
        o.step({a.scalar(1), a.scalar(2)});
        break;
    case Drive::TooManyOutputs:
        o.step({a.scalar(1)}, 2);
        break;
    }
}

TEST_P(ErrorPaths, ErrorComesOutAndTheObjectIsAsBeforeAndUsable) {
    const Row& row = std::get<0>(GetParam());
    const bool inBlock = std::get<1>(GetParam());
    const std::string id = inBlock && row.blockId != nullptr ? row.blockId : row.id;
    arming().sizeMutable = row.sizeMutable;
    step_test::Object o(kClass);
    o.sysObj().inSystemBlock = inBlock ? 1 : 0;
    {
        step_test::Arrays prep;
        if (startsLocked(row.drive)) {
            o.step({prep.scalar(1)});
            ASSERT_TRUE(o.sysObj().isLocked());
        }
    }

    if (row.drive == Drive::TunedStep) {
        step_test::Arrays prep;
        setProperty(o, "Gain", prep.scalar(5));
    }
    if (row.drive == Drive::PropertySet || row.drive == Drive::RetypedSet) {
        o.sysObj().propertySetOrigin = 2;
    }

    const Flags before(o.sysObj());
    const std::int64_t live = qxLiveArrayCount();
    resource_core::BaseMsgID msg;
    {
        step_test::Arrays a;
        arming().method = row.method;
        arming().fault = row.fault;
        msg = raisedMessage([&] { drive(o, row.drive, a); });
        arming().method.clear();
    }
    EXPECT_EQ(Flags(o.sysObj()), before);
    EXPECT_EQ(qxLiveArrayCount(), live) << "arrays left behind by the failing call";
    EXPECT_EQ(msg.id(), id);
    const std::vector<resource_core::MessageArgument> args = expectedArguments(row);
    if (!args.empty()) {
        EXPECT_EQ(msg.arguments, args);
    }
    o.sysObj().propertySetOrigin = 0;

    step_test::Arrays a;
    EXPECT_TRUE(goodStep(o, a)) << "a good step after the failure";
    EXPECT_TRUE(o.sysObj().isLocked());
    o.call("release", 0);
    EXPECT_FALSE(o.sysObj().isLocked());
    EXPECT_TRUE(goodStep(o, a)) << "a good step after release";
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorPaths, ::testing::ValuesIn(applicableParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(std::get<0>(info.param).label) +
                                    (std::get<1>(info.param) ? "_InSystemBlock" : "");
                         });

} // namespace
