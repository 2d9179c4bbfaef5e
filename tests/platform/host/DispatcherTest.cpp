// The dispatcher's file information of host-language classes and the run-time global search of a
// class written in a ".q" file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qd/Dispatcher.hpp>
#include <qx/qxArray.hpp>

using namespace host::authoring;

namespace {

// The suite defines one class with a source file and run-time globals and one with neither, then
// asks the dispatcher for the files and calls the global search as a method. Whether the
// dispatcher is available is a switch in the host that outlives a test, so it is turned on again
// after each one.
class Dispatcher : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        // The three lists have the lengths 2, 1 and 0, so the search test can tell its three
        // outputs apart by their size.
        ClassDef("dispatcher.InFile")
            .inherits("handle")
            .sourceFile("/src/InFile.q")
            .runtimeGlobals({"a", "b"}, {"a"}, {})
            .define();
        ClassDef("dispatcher.NoFile").inherits("handle").define();
    }
    // Runs even when an ASSERT ends the test early, so a dispatcher switched off there does not
    // reach the next test.
    void TearDown() override { host::setDispatcherAvailable(true); }
};

TEST_F(Dispatcher, FindsTheFileOfAClassThatHasOne) {
    const std::optional<qdFileInfo> file =
        qdFindFunctionFromUserSpecifiedName(u"dispatcher.InFile");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->path, "/src/InFile.q");
    EXPECT_FALSE(qdFindFunctionFromUserSpecifiedName(u"dispatcher.NoFile").has_value());
    EXPECT_FALSE(qdFindFunctionFromUserSpecifiedName(u"dispatcher.Unknown").has_value());
    // Asks again for the name that was found above, so the missing answer can only come from the
    // switch.
    host::setDispatcherAvailable(false);
    EXPECT_FALSE(qdFindFunctionFromUserSpecifiedName(u"dispatcher.InFile").has_value());
}

TEST_F(Dispatcher, TheRunTimeSearchAnswersThreeStringRows) {
    matrix::unique_array object(host::construct("dispatcher.InFile"));
    qxArray* in[1] = {object.get()};
    qxArray* out[3] = {nullptr, nullptr, nullptr};
    // The fixture writes no method of this name; its answers are the three lists given to
    // runtimeGlobals, one per output.
    host::callMethod("findRuntimeGlobals", 3, out, 1, in);
    const matrix::unique_array names(out[0]), first(out[1]), second(out[2]);
    ASSERT_TRUE(qxIsStringArray(names.get()));
    EXPECT_EQ(qxGetDimensions(names.get()), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(*qxGetStringElement(names.get(), 1), u"b");
    EXPECT_EQ(qxGetDimensions(first.get()), (std::vector<std::size_t>{1, 1}));
    // An empty list still gives an array, a row of size 1 by 0, not a null output.
    EXPECT_EQ(qxGetDimensions(second.get()), (std::vector<std::size_t>{1, 0}));
}

} // namespace
