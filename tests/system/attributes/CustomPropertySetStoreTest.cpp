// The store step of the custom property set: a value set through `set` from outside is stored
// with the ordinary origin (also for what the store sets off), and inside the System block a
// single value is widened only over the stored value of a locked object.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "MessageAssertions.hpp"
#include "core/FlagGuard.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using propertyset_test::Object;

constexpr const char* kShade = "t.propertysetstore.Shade";
constexpr const char* kLamp = "t.propertysetstore.Lamp";
constexpr const char* kWidening = "t.propertysetstore.Widening";

// The property-set origins that "activeMembers" saw when it was asked for an object.
std::vector<std::int32_t> originsSeen;

qxArray* shades(const std::vector<const char*>& names) {
    std::vector<qcos::COSInterface*> objects;
    for (const char* name : names) {
        const matrix::unique_array one(omGetEnumerationMember(kShade, name));
        objects.push_back(qxGetObjectElement(one.get(), 0));
    }
    return qxCreateObjectArray(kShade, objects);
}

class CustomPropertySetStore : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Shades Dim and Bright; Bright is active only while the lamp's "Strong" is true.
        ClassDef(kShade)
            .enumMember("Dim", 1)
            .enumMember("Bright", 2)
            .method(
                Method("propertiesAffectingVisibility").isStatic().out("result").body([](Call& c) {
                    c.setOut(0, qxCreateString("Strong"));
                }))
            .method(Method("activeMembers").isStatic().in("input").out("members").body([](Call& c) {
                bool strong = false;
                if (qxIsStruct(c.in(0))) {
                    strong = qxIsLogicalScalarTrue(qxGetField(c.in(0), 0, "Strong"));
                } else {
                    qcos::COSInterface* object = qxGetObjectElement(c.in(0), 0);
                    originsSeen.push_back(
                        soqcos::getImplInstance(object)->getSysObj()->propertySetOrigin);
                    const matrix::unique_array value(qxGetPropertyShared(c.in(0), 0, "Strong"));
                    strong = qxIsLogicalScalarTrue(value.get());
                }
                c.setOut(0, strong ? shades({"Dim", "Bright"}) : shades({"Dim"}));
            }))
            .define();
        ClassDef(kLamp)
            .inherits("quarn.System")
            .property(Prop("Strong")
                          .defaultValue(qxCreateLogicalScalar(false))
                          .attr("Nontunable")
                          .attr("Logical"))
            .property(Prop("Shade")
                          .type(kShade)
                          .defaultValue(omGetEnumerationMember(kShade, "Dim"))
                          .attr("Nontunable"))
            .define();
        ClassDef(kWidening)
            .inherits("quarn.System")
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            .method(Method("getTunablePropertiesSpecificationImpl")
                        .in("obj")
                        .out("spec")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) { c.setOut(0, qxCreateDoubleMatrix(0, 0)); }))
            .define();
    }
};

TEST_F(CustomPropertySetStore, ASetThroughSetIsStoredWithTheOrdinaryOrigin) {
    Object lamp(kLamp);
    originsSeen.clear();
    const matrix::unique_array name(qxCreateString("Strong"));
    const matrix::unique_array on(qxCreateLogicalScalar(true));
    qxArray* in[3] = {const_cast<qxArray*>(lamp.array()), name.get(), on.get()};
    host::callMethod("set", 0, nullptr, 3, in);
    EXPECT_TRUE(qxIsLogicalScalarTrue(lamp.stored("Strong").get()));
    // The store of "Strong" updates the enumeration it controls, which asks for the members.
    EXPECT_EQ(originsSeen, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(lamp.sysObj().propertySetOrigin, 0) << "and the origin is restored";
}

TEST_F(CustomPropertySetStore, TheBlockWidensASingleValueOnlyOverALockedObjectsValue) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        Object obj(kWidening);
        const soqcos::detail::SaveAndRestore block(obj.sysObj().inSystemBlock, std::uint8_t{1});
        obj.sysObj().setLocked(locked);
        matrix::unique_array single(qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS));
        static_cast<float*>(qxGetData(single.get()))[0] = 2.5f;
        obj.set("Tun", single.get());
        EXPECT_EQ(obj.storedClass("Tun"), locked ? "double" : "single");
        EXPECT_EQ(qxGetScalar(obj.stored("Tun").get()), 2.5);
        obj.sysObj().setLocked(false);
    }
}

} // namespace
