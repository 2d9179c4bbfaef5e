// Tests of the SystemImpl defaults that read the object's properties: the state getters and the
// default saveObjectImpl / loadObjectImpl.
#include "core/ObjectSaveLoad.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <qcos/om.hpp>

#include "MessageAssertions.hpp"
#include "SystemImplTestSupport.hpp"

namespace soqcos {
namespace {

using systemimpl_test::construct;
using systemimpl_test::invokeDefault;
using systemimpl_test::Result;
using systemimpl_test::TestObject;

// Registers the classes the tests construct. Each isolates a case: no state properties at all, one
// property of each state kind, and one property for each reason why saving keeps or skips a value.
void defineClasses() {
    using namespace host::authoring;
    // The stepImpl signature is what the port counts are read from. The object itself is not a
    // port, so (obj, u, v) counts as 2 inputs and [y, z] as 2 outputs.
    ClassDef("t.implstatesave.Stateless")
        .inherits("quarn.System")
        .method(systemimpl_test::twoInTwoOutStepImpl())
        .define();
    ClassDef("t.implstatesave.States")
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
        .property(Prop("Count").attr("DiscreteState"))
        .property(Prop("Position").attr("ContinuousState"))
        .define();
    // The order of A, NoValue, R and L matters: the save test compares the first four field names
    // with it. The defaults differ from one another, so a value that lands in the wrong property
    // shows up.
    ClassDef("t.implstatesave.Saved")
        .inherits("quarn.System")
        .property(Prop("A").defaultValue(qxCreateDoubleScalar(1)))
        .property(Prop("NoValue"))
        .property(Prop("R").type("double scalar").defaultValue(qxCreateDoubleScalar(4)))
        .property(Prop("L").type("logical scalar").defaultValue(qxCreateLogicalScalar(true)))
        .property(Prop("ProtectedGet")
                      .getAccess(qcos::kAccessProtected)
                      .defaultValue(qxCreateDoubleScalar(5)))
        .property(Prop("ProtectedSet")
                      .setAccess(qcos::kAccessProtected)
                      .defaultValue(qxCreateDoubleScalar(6)))
        .property(Prop("T").transient().defaultValue(qxCreateDoubleScalar(7)))
        .property(Prop("D").dependent().getMethod(
            [](host::authoring::Call& c) { c.setOut(0, qxCreateDoubleScalar(8)); }))
        .property(Prop("S").attr("DiscreteState"))
        .define();
}

class SystemImplObjectData : public ::testing::Test {
protected:
    // Runs before each test, but the flag inside defineOnce turns later calls into no-ops, so the
    // classes are not redefined between tests.
    void SetUp() override { systemimpl_test::defineOnce<defineClasses>(); }
};

// Keeps the order of the fields, so comparing the returned list checks order and count as well as
// the names.
std::vector<std::string> fieldNames(const qxArray* s) {
    std::vector<std::string> names;
    for (int i = 0; i < qxGetNumberOfFields(s); ++i) {
        names.emplace_back(qxGetFieldNameByNumber(s, i));
    }
    return names;
}

// The property value read with the class's own access, as a new array.
matrix::unique_array propertyOf(const TestObject& o, const char* name) {
    // Reading with the definition context as the client also reaches members that are not public.
    // The returned array belongs to the caller, hence the unique_array.
    qcos::COSInterface* object = omGetLiveArrayElement(o.array.get(), 0);
    return matrix::unique_array(
        object->getPropertyArray(name, object->getClass()->getDefinitionContext()));
}

// ---- state getters ----

TEST_F(SystemImplObjectData, StepMethodDeclarationGivesThePortCounts) {
    const TestObject o = construct("t.implstatesave.Stateless");
    // These two getters answer with native scalars. Passing false keeps the Result destructor from
    // handing them to qxDestroyArray as if they were arrays.
    const Result in = invokeDefault("getNumInputsImpl", 0, {o.value()}, false);
    const Result out = invokeDefault("getNumOutputsImpl", 0, {o.value()}, false);
    EXPECT_EQ(in.out[0].scalarDouble(), 2) << "stepImpl(obj, u, v)";
    EXPECT_EQ(out.out[0].scalarDouble(), 2) << "[y, z] = stepImpl(...)";
}

TEST_F(SystemImplObjectData, ClassWithoutStatesHasEmptyStateStructs) {
    const TestObject o = construct("t.implstatesave.Stateless");
    for (const char* method : {"getDiscreteStateImpl", "getContinuousStateImpl"}) {
        // No outputs are asked for, yet one is expected back: the default raises a count of 0 to
        // 1.
        const Result r = invokeDefault(method, 0, {o.value()});
        EXPECT_EQ(r.nOut, 1) << method;
        ASSERT_TRUE(qxIsStruct(r.array(0))) << method;
        // One element without fields is not the same as an empty struct array, which would have no
        // elements.
        EXPECT_EQ(qxGetNumberOfElements(r.array(0)), 1u) << method;
        EXPECT_EQ(qxGetNumberOfFields(r.array(0)), 0) << method;
    }
    {
        // invokeDefault fills four output slots with null values before the call, so a null slot 1
        // afterwards means the default did not write a second output.
        const Result r = invokeDefault("hasDiscreteStateImpl", 1, {o.value()});
        EXPECT_EQ(r.nOut, 1);
        EXPECT_FALSE(qxIsLogicalScalarTrue(r.array(0)));
        EXPECT_TRUE(r.out[1].isNull()) << "only the logical was asked for";
    }
    {
        const Result r = invokeDefault("hasDiscreteStateImpl", 2, {o.value()});
        EXPECT_EQ(r.nOut, 2);
        EXPECT_FALSE(qxIsLogicalScalarTrue(r.array(0)));
        EXPECT_EQ(qxGetScalar(r.array(1)), 0);
    }
}

TEST_F(SystemImplObjectData, StateGettersCollectTheStateProperties) {
    const TestObject o = construct("t.implstatesave.States");
    qcos::COSInterface* object = omGetLiveArrayElement(o.array.get(), 0);
    const matrix::unique_array three(qxCreateDoubleScalar(3));
    const matrix::unique_array nine(qxCreateDoubleScalar(9));
    // The state values are written with the class's own access rather than as a public client.
    const qcos::COSClient* inside = object->getClass()->getDefinitionContext();
    object->setPropertyArray("Count", three.get(), inside);
    object->setPropertyArray("Position", nine.get(), inside);

    // Each field holds what a public read of the property gives (states may be kept outside
    // the property storage).
    const matrix::unique_array count(qxGetPropertyShared(o.array.get(), 0, "Count"));
    const matrix::unique_array position(qxGetPropertyShared(o.array.get(), 0, "Position"));
    const Result discrete = invokeDefault("getDiscreteStateImpl", 0, {o.value()});
    // The whole list is compared, so a getter that also picked up Gain or the state of the other
    // kind would fail.
    EXPECT_EQ(fieldNames(discrete.array(0)), std::vector<std::string>{"Count"});
    EXPECT_TRUE(qxIsIdentical(qxGetField(discrete.array(0), 0, "Count"), count.get()));
    const Result continuous = invokeDefault("getContinuousStateImpl", 0, {o.value()});
    EXPECT_EQ(fieldNames(continuous.array(0)), std::vector<std::string>{"Position"});
    EXPECT_TRUE(qxIsIdentical(qxGetField(continuous.array(0), 0, "Position"), position.get()));

    const Result has = invokeDefault("hasDiscreteStateImpl", 2, {o.value()});
    EXPECT_TRUE(qxIsLogicalScalarTrue(has.array(0)));
    // With a discrete state the second output is infinite, where the class without states gives 0.
    EXPECT_TRUE(std::isinf(qxGetScalar(has.array(1))));
}

// ---- saveObjectImpl ----

TEST_F(SystemImplObjectData, SaveObjectImplSavesThePublicStoredProperties) {
    const TestObject o = construct("t.implstatesave.Saved");
    // Counted after the object exists, so the object cancels out of the comparison. The inner
    // block ends before the second count because the Result must first destroy the saved struct.
    const std::int64_t before = qxLiveArrayCount();
    {
        const Result r = invokeDefault("saveObjectImpl", 0, {o.value()});
        EXPECT_EQ(r.nOut, 1);
        const qxArray* s = r.array(0);
        ASSERT_TRUE(qxIsStruct(s));
        EXPECT_EQ(qxGetNumberOfElements(s), 1u);
        EXPECT_EQ(qxGetArrayScope(s), qxSCOPE_PERSISTENT);
        std::vector<std::string> names = fieldNames(s);
        // Guards the iterator range below, which needs four names. The fifth is SaveLockedData;
        // more may stand in between, so the size is only a lower bound.
        ASSERT_GE(names.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
                  (std::vector<std::string>{"A", "NoValue", "R", "L"}))
            << "own properties first, in the order the class visits them";
        EXPECT_EQ(names.back(), "SaveLockedData");
        // Each name fails for its own reason: protected get, protected set, transient, dependent,
        // and discrete state. A field number of -1 means that the struct has no such field.
        for (const char* excluded : {"ProtectedGet", "ProtectedSet", "T", "D", "S"}) {
            EXPECT_EQ(qxGetFieldNumber(s, excluded), -1) << excluded << " is not saved";
        }
        EXPECT_EQ(qxGetScalar(qxGetField(s, 0, "A")), 1);
        // A property without a value still gets its field, so the struct shows that it was
        // visited.
        const qxArray* noValue = qxGetField(s, 0, "NoValue");
        EXPECT_EQ(qxGetClassID(noValue), qxDOUBLE_CLASS);
        EXPECT_EQ(qxGetM(noValue), 0u);
        EXPECT_EQ(qxGetN(noValue), 0u) << "no value is saved as a 0-by-0 double";
        EXPECT_EQ(qxGetScalar(qxGetField(s, 0, "R")), 4) << "a raw scalar as its array";
        EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(s, 0, "L")));
        EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(s, 0, "SaveLockedData")));
    }
    EXPECT_EQ(qxLiveArrayCount(), before) << "the values read are released";
}

TEST_F(SystemImplObjectData, SaveObjectImplKeepsAnOutputCountAboveZero) {
    const TestObject o = construct("t.implstatesave.Saved");
    // A count of 0 becomes 1 in the test above, but 2 stays 2. The extra output is left null, as
    // there is only one struct to return.
    const Result r = invokeDefault("saveObjectImpl", 2, {o.value()});
    EXPECT_EQ(r.nOut, 2);
    EXPECT_TRUE(r.out[1].isNull());
}

// ---- loadObjectImpl ----

TEST_F(SystemImplObjectData, LoadObjectImplAssignsPublicNonStateProperties) {
    const TestObject o = construct("t.implstatesave.Saved");
    const matrix::unique_array constrained(host::construct("quarn.system.internal.ConstrainedSet"));
    // Each field is one loading case. Where a value must not be assigned, it differs from the
    // property's present one, for example 60 against the default 6, so a wrong assignment would be
    // seen.
    const matrix::unique_array s(qxCreateStructMatrix(
        1, 1, {"A", "Missing", "ProtectedSet", "S", "NoValue", "R", "L", "SaveLockedData"}));
    // An empty array counts as a value and must replace the default 1, unlike the unset field L,
    // which leaves its property alone.
    qxSetField(s.get(), 0, "A", qxCreateDoubleMatrix(0, 0));
    // The class has no property of this name; the load has to pass over the field without failing.
    qxSetField(s.get(), 0, "Missing", qxCreateDoubleScalar(1));
    qxSetField(s.get(), 0, "ProtectedSet", qxCreateDoubleScalar(60));
    qxSetField(s.get(), 0, "S", qxCreateDoubleScalar(30));
    // The struct takes ownership of what is put in a field, while the unique_array still owns the
    // original. Storing a duplicate keeps the object from being destroyed twice.
    qxSetField(s.get(), 0, "NoValue", qxDuplicateArray(constrained.get()));
    qxSetField(s.get(), 0, "R", qxCreateDoubleScalar(40));
    // "L" stays unset (null): skipped.
    qxSetField(s.get(), 0, "SaveLockedData", qxCreateLogicalScalar(true));

    const matrix::unique_array wasLocked(qxCreateLogicalScalar(false));
    // The third input is the earlier lock state. The round trip below leaves it out, so the
    // default accepts both two and three inputs.
    const Result r = invokeDefault("loadObjectImpl", 0, {o.value(), s.get(), wasLocked.get()});
    EXPECT_EQ(r.nOut, 0) << "no output";
    EXPECT_TRUE(r.out[0].isNull());

    const matrix::unique_array a = propertyOf(o, "A");
    EXPECT_TRUE(qxIsEmpty(a.get())) << "an empty value is assigned";
    EXPECT_EQ(qxGetScalar(propertyOf(o, "ProtectedSet").get()), 6) << "not public to set";
    EXPECT_TRUE(qxIsEmpty(propertyOf(o, "S").get())) << "states are not loaded here";
    EXPECT_TRUE(qxIsEmpty(propertyOf(o, "NoValue").get())) << "a ConstrainedSet is not assigned";
    EXPECT_EQ(qxGetScalar(propertyOf(o, "R").get()), 40);
    EXPECT_TRUE(qxIsLogicalScalarTrue(propertyOf(o, "L").get())) << "a null value is skipped";
}

TEST_F(SystemImplObjectData, SaveThenLoadRoundTrips) {
    const TestObject from = construct("t.implstatesave.Saved");
    qcos::COSInterface* object = omGetLiveArrayElement(from.array.get(), 0);
    const matrix::unique_array eleven(qxCreateDoubleScalar(11));
    // No client is named, so this is a public set, which A allows.
    object->setPropertyArray("A", eleven.get());
    const Result saved = invokeDefault("saveObjectImpl", 0, {from.value()});

    const TestObject to = construct("t.implstatesave.Saved");
    // The struct is lent to the call and still owned by the saved result, which therefore has to
    // outlive the load.
    invokeDefault("loadObjectImpl", 0, {to.value(), saved.out[0]});
    // A new object starts with A at 1, so 11 can only have come from the saved struct. R was never
    // changed and must come through both steps as 4.
    EXPECT_EQ(qxGetScalar(propertyOf(to, "A").get()), 11);
    EXPECT_EQ(qxGetScalar(propertyOf(to, "R").get()), 4);
}

} // namespace
} // namespace soqcos
