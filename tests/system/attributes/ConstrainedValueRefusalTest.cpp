// A constrained property takes only text that names a member of its set: a value that is not
// text is refused by the set's findMatch, and the property keeps its value.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "MessageAssertions.hpp"
#include "StringSetTestSupport.hpp"

namespace {

using namespace propertyset_test::names;
using stringset_test::makeSet;

// Defines a class whose Mode property is paired with a ModeSet of Fast and Slow, then assigns to
// Mode through Object::set and looks at the raised message and the stored value. The refused
// values are other types and char arrays that are not one row; the text cases are a member in
// another letter case and a word outside the set. Every refused row gets a fresh object, so Mode
// starts from its default Fast.
constexpr const char* kModes = "t.constrainedvalue.Modes";

class ConstrainedValueRefusal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kModes)
            .inherits("quarn.System")
            .property(Prop("Mode").defaultValue(qxCreateString("Fast")))
            .property(Prop("ModeSet").defaultValue(
                makeSet("quarn.system.internal.ConstrainedSet", {"Fast", "Slow"})))
            .define();
    }
};

// The content is a valid member, so a refusal can only come from the cell around it.
qxArray* cellOfFast() {
    qxArray* cell = qxCreateCellMatrix(1, 1);
    qxSetCell(cell, 0, qxCreateString("Fast"));
    return cell;
}

TEST_F(ConstrainedValueRefusal, ValuesThatAreNotTextAreRefusedAndNothingIsStored) {
    struct Row {
        const char* label;
        // Makes a new array per call; the loop gives it to a unique_array, which destroys it.
        qxArray* (*make)();
    };
    const Row rows[] = {
        {"a number", [] { return qxCreateDoubleScalar(5); }},
        {"a cell holding a member", cellOfFast},
        {"a 2-by-2 char array",
         [] {
             return qxCreateCharArray({2, 2});
         }},
        {"a char column",
         [] {
             return qxCreateCharArray({2, 1});
         }},
        {"a logical", [] { return qxCreateLogicalScalar(true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Object obj(kModes);
        matrix::unique_array value(row.make());
        // Counted while value is already alive, so the equality at the end of the round holds only
        // if the refused set leaves no copy behind.
        const std::int64_t live = qxLiveArrayCount();
        const resource_core::BaseMsgID msg = raisedMessage([&] { obj.set("Mode", value.get()); });
        EXPECT_EQ(msg.id(), "quarnhost:cos:invalidValueForType");
        EXPECT_EQ(msg.arguments,
                  (std::vector<resource_core::MessageArgument>{std::u16string(u"Mode")}));
        EXPECT_EQ(qxArrayToUTF8(obj.stored("Mode").get()), "Fast") << "the value is kept";
        EXPECT_EQ(qxLiveArrayCount(), live);
    }
}

TEST_F(ConstrainedValueRefusal, TextNamingAMemberIsStillStoredAsTheSetWritesIt) {
    Object obj(kModes);
    matrix::unique_array slow(qxCreateStringScalar(u"SLOW"));
    obj.set("Mode", slow.get());
    EXPECT_EQ(qxArrayToUTF8(obj.stored("Mode").get()), "Slow");
    matrix::unique_array none(qxCreateString("Medium"));
    // Text outside the set raises the same identifier as a value of the wrong type.
    EXPECT_EQ(raisedMessage([&] { obj.set("Mode", none.get()); }).id(),
              "quarnhost:cos:invalidValueForType");
}

} // namespace
