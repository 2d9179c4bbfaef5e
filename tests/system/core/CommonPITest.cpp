// The logical property info whose value lives in the object's SysObj: a scalar-typed value is
// taken as it comes, an array-typed one is converted by the data type first; the plain set
// goes to the plain setter.
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/om.hpp>
#include <soqcos/Instance.hpp>

#include "core/CommonPI.hpp"

namespace {

// What the setters of the property under test were handed, by the setter that got it.
struct SetterCalls {
    int converting = 0;
    int plain = 0;
    bool lastValue = false;
};
// The setters are handed over as plain functions and can capture nothing, so they record into this
// one function-local static. It outlives each test, which is why SetUp has to clear it.
SetterCalls& calls() {
    static SetterCalls c;
    return c;
}

bool readNothing(sysobj::SysObj*) { return false; }
void convertingSetter(sysobj::SysObj* sysObj, bool value) {
    // In a void function a failed ASSERT returns at once, so a null SysObj also shows up as a call
    // missing from the count.
    ASSERT_NE(sysObj, nullptr);
    ++calls().converting;
    calls().lastValue = value;
}
void plainSetter(sysobj::SysObj* sysObj, bool value) {
    ASSERT_NE(sysObj, nullptr);
    ++calls().plain;
    calls().lastValue = value;
}

// The type name and the default value must be chosen together: the tests pair "logical" with an
// array value and "logical scalar" with a fromBool value.
std::unique_ptr<soqcos::CommonPI<bool>> makeProperty(const char* dataTypeName,
                                                     qcos::COSValue defaultValue) {
    return std::make_unique<soqcos::CommonPI<bool>>(
        qcos::COSNameID("t.commonpi.Owner"), "Flag", dataTypeName, defaultValue,
        qcos::kAccessProtected, qcos::kAccessProtected, 0u, "a flag of the SysObj", std::uint8_t{1},
        &readNothing, &convertingSetter, &plainSetter);
}

class CommonPI : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::authoring::ClassDef("t.commonpi.Object").inherits("quarn.System").define();
    }
    void SetUp() override {
        calls() = SetterCalls{};
        array_.reset(host::construct("t.commonpi.Object"));
        // object_ is taken out of array_ and owns nothing, so array_ must stay alive for as long
        // as object_ is used.
        object_ = omGetLiveArrayElement(array_.get(), 0);
        ASSERT_NE(soqcos::getInstance(object_), nullptr);
    }
    matrix::unique_array array_;
    qcos::COSInterface* object_ = nullptr;
};

TEST_F(CommonPI, ArrayTypedValueIsConvertedBeforeTheConvertingSetterGetsIt) {
    const auto property = makeProperty("logical", qcos::COSValue(qxCreateLogicalScalar(false)));
    ASSERT_NE(property->getDataType(), nullptr);
    ASSERT_FALSE(property->getDataType()->isScalarValued());
    // Counted after the property and its default value exist, so that only arrays made by the sets
    // in the loop can change the number.
    const std::int64_t live = qxLiveArrayCount();
    // The recorded value starts as false, so the first round proves little by itself. The changes
    // to true and back to false show that each set delivers its own value.
    for (bool value : {false, true, false}) {
        const matrix::unique_array given(qxCreateLogicalScalar(value));
        property->setValueWithConversion(object_, qcos::COSValue(given.get()));
        EXPECT_EQ(calls().lastValue, value);
    }
    EXPECT_EQ(calls().converting, 3);
    EXPECT_EQ(calls().plain, 0);
    EXPECT_EQ(qxLiveArrayCount(), live) << "the converted values are released";
}

TEST_F(CommonPI, ScalarTypedValueGoesToTheConvertingSetterAsItComes) {
    const auto property = makeProperty("logical scalar", qcos::COSValue::fromBool(false));
    // True goes first because the record starts as false: a setter that was never reached would
    // fail the check that follows.
    property->setValueWithConversion(object_, qcos::COSValue::fromBool(true));
    EXPECT_TRUE(calls().lastValue);
    property->setValueWithConversion(object_, qcos::COSValue::fromBool(false));
    EXPECT_FALSE(calls().lastValue);
    EXPECT_EQ(calls().converting, 2);
    EXPECT_EQ(calls().plain, 0);
}

TEST_F(CommonPI, PlainSetGoesToThePlainSetterOnly) {
    const auto property = makeProperty("logical scalar", qcos::COSValue::fromBool(false));
    property->setValue(object_, qcos::COSValue::fromBool(true));
    // The count is checked after each set, so one call reaching the setter twice cannot hide
    // behind a later one that never arrives.
    EXPECT_EQ(calls().plain, 1);
    EXPECT_TRUE(calls().lastValue);
    property->setValue(object_, qcos::COSValue::fromBool(false));
    EXPECT_EQ(calls().plain, 2);
    EXPECT_FALSE(calls().lastValue);
    EXPECT_EQ(calls().converting, 0);
}

} // namespace
