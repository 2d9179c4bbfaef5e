// Tests of the data-type ids: built-in types, enumeration ids allocated before registration,
// and the registered names with their records.
#include <sysobj/DataTypeManager.hpp>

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

using sysobj::DataTypeManager;
using testing_support::raisedMessage;
using testing_support::str;

// Checks the ids that DataTypeManager gives to built-in types, registered names and enumeration
// classes, going from name to id, id to name and array to id. The manager is used through static
// calls and the tests remove nothing they register, so names have to stay distinct between tests.
// An enumeration can get its id from a member array or from a registration, whichever comes first,
// and both orders are tested.
TEST(DataTypeIds, BuiltInNamesHaveFixedIdsThatArraysOfTheirClassReport) {
    struct Case {
        const char* name;
        qxClassID cls;
    };
    // Names and classes match except for boolean, which is the type name of the logical class.
    const Case cases[] = {
        {"double", qxDOUBLE_CLASS}, {"single", qxSINGLE_CLASS}, {"int8", qxINT8_CLASS},
        {"uint8", qxUINT8_CLASS},   {"int16", qxINT16_CLASS},   {"uint16", qxUINT16_CLASS},
        {"int32", qxINT32_CLASS},   {"uint32", qxUINT32_CLASS}, {"boolean", qxLOGICAL_CLASS},
        {"int64", qxINT64_CLASS},   {"uint64", qxUINT64_CLASS},
    };
    std::vector<int> seen;
    for (const Case& c : cases) {
        const int id = DataTypeManager::getDTypeIdFromName(c.name);
        EXPECT_TRUE(DataTypeManager::isBuiltInDataType(id)) << c.name;
        EXPECT_EQ(DataTypeManager::getDataTypeNameStr(id), c.name);
        // Logical arrays have a creator of their own. The 2-by-3 shape and the complex array below
        // show that neither size nor complexity changes the id.
        matrix::unique_array real(c.cls == qxLOGICAL_CLASS
                                      ? qxCreateLogicalScalar(true)
                                      : qxCreateNumericMatrix(2, 3, c.cls, qxREAL));
        EXPECT_EQ(DataTypeManager::getDTypeIdFromQxArray(real.get()), id) << c.name;
        if (c.cls != qxLOGICAL_CLASS) {
            matrix::unique_array complex(qxCreateNumericMatrix(1, 1, c.cls, qxCOMPLEX));
            EXPECT_EQ(DataTypeManager::getDTypeIdFromQxArray(complex.get()), id) << c.name;
        }
        // Comparing with all earlier ids makes every pair in the table distinct.
        for (int other : seen) {
            EXPECT_NE(other, id) << c.name;
        }
        seen.push_back(id);
    }
    // Double is the one type whose number is fixed here; the others are checked only for being
    // built in, distinct and consistent.
    EXPECT_EQ(DataTypeManager::getDTypeIdFromName("double"), 0);
}

TEST(DataTypeIds, OtherValuesAndNamesAreUnknown) {
    EXPECT_EQ(DataTypeManager::kUnknown, -10);
    // The text names a type, but the id comes from the class of the array, so this char array and
    // the string array below remain unknown.
    matrix::unique_array text(qxCreateString("double"));
    matrix::unique_array cell(qxCreateCellMatrix(1, 1));
    matrix::unique_array strings(qxCreateStringScalar(u"double"));
    const qxArray* const arrays[] = {nullptr, text.get(), cell.get(), strings.get()};
    for (const qxArray* a : arrays) {
        EXPECT_EQ(DataTypeManager::getDTypeIdFromQxArray(a), DataTypeManager::kUnknown);
    }
    // Lookup is exact: logical is a class name and not a type name, and Double differs in case.
    // Asking for a name that was never registered does not register it.
    for (const char* name : {"", "logical", "Double", "fixdt(1,16)", "datatypetest.NeverSeen"}) {
        EXPECT_EQ(DataTypeManager::getDTypeIdFromName(name), DataTypeManager::kUnknown) << name;
    }
    // Ids without a name give an empty string and raise nothing.
    for (int id : {DataTypeManager::kUnknown, -1, 1000000}) {
        EXPECT_FALSE(DataTypeManager::isBuiltInDataType(id)) << id;
        EXPECT_EQ(DataTypeManager::getDataTypeNameStr(id), "") << id;
    }
}

TEST(DataTypeIds, BuiltInAndEmptyNamesCannotBeRegistered) {
    for (const char* name : {"", "double", "boolean", "uint64"}) {
        // Set anew for each name, so that the check at the end shows that this call wrote nothing.
        DVTypeSys::DataType* record = nullptr;
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { DataTypeManager::registerDataType(record, name, 3); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidDataTypeName") << name;
        // The refused name is the one argument, also when it is empty.
        EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str(name)}));
        EXPECT_EQ(record, nullptr) << "left as it was";
    }
}

TEST(DataTypeIds, ARegisteredNameGetsANewIdAndKeepsOneStableRecord) {
    DVTypeSys::DataType* first = nullptr;
    // The record comes back through the first parameter and the id as the result. The pointer is
    // kept to see whether it stays valid.
    const int id = DataTypeManager::registerDataType(first, "datatypetest.Alias", 2);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(DataTypeManager::isBuiltInDataType(id));
    EXPECT_NE(id, DataTypeManager::kUnknown);
    EXPECT_EQ(first->name, "datatypetest.Alias");
    EXPECT_EQ(first->id, id);
    EXPECT_EQ(first->source, 2);
    EXPECT_EQ(DataTypeManager::getDTypeIdFromName("datatypetest.Alias"), id);
    EXPECT_EQ(DataTypeManager::getDataTypeNameStr(id), "datatypetest.Alias");

    // Many later registrations do not move the record.
    std::vector<int> ids;
    // 200 more entries would make a container that stores records by value in one growing block
    // reallocate and leave the first pointer dangling.
    for (int i = 0; i < 200; ++i) {
        DVTypeSys::DataType* other = nullptr;
        ids.push_back(
            DataTypeManager::registerDataType(other, "datatypetest.Filler" + std::to_string(i), 1));
        EXPECT_NE(ids.back(), id);
    }
    // Read through the pointer obtained before the other registrations.
    EXPECT_EQ(first->name, "datatypetest.Alias");
    EXPECT_EQ(first->id, id);

    DVTypeSys::DataType* again = nullptr;
    // Registering a known name again is no error: it gives the old id and record, and the new
    // source, 5, is ignored.
    EXPECT_EQ(DataTypeManager::registerDataType(again, "datatypetest.Alias", 5), id);
    EXPECT_EQ(again, first) << "the same name gives the same record";
    EXPECT_EQ(again->source, 2) << "its first source stays";
}

// Unlike the array fixtures this one has no live-array check, so the test that needs one counts by
// itself.
class DataTypeIdsOfEnumerations : public ::testing::Test {
protected:
    // Runs once for the suite, so each enumeration class is defined a single time. The host is
    // initialized before the first definition.
    static void SetUpTestSuite() {
        host::initialize();
        using host::authoring::ClassDef;
        ClassDef("datatypetest.Color").enumMember("Red", 1).enumMember("Green", 2).define();
        ClassDef("datatypetest.Level").enumMember("Low", 0).enumMember("High", 1).define();
        // Its id is not asked for through a member before it is registered, which the last test
        // depends on.
        ClassDef("datatypetest.Unasked").enumMember("Only", 0).define();
    }
};

TEST_F(DataTypeIdsOfEnumerations, AnEnumerationKeepsTheIdItsMembersGaveWhenItIsRegistered) {
    // Taken before the members are fetched. The inner scope frees them before the count is
    // compared.
    const std::int64_t live = qxLiveArrayCount();
    {
        matrix::unique_array red(omGetEnumerationMember("datatypetest.Color", "Red"));
        matrix::unique_array green(omGetEnumerationMember("datatypetest.Color", "Green"));
        matrix::unique_array low(omGetEnumerationMember("datatypetest.Level", "Low"));
        // Asking for the id of a member is what allocates one for its class; no registration has
        // taken place yet.
        const int color = DataTypeManager::getDTypeIdFromQxArray(red.get());
        EXPECT_FALSE(DataTypeManager::isBuiltInDataType(color));
        EXPECT_NE(color, DataTypeManager::kUnknown);
        // A different member gives the same id, so the id belongs to the class and not to the
        // value.
        EXPECT_EQ(DataTypeManager::getDTypeIdFromQxArray(green.get()), color) << "one id a class";
        EXPECT_EQ(DataTypeManager::getDTypeIdFromQxArray(red.get()), color)
            << "the same ever after";
        const int level = DataTypeManager::getDTypeIdFromQxArray(low.get());
        EXPECT_NE(level, color);

        // Allocated, not yet registered: the id has no name yet.
        EXPECT_EQ(DataTypeManager::getDTypeIdFromName("datatypetest.Color"),
                  DataTypeManager::kUnknown);
        EXPECT_EQ(DataTypeManager::getDataTypeNameStr(color), "");

        DVTypeSys::DataType* record = nullptr;
        // Registration must take over the id already handed out. A fresh one would leave earlier
        // callers holding a number without a name.
        EXPECT_EQ(DataTypeManager::registerDataType(record, "datatypetest.Color", 3), color);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->id, color);
        EXPECT_EQ(record->source, 3);
        EXPECT_EQ(DataTypeManager::getDTypeIdFromName("datatypetest.Color"), color);
        EXPECT_EQ(DataTypeManager::getDataTypeNameStr(color), "datatypetest.Color");
        // Member arrays fetched before the registration still report the same id.
        EXPECT_EQ(DataTypeManager::getDTypeIdFromQxArray(green.get()), color);
    }
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST_F(DataTypeIdsOfEnumerations, AnEnumerationRegisteredFirstGivesItsMembersTheRegisteredId) {
    DVTypeSys::DataType* record = nullptr;
    // The reverse order: the name gets its id here, and the member fetched afterwards must find it
    // instead of allocating a second one.
    const int id = DataTypeManager::registerDataType(record, "datatypetest.Unasked", 3);
    matrix::unique_array only(omGetEnumerationMember("datatypetest.Unasked", "Only"));
    EXPECT_EQ(DataTypeManager::getDTypeIdFromQxArray(only.get()), id);
}

} // namespace
