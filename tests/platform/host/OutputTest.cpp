// The host's command output: recorders, the newline, the hyperlink switch, the displayed
// variable's name and the command line's display of a named value.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <host/Output.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using services::io::OutputRecorder;

// Captures what the host writes to its output stream and compares it with exact text. An
// OutputRecorder records from its construction to the end of its scope, and the innermost one
// receives the output. The tests then cover the newline and hyperlink settings, the one-line form
// of a value, and the full display of a named value. For an object, the display runs the class's
// own method, and the displayed name can be looked up while that method runs.
class Output : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host::initialize(); }
};

TEST_F(Output, RecorderKeepsWhatIsWrittenAndNestsInnermostFirst) {
    OutputRecorder outer;
    // UTF-16 and byte strings can be mixed in one chain and end up in the same recorded text.
    services::io::uout() << u"a" << std::string("b");
    {
        // Takes over from the outer recorder until this block ends, which is why the outer text is
        // "abc" without the accented letter.
        OutputRecorder inner;
        services::io::uout() << u"\u00e9";
        EXPECT_EQ(inner.text(), u"\u00e9") << "the innermost recorder records";
        // The single UTF-16 unit 00E9 becomes the two bytes C3 A9.
        EXPECT_EQ(inner.utf8(), "\xc3\xa9") << "UTF-8 of the recorded text";
    }
    services::io::uout() << u"c";
    EXPECT_EQ(outer.text(), u"abc") << "the outer recorder records again once the inner one ends";
    outer.clear();
    EXPECT_TRUE(outer.text().empty());
}

TEST_F(Output, NewlineAndHyperlinkSwitch) {
    EXPECT_EQ(services::io::GetNewline(), u"\n");
    EXPECT_FALSE(services::io::utPrintfIsHot()) << "hyperlinks are off by default";
    // The switch outlasts the test, so it is turned off again below; the check of the default
    // above relies on it being off.
    services::io::setHyperlinksEnabled(true);
    EXPECT_TRUE(services::io::utPrintfIsHot());
    services::io::setHyperlinksEnabled(false);
    EXPECT_FALSE(services::io::utPrintfIsHot());
}

TEST_F(Output, FormatValueWritesOneShortLine) {
    struct Case {
        qxArray* value;
        std::u16string expected;
    };
    matrix::unique_array strings(qxCreateStringScalar(u"Fast"));
    // A 1-by-1 string array whose element is marked missing. It is written without quotes, which
    // tells it apart from a string holding the same characters.
    matrix::unique_array missing(qxCreateStringArray(1, 1));
    qxSetStringMissing(missing.get(), 0);
    matrix::unique_array row(qxCreateDoubleMatrix(1, 3));
    qxGetPr(row.get())[0] = 1;
    qxGetPr(row.get())[1] = 2.5;
    qxGetPr(row.get())[2] = -3;
    // Each entry holds an array that the loop below frees. The three values built above are
    // duplicated because their unique_array owners free the originals; listing those directly
    // would free them twice.
    const std::vector<Case> cases = {
        {qxCreateDoubleScalar(2), u"2"},
        {qxCreateDoubleScalar(0.5), u"0.5"},
        {qxCreateLogicalScalar(true), u"true"},
        {qxCreateLogicalScalar(false), u"false"},
        {qxCreateString("Fast"), u"'Fast'"},
        {qxCreateString(""), u"''"},
        {qxDuplicateArray(strings.get()), u"\"Fast\""},
        {qxDuplicateArray(missing.get()), u"<missing>"},
        {qxDuplicateArray(row.get()), u"[1 2.5 -3]"},
        {qxCreateDoubleMatrix(0, 0), u"[]"},
        {qxCreateDoubleMatrix(2, 2), u"[2x2 double]"},
        {qxCreateStructMatrix(1, 1, {"a"}), u"[1x1 struct]"},
        {qxCreateCellMatrix(1, 2), u"[1x2 cell]"},
    };
    for (const Case& c : cases) {
        // Owns the array for this one round, so c.value stays valid until both uses below are
        // done.
        const matrix::unique_array owned(c.value);
        EXPECT_EQ(services::io::formatValue(c.value), c.expected) << qxGetClassName(c.value);
    }
    // A null pointer gives the same text as a 0-by-0 matrix.
    EXPECT_EQ(services::io::formatValue(nullptr), u"[]");
}

TEST_F(Output, DisplayValueOfAPlainValueWritesNameAndValue) {
    OutputRecorder recorder;
    matrix::unique_array value(qxCreateDoubleScalar(4));
    services::io::displayValue("x", value.get());
    // The name line, a blank line, the value indented by four spaces, and a closing blank line.
    EXPECT_EQ(recorder.utf8(), "x =\n\n    4\n\n");
    EXPECT_EQ(services::io::ioGetArrayName(value.get(), 1), "") << "no name outside a display";
}

TEST_F(Output, DisplayValueOfAnObjectCallsItsDisplayWithTheNameKnown) {
    // Static so that the method body can write to them without captures; the class stays defined
    // after this test has returned.
    static std::string seenName;
    static std::string seenForOther;
    static std::string seenAtLevel2;
    ClassDef("output.Shown")
        .inherits("handle")
        .method(Method("displayScalarObject")
                    .in("obj")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        // A shared copy is another array for the same object. Finding the name
                        // through it shows that the lookup does not depend on the address of the
                        // array displayed.
                        matrix::unique_array copy(qxCreateSharedCopy(c.in(0)));
                        seenName = services::io::ioGetArrayName(copy.get(), 1);
                        seenAtLevel2 = services::io::ioGetArrayName(c.in(0), 2);
                        // Created during the display but not the value displayed, so it must have
                        // no name.
                        matrix::unique_array other(qxCreateDoubleScalar(1));
                        seenForOther = services::io::ioGetArrayName(other.get(), 1);
                        services::io::uout() << u"  shown\n";
                    }))
        .define();
    matrix::unique_array object(host::construct("output.Shown"));
    OutputRecorder recorder;
    services::io::displayValue("s", object.get());
    // The heading comes from displayValue and the rest from the method. No closing blank line is
    // added here, unlike for the plain number.
    EXPECT_EQ(recorder.utf8(), "s =\n\n  shown\n");
    EXPECT_EQ(seenName, "s") << "the same object counts as the displayed value";
    EXPECT_EQ(seenForOther, "") << "another value has no name";
    EXPECT_EQ(seenAtLevel2, "") << "only the innermost display is kept";
    EXPECT_EQ(services::io::ioGetArrayName(object.get(), 1), "")
        << "the name ends with the display";
}

} // namespace
