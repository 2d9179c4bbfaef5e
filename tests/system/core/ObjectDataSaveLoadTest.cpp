// The default saveObjectImpl and loadObjectImpl with properties that need care: one named
// SaveLockedData, constants, and controlling properties saved after what they control.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;

constexpr const char* kNamedLikeTheMark = "t.objectdata.NamedLikeTheMark";
constexpr const char* kWithConstant = "t.objectdata.WithConstant";
constexpr const char* kShade = "t.objectdata.Shade";
constexpr const char* kBlind = "t.objectdata.Blind";

qxArray* shades(const std::vector<const char*>& names) {
    std::vector<qcos::COSInterface*> objects;
    for (const char* name : names) {
        const matrix::unique_array one(omGetEnumerationMember(kShade, name));
        objects.push_back(qxGetObjectElement(one.get(), 0));
    }
    return qxCreateObjectArray(kShade, objects);
}

class ObjectDataSaveLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kNamedLikeTheMark)
            .inherits("quarn.System")
            .property(Prop("A").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("SaveLockedData").defaultValue(qxCreateDoubleScalar(5)))
            .define();
        ClassDef(kWithConstant)
            .inherits("quarn.System")
            .property(Prop("A").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("K").constant().defaultValue(qxCreateDoubleScalar(9)))
            .define();
        // Shades Dark, Light, Night: Night is allowed only while Closed is true. Blind declares
        // Shade before the Closed that controls it.
        ClassDef(kShade)
            .enumMember("Dark", 1)
            .enumMember("Light", 2)
            .enumMember("Night", 3)
            .method(
                Method("propertiesAffectingVisibility").isStatic().out("result").body([](Call& c) {
                    c.setOut(0, qxCreateString("Closed"));
                }))
            .method(Method("activeMembers").isStatic().in("input").out("members").body([](Call& c) {
                const qxArray* input = c.in(0);
                bool closed = false;
                if (qxIsStruct(input)) {
                    closed = qxIsLogicalScalarTrue(qxGetField(input, 0, "Closed"));
                } else {
                    const matrix::unique_array value(qxGetPropertyShared(input, 0, "Closed"));
                    closed = qxIsLogicalScalarTrue(value.get());
                }
                c.setOut(0, closed ? shades({"Night", "Dark"}) : shades({"Dark", "Light"}));
            }))
            .define();
        const matrix::unique_array light(omGetEnumerationMember(kShade, "Light"));
        ClassDef(kBlind)
            .inherits("quarn.System")
            .property(Prop("Shade").defaultValue(qxDuplicateArray(light.get())).attr("Nontunable"))
            .property(Prop("Closed")
                          .defaultValue(qxCreateLogicalScalar(false))
                          .attr("Nontunable")
                          .attr("Logical"))
            .define();
    }

    static const qcos::COSClient* inside(const char* className) {
        return qcos::COSClass::getClassInterface(className)->getDefinitionContext();
    }
    static matrix::unique_array save(const qxArray* object, const char* className) {
        qxArray* in[1] = {const_cast<qxArray*>(object)};
        qxArray* out[1] = {nullptr};
        host::callMethod("saveObjectImpl", 1, out, 1, in, inside(className));
        return matrix::unique_array(out[0]);
    }
    static void load(const qxArray* object, const char* className, const qxArray* s) {
        const matrix::unique_array wasLocked(qxCreateLogicalScalar(false));
        qxArray* in[3] = {const_cast<qxArray*>(object), const_cast<qxArray*>(s), wasLocked.get()};
        host::callMethod("loadObjectImpl", 0, nullptr, 3, in, inside(className));
    }
};

TEST_F(ObjectDataSaveLoad, APropertyNamedSaveLockedDataDoesNotStopTheSave) {
    const matrix::unique_array object = systeminterface_test::construct(kNamedLikeTheMark);
    const std::int64_t before = qxLiveArrayCount();
    {
        const matrix::unique_array s = save(object.get(), kNamedLikeTheMark);
        ASSERT_TRUE(qxIsStruct(s.get()));
        EXPECT_EQ(qxGetNumberOfFields(s.get()), 2) << "A, and one SaveLockedData";
        EXPECT_EQ(qxGetScalar(qxGetField(s.get(), 0, "A")), 1);
        EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(s.get(), 0, "SaveLockedData")))
            << "the field carries the lock mark";
    }
    EXPECT_EQ(qxLiveArrayCount(), before);
}

TEST_F(ObjectDataSaveLoad, ConstantsAreNeitherSavedNorAssigned) {
    const matrix::unique_array object = systeminterface_test::construct(kWithConstant);
    const matrix::unique_array s = save(object.get(), kWithConstant);
    EXPECT_EQ(qxGetFieldNumber(s.get(), "K"), -1) << "a constant is not saved as settable";

    const matrix::unique_array older(qxCreateStructMatrix(1, 1, {"K", "A"}));
    qxSetField(older.get(), 0, "K", qxCreateDoubleScalar(90));
    qxSetField(older.get(), 0, "A", qxCreateDoubleScalar(10));
    const matrix::unique_array fresh = systeminterface_test::construct(kWithConstant);
    load(fresh.get(), kWithConstant, older.get());
    const matrix::unique_array k(qxGetPropertyShared(fresh.get(), 0, "K"));
    const matrix::unique_array a(qxGetPropertyShared(fresh.get(), 0, "A"));
    EXPECT_EQ(qxGetScalar(k.get()), 9) << "the constant keeps its value";
    EXPECT_EQ(qxGetScalar(a.get()), 10) << "the fields after it are assigned";
}

TEST_F(ObjectDataSaveLoad, ControllingPropertiesAreAssignedFirst) {
    const matrix::unique_array source = systeminterface_test::construct(kBlind);
    const matrix::unique_array yes(qxCreateLogicalScalar(true));
    qxSetPropertyShared(source.get(), 0, "Closed", yes.get());
    const matrix::unique_array night(omGetEnumerationMember(kShade, "Night"));
    qxSetPropertyShared(source.get(), 0, "Shade", night.get());
    const matrix::unique_array s = save(source.get(), kBlind);
    ASSERT_LT(qxGetFieldNumber(s.get(), "Shade"), qxGetFieldNumber(s.get(), "Closed"))
        << "saved in the class's order";

    const matrix::unique_array fresh = systeminterface_test::construct(kBlind);
    EXPECT_EQ(testing_support::raisedID(
                  [&] { qxSetPropertyShared(fresh.get(), 0, "Shade", night.get()); }),
              "QUARN:system:enumeration:InvalidEnumerationSet")
        << "a closed blind alone allows Night";
    load(fresh.get(), kBlind, s.get());
    const matrix::unique_array shade(qxGetPropertyShared(fresh.get(), 0, "Shade"));
    EXPECT_STREQ(omGetEnumerationMemberName(shade.get(), 0), "Night");
}

} // namespace
