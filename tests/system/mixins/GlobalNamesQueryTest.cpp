// "getGlobalNames": the run-time search of a class written in a ".q" file, the author's
// getGlobalNamesImpl for any other class, the checks of their lists and the names recorded per
// author method.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

#include "MessageAssertions.hpp"
#include "core/Instance.hpp"
#include "mixins/GlobalNamesQuery.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using testing_support::raisedMessage;
using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;
using Names = std::set<std::string>;

constexpr const char* kPlainFile = "t.globalnames.PlainFile";       // Counter.q, host search
constexpr const char* kPlainNondirect = "t.globalnames.PlainDelay"; // Delay.q, Nondirect
constexpr const char* kScriptedSearch = "t.globalnames.Scripted";   // Odd.q, own search
constexpr const char* kAuthorNames = "t.globalnames.Author";        // Author.qp

// The answers the test's own methods give next, one new array per output.
std::function<std::vector<qxArray*>()>& searchAnswer() {
    // One function object is shared for the whole process. The classes are defined only once, so a
    // test changes the next answer by assigning through the returned reference, not by defining a
    // class again.
    static std::function<std::vector<qxArray*>()> f;
    return f;
}
std::function<qxArray*()>& implAnswer() {
    static std::function<qxArray*()> f;
    return f;
}
// The flags inImplCall, inQueryCall and tunableWriteGuard, in that order, as they stood during the
// latest run of getGlobalNamesImpl. Nothing clears them between tests, so they mean something only
// right after an ask that ran that method.
std::vector<std::uint8_t>& flagsSeen() {
    static std::vector<std::uint8_t> v;
    return v;
}

// Registers the four test classes once per process. SetUp calls this before each test, and the
// static flag makes the later calls return at once.
void defineClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    // The three lists are all the names, the step's names and the update's names. Without the
    // Nondirect mixin the second list is recorded under stepImpl, here {count}, while "limit"
    // shows up only in the answer.
    ClassDef(kPlainFile)
        .inherits("quarn.System")
        .sourceFile("/models/Counter.q")
        .runtimeGlobals({"count", "limit"}, {"count"}, {})
        .define();
    // With the Nondirect mixin the second list is recorded for outputImpl and the third for
    // updateImpl, and stepImpl gets none.
    ClassDef(kPlainNondirect)
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Nondirect")
        .sourceFile("/models/Delay.q")
        .runtimeGlobals({"a", "b"}, {"a"}, {"b"})
        .define();
    // The class brings its own findRuntimeGlobals, which lets a test choose the three lists. The
    // folder "dir.v2" has a dot as well, so taking the first dot of the path would not give the
    // extension "q".
    ClassDef(kScriptedSearch)
        .inherits("quarn.System")
        .sourceFile("/models/dir.v2/Odd.q")
        .method(Method("findRuntimeGlobals")
                    .in("obj")
                    .out("names")
                    .out("step")
                    .out("update")
                    .hidden()
                    .body([](Call& c) {
                        // List i becomes output i, in the order names, step, update. The answer
                        // must build new arrays on each call, since nothing here destroys them
                        // after setOut.
                        std::vector<qxArray*> lists = searchAnswer()();
                        for (std::size_t i = 0; i < lists.size(); ++i) {
                            c.setOut(static_cast<int>(i), lists[i]);
                        }
                    }))
        .define();
    ClassDef(kAuthorNames)
        .inherits("quarn.System")
        .sourceFile("/models/Author.qp")
        .method(Method("getGlobalNamesImpl")
                    .in("obj")
                    .out("names")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        // The flags have to be copied while the author's method is running: once
                        // getGlobalNames has returned, inImplCall reads 0 again.
                        const sysobj::SysObj& s = *soqcos::getImplInstance(c.self())->getSysObj();
                        flagsSeen() = {s.inImplCall, s.inQueryCall, s.tunableWriteGuard};
                        c.setOut(0, implAnswer()());
                    }))
        .define();
}

// Builds a 1-by-n string array. An empty list gives 1-by-0, which serves as a valid list without
// names.
qxArray* strings(const std::vector<std::u16string>& texts) {
    qxArray* a = qxCreateStringArray(1, texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        qxSetStringElement(a, i, texts[i]);
    }
    return a;
}

// A char array of the given shape, every character a letter.
qxArray* charsOfShape(const std::vector<std::size_t>& dims) {
    qxArray* a = qxCreateCharArray(dims);
    char16_t* chars = qxGetChars(a);
    // Filling each element leaves the shape as the only possible cause of a refusal: {2, 1} is a
    // column of two letters, {1, 2, 2} holds four letters in three dimensions.
    for (std::size_t i = 0; i < qxGetNumberOfElements(a); ++i) {
        chars[i] = u'a';
    }
    return a;
}

// The result of qxGetStringElement is dereferenced without a test, so pass only string arrays in
// which no element is missing.
std::vector<std::u16string> textsOf(const qxArray* a) {
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < qxGetNumberOfElements(a); ++i) {
        texts.push_back(*qxGetStringElement(a, i));
    }
    return texts;
}

// The scripted answers are shared state, so SetUp gives each test the same start: the dispatcher
// available, a search that answers x as the name and the step's name with no update names, and an
// author's list of p and q.
class GlobalNames : public ::testing::Test {
protected:
    void SetUp() override {
        defineClasses();
        host::setDispatcherAvailable(true);
        searchAnswer() = [] {
            return std::vector<qxArray*>{strings({u"x"}), strings({u"x"}), strings({})};
        };
        implAnswer() = [] { return strings({u"p", u"q"}); };
    }
    // One test turns the dispatcher off. Turning it on here keeps that from reaching later tests.
    void TearDown() override { host::setDispatcherAvailable(true); }

    // Owns the object and the list it answered. The reference from sysObj() points into the
    // object, so it is good only while somebody holds that object, and not to be asked for here
    // once `object` has been moved out.
    struct Asked {
        matrix::unique_array object;
        matrix::unique_array names;
        sysobj::SysObj& sysObj() const {
            return *soqcos::getImplInstance(omGetArrayElement(object.get(), 0))->getSysObj();
        }
    };
    // getGlobalNames on `object` (a new one of `className` when null).
    static Asked ask(const char* className, matrix::unique_array object = nullptr) {
        // A passed object keeps whatever earlier calls recorded in it, and className is then not
        // used.
        if (object == nullptr) {
            object.reset(host::construct(className));
        }
        qxArray* in[1] = {object.get()};
        qxArray* out[1] = {nullptr};
        // The call asks for 0 outputs, yet out[0] is filled all the same, and the result takes it
        // over.
        host::callMethod("getGlobalNames", 0, out, 1, in);
        return {std::move(object), matrix::unique_array(out[0])};
    }
};

TEST_F(GlobalNames, AClassInAQFileAnswersTheRunTimeSearch) {
    const Asked plain = ask(kPlainFile);
    EXPECT_EQ(textsOf(plain.names.get()), (std::vector<std::u16string>{u"count", u"limit"}));
    // A value of 1 tells that the run-time search gave the list. The author's road leaves it at 0,
    // as the next test shows.
    EXPECT_EQ(plain.sysObj().runtimeGlobals, 1);
    EXPECT_EQ(plain.sysObj().getGlobalDSMStringByMethodConst("stepImpl"), (Names{"count"}));

    const Asked nondirect = ask(kPlainNondirect);
    EXPECT_EQ(nondirect.sysObj().getGlobalDSMStringByMethodConst("outputImpl"), (Names{"a"}));
    EXPECT_EQ(nondirect.sysObj().getGlobalDSMStringByMethodConst("updateImpl"), (Names{"b"}));
    EXPECT_TRUE(nondirect.sysObj().getGlobalDSMStringByMethodConst("stepImpl").empty());
}

TEST_F(GlobalNames, AnyOtherClassAnswersTheAuthorsListWithTheQueryFlags) {
    const Asked author = ask(kAuthorNames);
    EXPECT_EQ(textsOf(author.names.get()), (std::vector<std::u16string>{u"p", u"q"}));
    EXPECT_EQ(author.sysObj().runtimeGlobals, 0);
    // Of inImplCall, inQueryCall and tunableWriteGuard only the first is raised outside the block.
    // Inside it, further down, all three are.
    EXPECT_EQ(flagsSeen(), (std::vector<std::uint8_t>{1, 0, 0})) << "outside the block";

    matrix::unique_array object(host::construct(kAuthorNames));
    // s refers into the object, which only changes owner in the moves below, so it stays usable up
    // to the raise of inQueryCall. The block flag has to be set before the ask, hence the object
    // made by hand.
    sysobj::SysObj& s = *soqcos::getImplInstance(omGetArrayElement(object.get(), 0))->getSysObj();
    s.inSystemBlock = 1;
    Asked inBlock = ask(kAuthorNames, std::move(object));
    EXPECT_EQ(flagsSeen(), (std::vector<std::uint8_t>{1, 1, 1}));
    EXPECT_EQ(inBlock.sysObj().inImplCall, 0);
    EXPECT_EQ(inBlock.sysObj().inQueryCall, 0);
    // Raised by hand before the call, so the call has to bring back the former value 1. Simply
    // writing 0 at the end would fail here.
    s.inQueryCall = 1;
    const Asked again = ask(kAuthorNames, std::move(inBlock.object));
    EXPECT_EQ(again.sysObj().inQueryCall, 1) << "a flag raised already stays raised";
    EXPECT_EQ(again.sysObj().tunableWriteGuard, 0);

    // Without the dispatcher no file is known: the author's list answers.
    host::setDispatcherAvailable(false);
    // The same class answered "count" and "limit" from its ".q" file in the first test, so the
    // missing dispatcher is the only difference.
    const Asked noDispatcher = ask(kPlainFile);
    EXPECT_EQ(noDispatcher.sysObj().runtimeGlobals, 0);
    EXPECT_EQ(qxGetNumberOfElements(noDispatcher.names.get()), 0U) << "the default: none";
}

TEST_F(GlobalNames, TheFileExtensionIsWhatFollowsTheLastDot) {
    // Only the ".q" file gives false. A ".qp" file, an unknown class and a class without a file
    // all give true.
    EXPECT_FALSE(soqcos::impl::isClassFileNotPlainSource(kScriptedSearch));
    EXPECT_TRUE(soqcos::impl::isClassFileNotPlainSource(kAuthorNames));
    EXPECT_TRUE(soqcos::impl::isClassFileNotPlainSource("t.globalnames.NoSuchClass"));
    EXPECT_TRUE(soqcos::impl::isClassFileNotPlainSource("quarn.System")) << "no file";
}

TEST_F(GlobalNames, ASecondAskKeepsTheNamesRecordedFirst) {
    matrix::unique_array object(host::construct(kScriptedSearch));
    Asked first = ask(kScriptedSearch, std::move(object));
    searchAnswer() = [] {
        return std::vector<qxArray*>{strings({u"y"}), strings({u"y"}), strings({})};
    };
    // The same object is asked again, so its first recording is still there. The returned list
    // follows the new search and is y, while stepImpl keeps x.
    const Asked second = ask(kScriptedSearch, std::move(first.object));
    EXPECT_EQ(textsOf(second.names.get()), (std::vector<std::u16string>{u"y"}));
    EXPECT_EQ(second.sysObj().getGlobalDSMStringByMethodConst("stepImpl"), (Names{"x"}));
}

TEST_F(GlobalNames, ListsThatAreNotTextAreRefusedWithTheMethodThatGaveThem) {
    // make must build a new array on each call, because each case runs four times: once in each of
    // the three outputs of the search and once as the author's list.
    struct Case {
        const char* what;
        std::function<qxArray*()> make;
    };
    const std::vector<Case> cases = {
        {"a char array", [] { return qxCreateString("x"); }},
        {"an empty string",
         [] {
             // The first element is valid, so a check that looked only at element 0 would let this
             // list through.
             return strings({u"x", u""});
         }},
        {"a missing string",
         [] {
             qxArray* a = strings({u"x", u"y"});
             // A missing string is a case of its own beside the empty one. It too sits behind a
             // valid element.
             qxSetStringMissing(a, 1);
             return a;
         }},
        {"a cell with a number",
         [] {
             qxArray* c = qxCreateCellMatrix(1, 1);
             qxSetCell(c, 0, qxCreateDoubleScalar(1));
             return c;
         }},
        {"a cell with an empty char",
         [] {
             qxArray* c = qxCreateCellMatrix(1, 1);
             qxSetCell(c, 0, qxCreateString(""));
             return c;
         }},
        {"a cell with a char column",
         [] {
             qxArray* c = qxCreateCellMatrix(1, 1);
             qxSetCell(c, 0, charsOfShape({2, 1}));
             return c;
         }},
        {"a cell with a 3-D char",
         [] {
             qxArray* c = qxCreateCellMatrix(1, 1);
             qxSetCell(c, 0, charsOfShape({1, 2, 2}));
             return c;
         }},
        {"a number", [] { return qxCreateDoubleScalar(1); }},
        {"nothing", [] { return nullptr; }},
    };
    // The error getGlobalNames of `object` raises; nothing it made is left behind.
    const auto refusalOf = [](qxArray* object) {
        // The object exists before the count is taken, while the lists are made inside the call.
        // Any list that the refusal leaves alive therefore shows up as a difference.
        const std::int64_t live = qxLiveArrayCount();
        resource_core::BaseMsgID msg = raisedMessage([&] {
            qxArray* in[1] = {object};
            qxArray* out[1] = {nullptr};
            host::callMethod("getGlobalNames", 1, out, 1, in);
            // Reached only when no error is raised. The answer must then be destroyed here, or it
            // would count as left behind.
            qxDestroyArray(out[0]);
        });
        EXPECT_EQ(qxLiveArrayCount(), live);
        return msg;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int position = 0; position < 3; ++position) {
            // Starts from three valid lists and swaps exactly one, so each output is tested by
            // itself. The replaced list is destroyed first, as it would otherwise spoil the live
            // count. The lambda refers to c, so it may run only while `cases` exists; SetUp
            // replaces it before the next test.
            searchAnswer() = [&c, position] {
                std::vector<qxArray*> lists{strings({u"x"}), strings({u"x"}), strings({})};
                qxDestroyArray(lists[static_cast<std::size_t>(position)]);
                lists[static_cast<std::size_t>(position)] = c.make();
                return lists;
            };
            const matrix::unique_array object(host::construct(kScriptedSearch));
            const resource_core::BaseMsgID msg = refusalOf(object.get());
            EXPECT_EQ(msg.id(), "QUARN:system:invalidStringContents");
            EXPECT_EQ(msg.arguments, (Args{str("findRuntimeGlobals")}));
        }
        // The same bad list now comes from the author's method, and the message has to name that
        // method instead of the search.
        implAnswer() = c.make;
        const matrix::unique_array object(host::construct(kAuthorNames));
        const resource_core::BaseMsgID msg = refusalOf(object.get());
        EXPECT_EQ(msg.id(), "QUARN:system:invalidStringContents");
        EXPECT_EQ(msg.arguments, (Args{str("getGlobalNamesImpl")}));
    }
}

TEST_F(GlobalNames, ANameThatIsNoVariableNameIsRefusedForItsMethod) {
    // All three lists are proper text, so the content check passes. "2x" starts with a digit and
    // is no variable name. It stands in the step's list, so the error names stepImpl and not
    // findRuntimeGlobals.
    searchAnswer() = [] {
        return std::vector<qxArray*>{strings({u"x"}), strings({u"ok", u"2x"}), strings({})};
    };
    const matrix::unique_array object(host::construct(kScriptedSearch));
    const resource_core::BaseMsgID msg = raisedMessage([&] { ask(kScriptedSearch, nullptr); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidGlobalNamesStringInfer");
    EXPECT_EQ(msg.arguments, (Args{str("stepImpl")}));
}

TEST(GlobalNamesDeathTest, ListsTheChecksWouldRefuseStopTheProcess) {
    // In this style googletest starts the test program afresh for each death check instead of
    // going on in a forked copy, which makes the check independent of running threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sysobj::SysObj sysObj;
    const matrix::unique_array chars(qxCreateString("x"));
    // cacheGlobalsForMethod is called directly, past the checks that refuse such lists with a
    // message. The char array and the number stop at two different places, so each has its own
    // pattern.
    EXPECT_DEATH(soqcos::impl::cacheGlobalsForMethod(chars.get(), "stepImpl", sysObj),
                 "Validation not performed.*\n.*systemobject_qcos.globals:200");
    const matrix::unique_array number(qxCreateDoubleScalar(1));
    EXPECT_DEATH(soqcos::impl::cacheGlobalsForMethod(number.get(), "stepImpl", sysObj),
                 "Validation not performed.*\n.*systemobject_qcos.globals:206");
}

} // namespace
