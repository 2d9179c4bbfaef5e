// The custom property set: constant methods, tunability while locked, data types of tunables,
// the Logical and PositiveInteger attributes, generated code and inactive properties.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "InactivePropertyQuery.hpp"
#include "MessageAssertions.hpp"
#include "attributes/CustomPropertySet.hpp"
#include "core/FlagGuard.hpp"

namespace {

using namespace propertyset_test::names;

// kBasic has a property for each attribute under test and defines no methods, kInactive adds an
// answer to the inactive-property question, and kScalarTyped declares a scalar type for its
// property.
constexpr const char* kBasic = "t.propertyset.Basic";
constexpr const char* kInactive = "t.propertyset.Inactive";
constexpr const char* kScalarTyped = "t.propertyset.ScalarTyped";

// The classes are defined once and each test makes its own Object. Most tests write SysObj fields
// such as the lock or a guard flag directly, and SaveAndRestore puts a flag back at the end of its
// scope.
class CustomPropertySet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The numeric defaults are 1, apart from Empty, so a refused set can be recognised by the
        // property still reading 1.
        ClassDef(kBasic)
            .inherits("quarn.System")
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("NT").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"))
            // Not public to set; PositiveInteger puts it on the custom set all the same.
            .property(Prop("Prot")
                          .defaultValue(qxCreateDoubleScalar(1))
                          .setAccess(qcos::kAccessProtected)
                          .attr("PositiveInteger"))
            .property(Prop("Lg").defaultValue(qxCreateLogicalScalar(false)).attr("Logical"))
            .property(Prop("PI").defaultValue(qxCreateDoubleScalar(1)).attr("PositiveInteger"))
            .property(Prop("Empty").defaultValue(qxCreateDoubleMatrix(0, 0)))
            .define();
        // "Tun" is inactive whenever "NT" is 0.
        ClassDef(kInactive)
            .inherits("quarn.System")
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("NT").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"))
            .method(testing_support::inactiveOnly("Tun"))
            .define();
        // Declared with a scalar type: the class-object system hands the set the raw scalar.
        ClassDef(kScalarTyped)
            .inherits("quarn.System")
            .property(Prop("D").type("double scalar").defaultValue(qxCreateDoubleScalar(1)))
            .define();
    }

    // The list of recorded warnings is shared between tests; leftovers from an earlier one would
    // spoil the counts and the checks for an empty list.
    void SetUp() override { host::warnings().clear(); }
};

// ---- constant methods ----

TEST_F(CustomPropertySet, RefusesEverySetWhileAQueryMethodRuns) {
    Object obj(kBasic);
    const soqcos::detail::SaveAndRestore query(obj.sysObj().inQueryCall, std::uint8_t{1});
    // setOwn is used so that the protected access of Prot is not what causes the refusal, and 7 is
    // a valid positive integer, so PI has no other reason to fail either.
    for (const char* name : {"Tun", "NT", "Prot", "PI"}) {
        EXPECT_EQ(raisedID([&] { obj.setOwn(name, 7); }), "QUARN:system:invalidSetConstMethod")
            << name;
        EXPECT_EQ(obj.storedScalar(name), 1.0) << name;
    }
}

TEST_F(CustomPropertySet, RefusesASetWithoutPropertyRecordWhileAQueryMethodRuns) {
    // isInQUARNSystemBlock has no record of the custom meta-property.
    Object obj(kBasic);
    const soqcos::detail::SaveAndRestore query(obj.sysObj().inQueryCall, std::uint8_t{1});
    qcos::COSInterfacePtr object(obj.self(), 2);
    qcos::COSInterfacePtr property(obj.self()->findProperty("isInQUARNSystemBlock"), 2);
    EXPECT_EQ(raisedID([&] {
                  // The custom set is called directly here, with the public client and a raw bool
                  // value. The refusal must come from the query flag alone, before anything that
                  // would need the property's record.
                  soqcos::customSetProperty(qcos::COSGetPublicClient(), object, property,
                                            qcos::COSValue::fromBool(true));
              }),
              "QUARN:system:invalidSetConstMethod");
}

// ---- tunability ----

TEST_F(CustomPropertySet, UnlockedSetsRecordNoTunableChange) {
    Object obj(kBasic);
    // Names Tun as a public tunable whose changes can be tracked, exactly as the locked test below
    // does. The missing lock is then the only reason why nothing is recorded.
    obj.sysObj().setPublicTunableNames({"Tun"});
    obj.set("Tun", 5);
    EXPECT_EQ(obj.storedScalar("Tun"), 5.0);
    EXPECT_FALSE(obj.sysObj().getTunableParamHasChanged("Tun"));
    EXPECT_EQ(obj.sysObj().tunablesChanged, 0);
}

TEST_F(CustomPropertySet, LockedPublicTunableSetRecordsTheChange) {
    Object obj(kBasic);
    obj.sysObj().setPublicTunableNames({"Tun"});
    obj.sysObj().setLocked(true);
    obj.set("Tun", 5);
    EXPECT_EQ(obj.storedScalar("Tun"), 5.0);
    // The change is recorded twice: under the property's name and in the object-wide
    // tunablesChanged.
    EXPECT_TRUE(obj.sysObj().getTunableParamHasChanged("Tun"));
    EXPECT_EQ(obj.sysObj().tunablesChanged, 1);
}

TEST_F(CustomPropertySet, LockedSetOfANonPublicTunableRecordsNothing) {
    Object obj(kBasic);
    obj.sysObj().setLocked(true);
    // Prot is tunable, so the lock does not prevent the set; but it is not public, so the change
    // is not recorded.
    obj.setOwn("Prot", 5);
    EXPECT_EQ(obj.storedScalar("Prot"), 5.0);
    EXPECT_EQ(obj.sysObj().tunablesChanged, 0);
}

TEST_F(CustomPropertySet, LockedNontunableSetRaisesTheStateLibraryErrorAndKeepsTheValue) {
    Object obj(kBasic);
    // The class name reported with the error is compared with this one below.
    obj.sysObj().setClassName(kBasic);
    obj.sysObj().setLocked(true);
    const resource_core::BaseMsgID msg = raisedMessage([&] { obj.set("NT", 5); });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:nontunablePropertyLocked");
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str("NT")}));
    // The set is made a second time because each helper catches an error of its own: raisedMessage
    // gives the message, raisedClassName the class. The first failure stored nothing, so the
    // second meets the same state.
    EXPECT_EQ(propertyset_test::raisedClassName([&] { obj.set("NT", 5); }), kBasic);
    EXPECT_EQ(obj.storedScalar("NT"), 1.0);
    EXPECT_EQ(obj.sysObj().tunablesChanged, 0);
}

// The cached input count of 2 is the probe. It survives a set under internalUpdate and a set in
// the block with blockCacheKeep raised, and only the plain set at the end brings it back to
// kNotFixed. The inner scopes matter: they lower the flags before the next step.
TEST_F(CustomPropertySet, UnlockedNontunableSetClearsThePortCachesUnlessTheFrameworkWrites) {
    Object obj(kBasic);
    obj.sysObj().cacheNumFixedInputs(2);
    {
        const soqcos::detail::SaveAndRestore internal(obj.sysObj().internalUpdate, std::uint8_t{1});
        obj.set("NT", 4);
    }
    EXPECT_EQ(obj.sysObj().numFixedInputs, 2);
    {
        const soqcos::detail::SaveAndRestore block(obj.sysObj().inSystemBlock, std::uint8_t{1});
        // Both flags are raised together here, so the test shows nothing about either of them
        // alone.
        const soqcos::detail::SaveAndRestore keep(obj.sysObj().blockCacheKeep, std::uint8_t{1});
        obj.set("NT", 3);
    }
    EXPECT_EQ(obj.sysObj().numFixedInputs, 2);
    obj.set("NT", 5);
    EXPECT_EQ(obj.storedScalar("NT"), 5.0);
    EXPECT_EQ(obj.sysObj().numFixedInputs, sysobj::SysObj::kNotFixed);
}

TEST_F(CustomPropertySet, PublicTunableSetFailsWhileTheBlockGuardsTunables) {
    Object obj(kBasic);
    // The object is neither locked nor marked as being in the block, so this flag is enough on its
    // own to refuse the set.
    const soqcos::detail::SaveAndRestore guard(obj.sysObj().tunableWriteGuard, std::uint8_t{1});
    const resource_core::BaseMsgID msg = raisedMessage([&] { obj.set("Tun", 5); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidTunableModAccess");
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str("Tun")}));
    EXPECT_EQ(obj.storedScalar("Tun"), 1.0);
    obj.setOwn("Prot", 5); // not public: allowed
    EXPECT_EQ(obj.storedScalar("Prot"), 5.0);
}

// ---- data types of tunables on a locked object ----

TEST_F(CustomPropertySet, LockedTunableKeepsItsDataType) {
    Object obj(kBasic);
    obj.sysObj().setLocked(true);
    matrix::unique_array i32(qxCreateNumericMatrix(1, 1, qxINT32_CLASS));
    // As with the Nontunable error, the set is made twice, once for the class name and once for
    // the message.
    const std::string className =
        propertyset_test::raisedClassName([&] { obj.set("Tun", i32.get()); });
    EXPECT_EQ(className, kBasic);
    const resource_core::BaseMsgID msg = raisedMessage([&] { obj.set("Tun", i32.get()); });
    EXPECT_EQ(msg.id(), "QUARN:system:propTunableSpecsChanged");
    EXPECT_TRUE(msg.arguments.empty());
    EXPECT_EQ(obj.storedClass("Tun"), "double");
    // A refused set must not count as a tunable change.
    EXPECT_EQ(obj.sysObj().tunablesChanged, 0);
}

TEST_F(CustomPropertySet, LockedTunableWithMutableDataTypesAcceptsAnotherClass) {
    Object obj(kBasic);
    obj.sysObj().setLocked(true);
    // The same locked object and int32 value as in the test above; this flag alone turns the
    // refusal into an accepted set, and the value is stored without conversion.
    obj.sysObj().setIsTunablePropertyDataTypeMutable(true);
    matrix::unique_array i32(qxCreateNumericMatrix(1, 1, qxINT32_CLASS));
    obj.set("Tun", i32.get());
    EXPECT_EQ(obj.storedClass("Tun"), "int32");
}

TEST_F(CustomPropertySet, LockedTunableStoredEmptyAcceptsAnotherClass) {
    Object obj(kBasic);
    obj.sysObj().setLocked(true);
    matrix::unique_array i32(qxCreateNumericMatrix(1, 1, qxINT32_CLASS));
    // The stored 0-by-0 matrix is a double, but an empty value does not fix the data type, so the
    // first real value may bring another class.
    obj.set("Empty", i32.get());
    EXPECT_EQ(obj.storedClass("Empty"), "int32");
}

TEST_F(CustomPropertySet, LockedLogicalAcceptsADoubleAndStoresLogical) {
    Object obj(kBasic);
    obj.sysObj().setLocked(true);
    // The value is a double and the stored one a logical. On Tun such a difference is refused, but
    // the Logical attribute converts the value, so the stored class does not change.
    obj.set("Lg", 1);
    matrix::unique_array v = obj.stored("Lg");
    EXPECT_TRUE(qxIsLogicalScalarTrue(v.get()));
}

// ---- Logical and PositiveInteger ----

TEST_F(CustomPropertySet, LogicalConvertsFiniteScalars) {
    Object obj(kBasic);
    obj.set("Lg", 2);
    EXPECT_TRUE(qxIsLogicalScalarTrue(obj.stored("Lg").get()));
    // Written 0.0 because a plain 0 is also a null pointer constant and could match the form of
    // set that takes an array.
    obj.set("Lg", 0.0);
    matrix::unique_array v = obj.stored("Lg");
    // Checked first because the next line alone would also pass for a value that is not logical.
    EXPECT_TRUE(qxIsLogicalScalar(v.get()));
    EXPECT_FALSE(qxIsLogicalScalarTrue(v.get()));
}

TEST_F(CustomPropertySet, LogicalRefusesNonFiniteAndText) {
    Object obj(kBasic);
    // Starting from true makes a wrongly stored value visible; with the default false, a value
    // converted to false would go unnoticed.
    obj.set("Lg", 1);
    std::vector<matrix::unique_array> bad;
    bad.emplace_back(qxCreateDoubleScalar(std::numeric_limits<double>::quiet_NaN()));
    bad.emplace_back(qxCreateDoubleScalar(std::numeric_limits<double>::infinity()));
    bad.emplace_back(qxCreateString("ab"));
    for (const matrix::unique_array& value : bad) {
        const resource_core::BaseMsgID msg = raisedMessage([&] { obj.set("Lg", value.get()); });
        EXPECT_EQ(msg.id(), "QUARN:system:logicalMustBeLogicalScalar");
        EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str("Lg")}));
        EXPECT_TRUE(qxIsLogicalScalarTrue(obj.stored("Lg").get()));
    }
}

TEST_F(CustomPropertySet, PositiveIntegerAcceptsOnlyIntegersFromOne) {
    Object obj(kBasic);
    obj.set("PI", 3);
    EXPECT_EQ(obj.storedScalar("PI"), 3.0);
    // The first value lies below one, the second is not whole, and 2147483648 is 2 to the power
    // 31, one more than the largest 32-bit signed integer. The 3 set before must survive each of
    // them.
    for (double bad : {0.0, 2.5, 2147483648.0}) {
        const resource_core::BaseMsgID msg = raisedMessage([&] { obj.set("PI", bad); });
        EXPECT_EQ(msg.id(), "QUARN:system:positiveIntMustBePosIntValuedScalar") << bad;
        EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str("PI")}));
        EXPECT_EQ(obj.storedScalar("PI"), 3.0);
    }
}

// ---- generated code ----

TEST_F(CustomPropertySet, LockedCompiledObjectForwardsTunableSetsToTheGeneratedCode) {
    Object obj(kBasic);
    std::vector<std::string> seen;
    // Registers a recorder under the name that the set calls for an object with generated code. It
    // expects three inputs, the handle, the property's name and the value, and records them as
    // text so that one comparison covers content and order.
    host::registerFunction("quarn.system.SysQex.SM_set",
                           [&seen](int, qxArray**, int nIn, qxArray* const* in) {
                               ASSERT_EQ(nIn, 3);
                               seen.push_back(std::to_string(qxGetScalar(in[0])));
                               seen.push_back(qxArrayToUTF8(in[1]));
                               seen.push_back(std::to_string(qxGetScalar(in[2])));
                           });
    obj.sysObj().generatedCodeHandle = qxCreateDoubleScalar(42); // owned by the SysObj
    obj.sysObj().setLocked(true);
    obj.set("Tun", 5);
    // The recorder refers to the local vector, so it has to be unregistered before the test
    // returns.
    host::unregisterFunction("quarn.system.SysQex.SM_set");
    EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(42.0), "Tun", std::to_string(5.0)}));
    // The value is forwarded and also stored in the property, but tunablesChanged stays 0, as the
    // generated code has already been told.
    EXPECT_EQ(obj.storedScalar("Tun"), 5.0);
    EXPECT_EQ(obj.sysObj().tunablesChanged, 0);
}

TEST_F(CustomPropertySet, GeneratedCodeReceivesAScalarTypedValueAsAnArray) {
    Object obj(kScalarTyped);
    std::vector<double> seen;
    host::registerFunction("quarn.system.SysQex.SM_set",
                           [&seen](int, qxArray**, int nIn, qxArray* const* in) {
                               ASSERT_EQ(nIn, 3);
                               // The property's scalar type means the set starts from a raw
                               // scalar, which has to be wrapped in an array before the call. The
                               // pointer is asserted before its class and value are read.
                               ASSERT_NE(in[2], nullptr);
                               ASSERT_EQ(qxGetClassID(in[2]), qxDOUBLE_CLASS);
                               seen.push_back(qxGetScalar(in[2]));
                           });
    obj.sysObj().generatedCodeHandle = qxCreateDoubleScalar(42);
    obj.sysObj().setLocked(true);
    obj.set("D", 6);
    host::unregisterFunction("quarn.system.SysQex.SM_set");
    EXPECT_EQ(seen, (std::vector<double>{6.0}));
    qcos::COSInterface* member = obj.self()->findProperty("D");
    // Read back as a raw scalar, which shows that wrapping the value for the call did not change
    // the form in which it is stored.
    EXPECT_EQ(qcos::COSCustomMetaClass::getPropertyValue(obj.self(), member).scalarDouble(), 6.0);
}

// ---- inactive properties ----

TEST_F(CustomPropertySet, SetThroughSetWarnsForAnInactivePropertyAndStoresWithOrdinaryOrigin) {
    Object obj(kInactive);
    {
        // Origin 2 marks a call of set(). It is what causes the warning here, because the same
        // setOwn with the ordinary origin does not warn, as the next test shows.
        const soqcos::detail::SaveAndRestore origin(obj.sysObj().propertySetOrigin, 2);
        obj.setOwn("Tun", 5);
        // Checked while the guard is still alive: the set itself must put the origin back to 2
        // after storing. After this scope the guard would have restored the field anyway and
        // hidden a mistake.
        EXPECT_EQ(obj.sysObj().propertySetOrigin, 2);
    }
    EXPECT_EQ(obj.storedScalar("Tun"), 5.0);
    EXPECT_TRUE(propertyset_test::onlyWarning("QUARN:system:nonRelevantProperty", {str("Tun")}));
}

TEST_F(CustomPropertySet, OrdinarySetWarnsOnlyForExternalClients) {
    Object obj(kInactive);
    obj.set("Tun", 5); // a user's assignment
    EXPECT_EQ(host::warnings().recorded().size(), 1u);
    // Cleared so that the next check sees only what setOwn causes.
    host::warnings().clear();
    obj.setOwn("Tun", 6); // the class's own code is not an external client
    EXPECT_TRUE(host::warnings().recorded().empty());
    obj.set("NT", 0.0); // active
    EXPECT_TRUE(host::warnings().recorded().empty());
    EXPECT_EQ(obj.storedScalar("Tun"), 6.0);
}

TEST_F(CustomPropertySet, EveryPropertyIsActiveByDefault) {
    Object obj(kBasic);
    // With this origin an inactive property would warn, so the empty list shows that a class
    // without isInactiveProperty counts its properties as active.
    const soqcos::detail::SaveAndRestore origin(obj.sysObj().propertySetOrigin, 2);
    obj.set("Tun", 5);
    EXPECT_TRUE(host::warnings().recorded().empty());
}

} // namespace
