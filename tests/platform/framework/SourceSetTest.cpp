// "quarn.system.SourceSet" and "quarn.system.internal.getSourceSetInfo": the constructor's forms
// and refusals, the control-property names it reports, and the policies the host function builds
// from the values of the control properties alone.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Prop;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;

// Builds source sets through the host constructor and checks what they report, then places four of
// them in a handle class and examines the struct that the info function returns for an object of
// it. sourceSet() serves both parts, as the object under test and as the default value of the
// class's properties. setLogical() switches control properties between queries on the same object,
// so later expectations build on earlier switches. defineInfoClass() has to run before that object
// is constructed.
constexpr const char* kSourceSetClass = "quarn.system.SourceSet";

class SourceSet : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since even building a source set needs the
    // host.
    static void SetUpTestSuite() { host::initialize(); }
};

// The caller owns the result. The argument arrays are released on return, also when the
// constructor raises, which the leak check of the refusal test relies on.
qxArray* sourceSet(const std::vector<const char*>& texts) {
    std::vector<matrix::unique_array> owned;
    std::vector<qxArray*> in;
    for (const char* t : texts) {
        owned.emplace_back(qxCreateString(t));
        // Stores the array's own address. When owned grows, its holders move but the arrays do
        // not, so earlier pointers stay valid.
        in.push_back(owned.back().get());
    }
    return host::construct(kSourceSetClass, static_cast<int>(in.size()), in.data());
}

std::string text(const qxArray* object, const char* property) {
    const matrix::unique_array value(qxGetPropertyShared(object, 0, property));
    return qxArrayToUTF8(value.get());
}

// With which false the method answers the control property, with true the enable property. The
// const_cast is needed because the call takes non-const inputs. The answer arrives in out[0] and
// is owned here.
std::string controlName(const qxArray* set, bool which) {
    const matrix::unique_array flag(qxCreateLogicalScalar(which));
    qxArray* in[2] = {const_cast<qxArray*>(set), flag.get()};
    qxArray* out[1] = {nullptr};
    host::callMethod("getControlPropertyName", 1, out, 2, in);
    const matrix::unique_array name(out[0]);
    EXPECT_TRUE(qxIsChar(name.get()));
    return qxArrayToUTF8(name.get());
}

TEST_F(SourceSet, EachFormStatesItsKindAndNamesItsControlProperties) {
    struct Case {
        std::vector<const char*> args;
        const char* kind;
        const char* control;
        const char* enable; // what getControlPropertyName(set, true) answers
        const char* method;
    };
    // A set without an enable name answers the control name to both questions, as in the first
    // row. "PropertyOnly" has a single name, which serves for both. MethodName stays empty unless
    // the kind is "PropertyOrMethod".
    const Case cases[] = {
        {{"PropertyOrInput", "FromInput"}, "PropertyOrInput", "FromInput", "FromInput", ""},
        {{"PropertyOrInput", "FromInput", "Enabled"},
         "PropertyOrInput",
         "FromInput",
         "Enabled",
         ""},
        {{"PropertyOrMethod", "Computed", "compute"},
         "PropertyOrMethod",
         "Computed",
         "Computed",
         "compute"},
        {{"PropertyOrMethod", "Computed", "compute", "Enabled"},
         "PropertyOrMethod",
         "Computed",
         "Enabled",
         "compute"},
        {{"PropertyOnly", "Enabled"}, "PropertyOnly", "Enabled", "Enabled", ""},
    };
    for (const Case& c : cases) {
        const matrix::unique_array set(sourceSet(c.args));
        // Fatal, because the reads below make sense only on a source set.
        ASSERT_TRUE(qxIsA(set.get(), kSourceSetClass));
        EXPECT_EQ(text(set.get(), "Kind"), c.kind);
        EXPECT_EQ(text(set.get(), "MethodName"), c.method) << c.kind;
        EXPECT_EQ(controlName(set.get(), false), c.control) << c.kind;
        EXPECT_EQ(controlName(set.get(), true), c.enable) << c.kind;
    }
    // Without arguments it states nothing.
    const matrix::unique_array empty(sourceSet({}));
    EXPECT_EQ(text(empty.get(), "Kind"), "");
    EXPECT_EQ(controlName(empty.get(), false), "");
}

TEST_F(SourceSet, RefusesAnUnknownKindAWrongCountAndEmptyNames) {
    // One count covers the whole table: each row must release all it created, or the final
    // comparison fails.
    const std::int64_t liveBefore = qxLiveArrayCount();
    struct Case {
        std::vector<const char*> args;
        // Counted from 1. With too few arguments it is the first one lacking, so "PropertyOrInput"
        // alone gives 2. With too many it is the first surplus one, so "PropertyOnly" with two
        // names gives 3. Otherwise it is the argument with the bad value.
        std::int64_t position;
    };
    const Case cases[] = {
        {{"FromSomewhere", "C"}, 1},
        {{"PropertyOrInput"}, 2},
        {{"PropertyOrMethod", "C"}, 3},
        {{"PropertyOnly", "C", "D"}, 3},
        {{"PropertyOrInput", "C", "D", "E"}, 4},
        {{"PropertyOrInput", ""}, 2},
    };
    for (const Case& c : cases) {
        // The destroy call matters only if a construction unexpectedly succeeds; it keeps such a
        // row from also upsetting the leak count.
        const resource_core::BaseMsgID raised =
            raisedMessage([&] { qxDestroyArray(sourceSet(c.args)); });
        EXPECT_EQ(raised.id(), "quarnhost:cos:invalidArgumentType");
        // Guards the two index reads below. Further arguments may follow and are not checked.
        ASSERT_GE(raised.arguments.size(), 2u);
        EXPECT_EQ(raised.arguments[0], str(kSourceSetClass));
        EXPECT_EQ(raised.arguments[1], num(c.position)) << c.args[0];
    }
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

// A class with one source set of each kind, the first two with an enable control.
constexpr const char* kInfoClass = "t.platform.sourceset.Info";

void defineInfoClass() {
    const auto logical = [](const char* name, bool value) {
        return Prop(name).defaultValue(qxCreateLogicalScalar(value));
    };
    // Makes the source set a private default value, so the info function has to find it despite
    // the access setting.
    const auto set = [](const char* name, const std::vector<const char*>& args) {
        return Prop(name).defaultValue(sourceSet(args)).setAccess(qcos::kAccessPrivate);
    };
    // Each set is paired with the property whose name lacks the "Set" ending: "ASet" goes with
    // "A". The getter of A fails the test when called, so the policies must come from the control
    // properties. NotASet has the same ending but holds a number, and must appear in no list.
    ClassDef(kInfoClass)
        .inherits("handle")
        .property(Prop("A").getMethod([](Call&) { FAIL() << "a paired property was read"; }))
        .property(set("ASet", {"PropertyOrInput", "AFromInput", "AEnabled"}))
        .property(Prop("B"))
        .property(set("BSet", {"PropertyOrInput", "BFromInput"}))
        .property(Prop("C"))
        .property(set("CSet", {"PropertyOrMethod", "CComputed", "computeC", "CEnabled"}))
        .property(Prop("D"))
        .property(set("DSet", {"PropertyOnly", "DEnabled"}))
        .property(logical("AFromInput", true))
        .property(logical("AEnabled", true))
        .property(logical("BFromInput", true))
        .property(logical("CComputed", true))
        .property(logical("CEnabled", true))
        .property(logical("DEnabled", true))
        .property(Prop("NotASet").defaultValue(qxCreateDoubleScalar(1)))
        .define();
}

// The input is only lent to the call; the struct returned belongs to the caller.
matrix::unique_array sourceSetInfo(const qxArray* object) {
    qxArray* in[1] = {const_cast<qxArray*>(object)};
    qxArray* out[1] = {nullptr};
    host::callFunction("quarn.system.internal.getSourceSetInfo", 1, out, 1, in);
    return matrix::unique_array(out[0]);
}

// The entries are borrowed from info, which must outlive this call. Names come back in list order,
// so comparisons also check the order.
std::vector<std::string> targets(const qxArray* info, const char* list) {
    const qxArray* entries = qxGetField(info, 0, list);
    EXPECT_TRUE(qxIsStruct(entries)) << list;
    // Holds for an empty list too: it keeps one column and has zero rows.
    EXPECT_EQ(qxGetN(entries), 1u) << list;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < qxGetNumberOfElements(entries); ++i) {
        names.push_back(qxArrayToUTF8(qxGetField(entries, i, "TargetProp")));
    }
    return names;
}

// The class is a handle, so the change made through this array is seen by later queries on the
// same object.
void setLogical(const qxArray* object, const char* name, bool value) {
    const matrix::unique_array v(qxCreateLogicalScalar(value));
    qxSetPropertyShared(object, 0, name, v.get());
}

TEST_F(SourceSet, InfoListsEveryPairedPropertyUnderThePolicyItsControlsGive) {
    defineInfoClass();
    const matrix::unique_array object(host::construct(kInfoClass));
    {
        const matrix::unique_array info = sourceSetInfo(object.get());
        EXPECT_EQ(targets(info.get(), "PropertyOrInput"), (std::vector<std::string>{"A", "B"}));
        const qxArray* inputs = qxGetField(info.get(), 0, "PropertyOrInput");
        EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(inputs, 0, "UseInput")));
        // Inputs are numbered from 1 in the order their properties are defined: A gets 1 and B
        // gets 2.
        EXPECT_EQ(qxGetScalar(qxGetField(inputs, 0, "Index")), 1.0);
        EXPECT_EQ(qxGetScalar(qxGetField(inputs, 1, "Index")), 2.0);
        EXPECT_EQ(targets(info.get(), "PropertyOrMethod"), (std::vector<std::string>{"C"}));
        const qxArray* methods = qxGetField(info.get(), 0, "PropertyOrMethod");
        EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(methods, 0, "UseMethod")));
        EXPECT_EQ(qxArrayToUTF8(qxGetField(methods, 0, "MethodName")), "computeC");
        EXPECT_EQ(targets(info.get(), "PropertyOnly"), (std::vector<std::string>{"D"}));
        EXPECT_TRUE(targets(info.get(), "Disabled").empty());
        EXPECT_EQ(qxGetM(qxGetField(info.get(), 0, "Disabled")), 0u);
    }
    // A disabled input leaves the next input its number; a control that is off gives no input.
    setLogical(object.get(), "AEnabled", false);
    // CEnabled stays on, so C remains listed under its kind and just UseMethod turns false.
    // Switching off an enable control, as for A and D, moves the property to Disabled instead.
    setLogical(object.get(), "CComputed", false);
    setLogical(object.get(), "DEnabled", false);
    {
        const matrix::unique_array info = sourceSetInfo(object.get());
        EXPECT_EQ(targets(info.get(), "PropertyOrInput"), (std::vector<std::string>{"B"}));
        const qxArray* inputs = qxGetField(info.get(), 0, "PropertyOrInput");
        EXPECT_EQ(qxGetScalar(qxGetField(inputs, 0, "Index")), 1.0);
        const qxArray* methods = qxGetField(info.get(), 0, "PropertyOrMethod");
        EXPECT_FALSE(qxIsLogicalScalarTrue(qxGetField(methods, 0, "UseMethod")));
        EXPECT_EQ(targets(info.get(), "Disabled"), (std::vector<std::string>{"A", "D"}));
    }
    // B has no enable control of its own. Turning its control off does not disable it: the entry
    // stays, with UseInput false and Index 0 in place of an input number.
    setLogical(object.get(), "BFromInput", false);
    {
        const matrix::unique_array info = sourceSetInfo(object.get());
        const qxArray* inputs = qxGetField(info.get(), 0, "PropertyOrInput");
        EXPECT_FALSE(qxIsLogicalScalarTrue(qxGetField(inputs, 0, "UseInput")));
        EXPECT_EQ(qxGetScalar(qxGetField(inputs, 0, "Index")), 0.0);
    }
}

TEST_F(SourceSet, InfoOfSomethingThatIsNoObjectIsRefused) {
    // A plain double has no properties to examine, so the function must raise, naming itself,
    // rather than return empty lists.
    const matrix::unique_array number(qxCreateDoubleScalar(1));
    const resource_core::BaseMsgID raised = raisedMessage([&] { sourceSetInfo(number.get()); });
    EXPECT_EQ(raised.id(), "quarnhost:cos:notAnObject");
    EXPECT_EQ(raised.arguments, (Args{str("getSourceSetInfo")}));
}

} // namespace
