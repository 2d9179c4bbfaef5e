// "getDravonFunctionNames": the author's list of function names is handed over unchanged when it
// passes the checks, and each refusal names its reason.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

#include "AuthoringTestNames.hpp"
#include "MessageAssertions.hpp"
#include "core/Instance.hpp"

namespace {

using namespace testing_support::authoring_names;
using Args = std::vector<resource_core::MessageArgument>;

constexpr const char* kOffering = "t.functionnames.Offering";
constexpr const char* kDefaults = "t.functionnames.Defaults";
// Used both to define the author's method and as the text expected in the messages, so the two
// cannot drift apart.
constexpr const char* kMethod = "getDravonFunctionNamesImpl";

// The answer the author's method gives next (a new array each call), and what it saw.
std::function<qxArray*()>& answer() {
    // The class is defined once per process while the answer differs from test to test, so the
    // method body looks it up here at the time of the call.
    static std::function<qxArray*()> f;
    return f;
}
// Copies of the SysObj flags as they stood while the author's method ran. They have to be recorded
// there, because they are lowered again by the time the query returns.
struct Seen {
    std::uint8_t implCall = 0;
    std::uint8_t queryCall = 0;
    std::uint8_t tunableWrite = 0;
};
Seen& seen() {
    static Seen s;
    return s;
}

void defineClasses() {
    // SetUp runs before every test, but the classes need defining only once per process; later
    // calls return here.
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    ClassDef(kOffering)
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .method(
            Method(kMethod).in("obj").out("names").access(qcos::kAccessProtected).body([](Call& c) {
                const sysobj::SysObj& s = *soqcos::getImplInstance(c.self())->getSysObj();
                // The values are matched to the fields of `Seen` by position, so the order must
                // follow its declaration.
                seen() = {s.inImplCall, s.inQueryCall, s.tunableWriteGuard};
                // The first pair of parentheses fetches the stored function, the second calls it.
                // With no function set the method answers null, which is the "no answer" case.
                c.setOut(0, answer() ? answer()() : nullptr);
            }))
        .define();
    ClassDef(kDefaults).inherits("quarn.System").define();
}

// Fills the elements by linear index. There may be fewer texts than elements, as in the "a missing
// string" case, but never more than m * n.
qxArray* strings(std::size_t m, std::size_t n, const std::vector<std::u16string>& texts) {
    qxArray* a = qxCreateStringArray(m, n);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        qxSetStringElement(a, i, texts[i]);
    }
    return a;
}

// The cell counterpart of `strings`. Slots beyond the given texts stay unset, which lets the "a
// cell with a number" case fill the second slot itself.
qxArray* cellOf(std::size_t m, std::size_t n, const std::vector<const char*>& texts) {
    qxArray* c = qxCreateCellMatrix(m, n);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        qxSetCell(c, i, qxCreateString(texts[i]));
    }
    return c;
}

class FunctionNames : public ::testing::Test {
protected:
    void SetUp() override {
        defineClasses();
        answer() = nullptr;
        seen() = {};
    }
    // An answer may capture a test's locals by reference, as the last test does; dropping it here
    // keeps the static function from holding on to them.
    void TearDown() override { answer() = nullptr; }

    // getDravonFunctionNames on a new object of `className`; its answer, owned.
    static matrix::unique_array ask(const char* className, bool inBlock = false) {
        const matrix::unique_array object(host::construct(className));
        // The block flag is written straight into the SysObj, so no real block is needed to test
        // how the query behaves inside one.
        soqcos::getImplInstance(omGetArrayElement(object.get(), 0))->getSysObj()->inSystemBlock =
            inBlock ? 1 : 0;
        qxArray* in[1] = {object.get()};
        qxArray* out[1] = {nullptr};
        host::callMethod("getDravonFunctionNames", 1, out, 1, in);
        // The object is destroyed on return while the answer lives on with the caller.
        return matrix::unique_array(out[0]);
    }
};

// `kDefaults` defines no method of its own, so this is the inherited answer: a 0x0 string array,
// which has to pass the same query.
TEST_F(FunctionNames, TheDefaultAnswerPassesAsItIs) {
    const matrix::unique_array names = ask(kDefaults);
    ASSERT_TRUE(qxIsStringArray(names.get()));
    EXPECT_EQ(qxGetDimensions(names.get()), (std::vector<std::size_t>{0, 0}));
}

TEST_F(FunctionNames, ValidListsAreHandedOverUnchanged) {
    struct Case {
        const char* what;
        std::function<qxArray*()> make;
    };
    const std::vector<Case> cases = {
        {"names and a dotted name",
         [] {
             return strings(1, 2, {u"f", u"sub.g"});
         }},
        {"names differing in case",
         [] {
             // "f" and "F" count as two names; the duplicate check must not ignore case.
             return strings(2, 1, {u"f", u"F"});
         }},
        {"a 3x1 cell",
         [] {
             return cellOf(3, 1, {"a", "b.c", "d_1"});
         }},
        {"an empty cell", [] { return qxCreateCellMatrix(0, 0); }},
        {"a 1x0 string array", [] { return qxCreateStringArray(1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer() = c.make;
        // `make` runs once more for the expected value, so the comparison is between two separate
        // arrays and goes by content. A cell must come back as a cell and a 1x0 array as 1x0.
        const matrix::unique_array expected(c.make());
        const matrix::unique_array names = ask(kOffering);
        EXPECT_TRUE(qxIsIdentical(names.get(), expected.get()));
    }
}

TEST_F(FunctionNames, EachRefusalNamesItsReasonAndLeavesNothingBehind) {
    // `key` is the message ID without its "QUARN:system:" prefix. `args` holds the method name
    // and, where one name is at fault, the offending text and the method name again.
    struct Case {
        const char* what;
        std::function<qxArray*()> make;
        const char* key;
        Args args;
    };
    const std::string m = kMethod;
    auto u = [](const char16_t* text) {
        return resource_core::MessageArgument(std::u16string(text));
    };
    // The reported text depends on the check that fails. With more than two parts the whole name
    // is given ("a.b.c", and "a..b", which also splits into three); with one or two parts just the
    // bad part is given, so "a." reports an empty text and "end.g" reports "end".
    const std::vector<Case> cases = {
        {"three parts",
         [] { return strings(1, 1, {u"a.b.c"}); },
         "invalidDravonFunctionName",
         {str(m), u(u"a.b.c"), str(m)}},
        {"an empty middle part",
         [] { return strings(1, 1, {u"a..b"}); },
         "invalidDravonFunctionName",
         {str(m), u(u"a..b"), str(m)}},
        {"an empty second part",
         [] { return strings(1, 1, {u"a."}); },
         "invalidDravonFunctionName",
         {str(m), u(u""), str(m)}},
        {"a part that is no name",
         [] {
             // "f" and the part "p" pass; "2x" is refused because a name cannot start with a
             // digit. It stands in the second element, so the check has to go past the first.
             return strings(1, 2, {u"f", u"p.2x"});
         },
         "invalidDravonFunctionName",
         {str(m), u(u"2x"), str(m)}},
        {"a keyword first part",
         [] { return strings(1, 1, {u"end.g"}); },
         "invalidDravonFunctionNameIsKeyword",
         {str(m), u(u"end"), str(m)}},
        {"a keyword second part",
         [] { return cellOf(1, 1, {"f.while"}); },
         "invalidDravonFunctionNameIsKeyword",
         {str(m), u(u"while"), str(m)}},
        {"a name twice",
         [] {
             return strings(1, 3, {u"f", u"g", u"f"});
         },
         "invalidDravonFunctionNameIsDupicate",
         {str(m), u(u"f"), str(m)}},
        {"a 2x2 cell",
         [] {
             return cellOf(2, 2, {"a", "b", "c", "d"});
         },
         "invalidDravonFunctionNameMoreThanOneNonUnityDims",
         {str(m)}},
        {"a 2x2 string array",
         [] {
             return strings(2, 2, {u"a", u"b", u"c", u"d"});
         },
         "invalidDravonFunctionNameMoreThanOneNonUnityDims",
         {str(m)}},
        {"a char row", [] { return qxCreateString("f"); }, "invalidStringContents", {str(m)}},
        {"a number", [] { return qxCreateDoubleScalar(1); }, "invalidStringContents", {str(m)}},
        {"a struct",
         [] { return qxCreateStructMatrix(1, 1, {"f"}); },
         "invalidStringContents",
         {str(m)}},
        {"no answer", [] { return nullptr; }, "invalidStringContents", {str(m)}},
        {"a cell with an empty char",
         [] {
             // An empty text inside a list is refused as bad contents, although a list without any
             // elements is accepted.
             return cellOf(1, 2, {"f", ""});
         },
         "invalidStringContents",
         {str(m)}},
        {"a cell with a number",
         [] {
             qxArray* c = cellOf(1, 2, {"f"});
             qxSetCell(c, 1, qxCreateDoubleScalar(1));
             return c;
         },
         "invalidStringContents",
         {str(m)}},
        {"a missing string",
         [] {
             qxArray* a = strings(1, 2, {u"f"});
             qxSetStringMissing(a, 1);
             return a;
         },
         "invalidStringContents",
         {str(m)}},
        {"an empty string",
         [] {
             // An empty element is refused for its contents before it is looked at as a name;
             // compare "a.", whose empty part is refused as a function name.
             return strings(1, 2, {u"f", u""});
         },
         "invalidStringContents",
         {str(m)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer() = c.make;
        const matrix::unique_array object(host::construct(kOffering));
        // The object is made before the count and outlives the check, so the one array that could
        // be left over is the refused answer.
        const std::int64_t live = qxLiveArrayCount();
        const resource_core::BaseMsgID msg = raisedMessage([&] {
            qxArray* in[1] = {object.get()};
            qxArray* out[1] = {nullptr};
            host::callMethod("getDravonFunctionNames", 1, out, 1, in);
            qxDestroyArray(out[0]);
        });
        EXPECT_EQ(qxLiveArrayCount(), live) << "the refused answer is destroyed";
        EXPECT_EQ(msg.id(), std::string("QUARN:system:") + c.key);
        EXPECT_EQ(msg.arguments, c.args);
    }
}

TEST_F(FunctionNames, TheAuthorsMethodRunsWithTheQueryFlagsInsideTheBlock) {
    answer() = [] { return qxCreateStringArray(0, 0); };
    ask(kOffering, true);
    // Inside a block all three flags are up while the author's method runs.
    EXPECT_EQ(seen().implCall, 1);
    EXPECT_EQ(seen().queryCall, 1);
    EXPECT_EQ(seen().tunableWrite, 1);
    // A flag raised already stays raised after the call.
    {
        const matrix::unique_array object(host::construct(kOffering));
        sysobj::SysObj& s =
            *soqcos::getImplInstance(omGetArrayElement(object.get(), 0))->getSysObj();
        s.inSystemBlock = 1;
        // Raised before the call on purpose. The query must restore the earlier value rather than
        // clear the flag: this one ends at 1, while the write guard, which started at 0, ends at
        // 0.
        s.inQueryCall = 1;
        qxArray* in[1] = {object.get()};
        qxArray* out[1] = {nullptr};
        host::callMethod("getDravonFunctionNames", 1, out, 1, in);
        qxDestroyArray(out[0]);
        EXPECT_EQ(s.inQueryCall, 1);
        EXPECT_EQ(s.tunableWriteGuard, 0);
    }
    ask(kOffering, false);
    // Outside a block just the Impl flag is raised. The two zeros below also show that the method
    // ran again, since the first call had left ones there.
    EXPECT_EQ(seen().implCall, 1);
    EXPECT_EQ(seen().queryCall, 0);
    EXPECT_EQ(seen().tunableWrite, 0);
}

TEST_F(FunctionNames, APropertySetInsideTheBlockMeetsTheQueryFlag) {
    answer() = nullptr;
    // The object comes before the answer, whose lambda refers to it and sets a property on the
    // very object that is being queried.
    const matrix::unique_array object(host::construct(kOffering));
    sysobj::SysObj& s = *soqcos::getImplInstance(omGetArrayElement(object.get(), 0))->getSysObj();
    s.inSystemBlock = 1;
    std::string refusal;
    answer() = [&object, &refusal] {
        const matrix::unique_array gain(qxCreateDoubleScalar(2));
        // The error is caught inside the author's method, so the query itself goes on, gets a
        // valid empty list and returns normally.
        refusal = raisedMessage([&] {
                      omGetArrayElement(object.get(), 0)->setPropertyArray("Gain", gain.get());
                  }).id();
        return qxCreateStringArray(0, 0);
    };
    qxArray* in[1] = {object.get()};
    qxArray* out[1] = {nullptr};
    host::callMethod("getDravonFunctionNames", 1, out, 1, in);
    qxDestroyArray(out[0]);
    EXPECT_EQ(refusal, "QUARN:system:invalidSetConstMethod");
    // After the refused set and the finished query all three flags are down again, so a later set
    // would not meet a flag left over from this call.
    EXPECT_EQ(s.inQueryCall, 0);
    EXPECT_EQ(s.inImplCall, 0);
    EXPECT_EQ(s.tunableWriteGuard, 0);
}

} // namespace
