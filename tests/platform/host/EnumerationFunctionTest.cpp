// The host function "enumeration" and the framework's numeric-type classes.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/DataTypeManager.hpp>

#include "MessageAssertions.hpp"

namespace {

using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;

// The suite defines an enumeration and a plain handle class and calls the host function
// "enumeration" on them by class name. The members are declared with the values 5, 1 and 0, so
// neither ascending values nor alphabetical names would give the declared order. Tests compare
// object pointers to show that members are shared, and live-array counts to show that nothing is
// left over.
class EnumerationFunction : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        using host::authoring::ClassDef;
        ClassDef("enumfntest.Speed")
            .enumMember("Slow", 5)
            .enumMember("Fast", 1)
            .enumMember("Stopped", 0)
            .define();
        ClassDef("enumfntest.Plain").inherits("handle").define();
    }

    // enumeration(className) with one output, owned by the caller.
    static matrix::unique_array call(const qxArray* className) {
        // The input table takes non-const pointers, so the cast is needed to pass a const array.
        qxArray* in[] = {const_cast<qxArray*>(className)};
        qxArray* out[] = {nullptr};
        // If the function raises, the exception leaves from here and no owner is made for the
        // output.
        host::callFunction("enumeration", 1, out, 1, in);
        return matrix::unique_array(out[0]);
    }
};

TEST_F(EnumerationFunction, GivesTheMembersInDeclarationOrderAsTheOneObjectOfEachMember) {
    // The inner block ends the life of every array owned in it before the second reading, so the
    // two counts can be compared.
    const std::int64_t live = qxLiveArrayCount();
    {
        matrix::unique_array name(qxCreateString("enumfntest.Speed"));
        const matrix::unique_array members = call(name.get());
        ASSERT_NE(members, nullptr);
        EXPECT_TRUE(qxIsObject(members.get()));
        EXPECT_EQ(qxGetClassName(members.get()), "enumfntest.Speed");
        EXPECT_EQ(qxGetDimensions(members.get()), (std::vector<std::size_t>{1, 3}));
        const char* const order[] = {"Slow", "Fast", "Stopped"};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_STREQ(omGetEnumerationMemberName(members.get(), i), order[i]) << i;
            const matrix::unique_array single(omGetEnumerationMember("enumfntest.Speed", order[i]));
            // The pointers of the elements are compared, not the arrays: both routes must lead to
            // the one object of the member.
            EXPECT_EQ(qxGetObjectElement(members.get(), i), qxGetObjectElement(single.get(), 0))
                << "the same object as the member look-up gives";
        }
        EXPECT_TRUE(sysobj::DataTypeManager::isDTypeIdFromQxArrayEnum(members.get()));

        // A string scalar names the class too, and a second call gives the same objects.
        matrix::unique_array text(qxCreateStringScalar(u"enumfntest.Speed"));
        const matrix::unique_array again = call(text.get());
        // Element 2 is "Stopped", the last of the three declared members.
        EXPECT_EQ(qxGetObjectElement(again.get(), 2), qxGetObjectElement(members.get(), 2));
    }
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST_F(EnumerationFunction, AClassWithoutMembersGivesAnEmptyObjectArray) {
    // "handle" is not defined by this suite, so the rule is tried on an authored class and on one
    // the host brings along. The result must be an object array with no elements, not null.
    for (const char* className : {"enumfntest.Plain", "handle"}) {
        matrix::unique_array name(qxCreateString(className));
        const matrix::unique_array members = call(name.get());
        ASSERT_NE(members, nullptr) << className;
        EXPECT_TRUE(qxIsObject(members.get())) << className;
        EXPECT_EQ(qxGetNumberOfElements(members.get()), 0u) << className;
    }
}

TEST_F(EnumerationFunction, UnknownClassesAndWrongArgumentsRaiseTheHostErrors) {
    const std::int64_t live = qxLiveArrayCount();
    {
        matrix::unique_array unknown(qxCreateString("enumfntest.NoSuchClass"));
        const resource_core::BaseMsgID undefined = raisedMessage([&] { call(unknown.get()); });
        EXPECT_EQ(undefined.id(), "quarnhost:cos:undefinedClass");
        EXPECT_EQ(undefined.arguments,
                  (std::vector<resource_core::MessageArgument>{str("enumfntest.NoSuchClass")}));

        matrix::unique_array name(qxCreateString("enumfntest.Speed"));
        matrix::unique_array number(qxCreateDoubleScalar(1));
        // Three rows by one column: the class is char, but the shape is not the row that a name
        // needs, so it is refused just as a number is.
        matrix::unique_array column(qxCreateCharArray({3, 1}));
        // One refused call and the message it must raise. The pointers in the input list are
        // borrowed from the owners above, which have to outlive the table.
        struct Case {
            const char* what;
            int nOut;
            std::vector<qxArray*> in;
            const char* id;
            std::vector<resource_core::MessageArgument> arguments;
        };
        // The function has one input and one output, so the number in each message is 1, whether
        // it belongs to a count or to an argument.
        const Case cases[] = {
            {"no input", 1, {}, "quarnhost:cos:notEnoughInputs", {str("enumeration"), num(1)}},
            {"two inputs",
             1,
             {name.get(), name.get()},
             "quarnhost:cos:tooManyInputs",
             {str("enumeration"), num(1)}},
            {"two outputs",
             2,
             {name.get()},
             "quarnhost:cos:tooManyOutputs",
             {str("enumeration"), num(1)}},
            {"a number",
             1,
             {number.get()},
             "quarnhost:cos:invalidArgumentType",
             {str("enumeration"), num(1), str("char")}},
            {"a char column",
             1,
             {column.get()},
             "quarnhost:cos:invalidArgumentType",
             {str("enumeration"), num(1), str("char")}},
            {"null",
             1,
             {nullptr},
             "quarnhost:cos:invalidArgumentType",
             {str("enumeration"), num(1), str("char")}},
        };
        for (const Case& c : cases) {
            // Two slots, because one case asks for two outputs; a new table for each case keeps an
            // earlier result from hiding a later one.
            std::vector<qxArray*> out(2, nullptr);
            const resource_core::BaseMsgID msg = raisedMessage([&] {
                host::callFunction("enumeration", c.nOut, out.data(), static_cast<int>(c.in.size()),
                                   c.in.data());
            });
            EXPECT_EQ(msg.id(), c.id) << c.what;
            EXPECT_EQ(msg.arguments, c.arguments) << c.what;
            EXPECT_EQ(out[0], nullptr) << c.what;
        }
    }
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST(FrameworkNumericTypes, NumericTypeAndFiAreHandleClasses) {
    host::initialize();
    for (const char* className : {"embedded.numerictype", "embedded.fi"}) {
        const qcos::COSClass* cls = qcos::COSClass::getClassInterface(className);
        ASSERT_NE(cls, nullptr) << className;
        // The relation to handle is asked of the class, and the name is checked again below on a
        // constructed object.
        EXPECT_TRUE(cls->isA(qcos::COSNameID("handle"))) << className;
        matrix::unique_array object(host::construct(className));
        ASSERT_NE(object, nullptr) << className;
        EXPECT_TRUE(qxIsA(object.get(), className));
        // Both classes go through the same check, and only "embedded.fi" may answer true.
        EXPECT_EQ(sysobj::isFi(object.get()), std::string(className) == "embedded.fi") << className;
    }
}

} // namespace
