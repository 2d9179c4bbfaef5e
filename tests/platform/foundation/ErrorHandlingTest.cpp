// Tests of the state library's reporting functions: errors carry message, arguments and class
// name; warnings are recorded (and printed when printing is on) and the caller continues.
#include <sysobj/ErrorHandling.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fl/i18n/MessageCatalog.hpp>
#include <foundation/except.hpp>
#include <host/Warnings.hpp>
#include <resource_core/BaseMsgID.hpp>

namespace {

namespace except = foundation::core::except;
using resource_core::BaseMsgID;
using resource_core::CatalogMessage;

// Checks the two reporting paths of the state library. An error must leave sysObjHandleError as an
// exception with message ID, arguments and class name, whichever overload is called, and must
// survive cloning and rethrowing. A warning must return to its caller and end up in the sink
// behind host::warnings(). That sink is shared between tests, so the warning fixture clears it
// around each one. It keeps a limited number of records but counts each warning issued.
CatalogMessage invalidProperty() {
    return CatalogMessage("QUARN:system", "invalidProperty", "Gain", u"pkg.Filter");
}

// One way of calling sysObjHandleError, with the class name that the exception should then report.
struct RaiseCase {
    const char* overload;
    std::function<void(const BaseMsgID&)> raise;
    std::string className;
};

TEST(SysObjHandleError, ThrowsMessageExceptionWithKeyArgumentsAndClassName) {
    const std::string name = "pkg.Filter";
    // A null const char* must give an empty class name and never reach a std::string constructor,
    // which doesn't accept null. The last row shows that the bool doesn't decide whether the call
    // throws.
    const std::vector<RaiseCase> cases = {
        {"message only", [](const BaseMsgID& m) { sysObjHandleError(m, true); }, ""},
        {"std::string", [&](const BaseMsgID& m) { sysObjHandleError(m, name, true); }, name},
        {"const char*", [](const BaseMsgID& m) { sysObjHandleError(m, "pkg.C", true); }, "pkg.C"},
        {"null const char*",
         [](const BaseMsgID& m) { sysObjHandleError(m, static_cast<const char*>(nullptr), true); },
         ""},
        {"isError false still throws", [](const BaseMsgID& m) { sysObjHandleError(m, false); }, ""},
    };
    const CatalogMessage msg = invalidProperty();
    for (const RaiseCase& c : cases) {
        try {
            c.raise(msg);
            // Reached only when the call returns; the failure is recorded and the remaining rows
            // still run.
            ADD_FAILURE() << c.overload << " returned";
        } catch (const except::IMsgIDException& e) {
            EXPECT_EQ(e.getMessageID().catalog, "QUARN:system") << c.overload;
            EXPECT_EQ(e.getMessageID().key, "invalidProperty") << c.overload;
            ASSERT_EQ(e.getMessageID().arguments.size(), 2u) << c.overload;
            // One argument was given as narrow text and the other as UTF-16. Each keeps its own
            // alternative, so neither is converted on the way.
            EXPECT_EQ(vqboost::get<std::string>(e.getMessageID().arguments[0]), "Gain");
            EXPECT_EQ(vqboost::get<std::u16string>(e.getMessageID().arguments[1]), u"pkg.Filter");
            EXPECT_EQ(e.getClassName(), c.className) << c.overload;
        }
    }
}

TEST(SysObjHandleError, ErrorIsAUserErrorAndAStdExceptionWithTheCatalogText) {
    const CatalogMessage msg = invalidProperty();
    // The expected text is looked up in the catalog for the global locale, so the test doesn't
    // depend on the wording.
    const std::string expected = fl::i18n::to_narrow(
        fl::i18n::MessageCatalog::get_message(msg, fl::i18n::VqLocale::global()));
    try {
        sysObjHandleError(msg, "pkg.Filter", true);
    } catch (const except::IUserException& e) {
        EXPECT_EQ(e.convert_str(), expected);
        // Code that knows only std::exception must see the same text through what().
        const auto* asStd = dynamic_cast<const std::exception*>(&e);
        ASSERT_NE(asStd, nullptr);
        EXPECT_EQ(std::string(asStd->what()), expected);
        EXPECT_EQ(e.ToUstringImpl(), fl::i18n::to_u16(expected));
        return;
    }
    ADD_FAILURE() << "no user error";
}

TEST(SysObjHandleError, CloneAndRethrowKeepMessageAndClassName) {
    try {
        sysObjHandleError(invalidProperty(), "pkg.Filter", true);
    } catch (const except::IException& e) {
        // The copy is thrown while the original is still being handled. The inner return is the
        // only way to pass: an exception of another type would leave this handler and fail the
        // test.
        std::unique_ptr<except::IException> copy(e.clone());
        try {
            copy->rethrow();
        } catch (const except::IMsgIDException& again) {
            EXPECT_EQ(again.getMessageID().id(), "QUARN:system:invalidProperty");
            EXPECT_EQ(again.getMessageID().arguments.size(), 2u);
            EXPECT_EQ(again.getClassName(), "pkg.Filter");
            return;
        }
    }
    ADD_FAILURE() << "not rethrown as a message exception";
}

TEST(SysObjHandleError, UnknownKeyStillGivesATextNamingTheMessage) {
    try {
        // Without a catalog text there is no place to insert the argument, so the fallback text
        // must itself contain the identifier and the value 7.
        sysObjHandleError(BaseMsgID("QUARN:system", "noSuchKey", {std::int64_t{7}}), true);
    } catch (const except::MsgIDException& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("QUARN:system:noSuchKey"), std::string::npos) << text;
        EXPECT_NE(text.find('7'), std::string::npos) << text;
        return;
    }
    ADD_FAILURE() << "no error";
}

// Gives each warning test an empty record list to start from. Printing is switched off again
// afterwards, so a test that wants output turns it on itself.
class SysObjHandleWarning : public ::testing::Test {
protected:
    void SetUp() override { host::warnings().clear(); }
    void TearDown() override {
        host::warnings().clear();
        host::warnings().setPrinting(false);
    }
};

TEST_F(SysObjHandleWarning, RecordsTheWarningAndTheCallerContinues) {
    bool continued = false;
    sysObjHandleWarning(CatalogMessage("QUARN:system", "setupCalledWhenLocked", "pkg.Filter"));
    continued = true;
    sysObjHandleWarning(CatalogMessage("QUARN:system", "codeGenNotInstalled"));

    EXPECT_TRUE(continued);
    const auto& recorded = host::warnings().recorded();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].id(), "QUARN:system:setupCalledWhenLocked");
    ASSERT_EQ(recorded[0].arguments.size(), 1u);
    EXPECT_EQ(vqboost::get<std::string>(recorded[0].arguments[0]), "pkg.Filter");
    EXPECT_EQ(recorded[1].id(), "QUARN:system:codeGenNotInstalled");
    EXPECT_TRUE(recorded[1].arguments.empty());

    host::warnings().clear();
    EXPECT_TRUE(host::warnings().recorded().empty());
}

TEST_F(SysObjHandleWarning, PrintsToStandardErrorOnlyWhenPrintingIsOn) {
    const CatalogMessage msg("QUARN:system", "setupCalledWhenLocked", "pkg.Filter");

    host::warnings().setPrinting(true);
    ::testing::internal::CaptureStderr();
    sysObjHandleWarning(msg);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Only the identifier and the argument are looked for, which leaves the layout of the printed
    // line open.
    EXPECT_NE(printed.find("QUARN:system:setupCalledWhenLocked"), std::string::npos) << printed;
    EXPECT_NE(printed.find("pkg.Filter"), std::string::npos) << printed;

    host::warnings().setPrinting(false);
    ::testing::internal::CaptureStderr();
    sysObjHandleWarning(msg);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(host::warnings().recorded().size(), 2u) << "recorded either way";
}

TEST_F(SysObjHandleWarning, WarningWithUnknownKeyIsRecordedAndPrintedByIdentifier) {
    host::warnings().setPrinting(true);
    ::testing::internal::CaptureStderr();
    // The identifier has to stand in for the text that this key can't supply, and the missing text
    // must not keep the warning from being recorded.
    sysObjHandleWarning(BaseMsgID("QUARN:system", "noSuchKey"));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("QUARN:system:noSuchKey"), std::string::npos) << printed;
    ASSERT_EQ(host::warnings().recorded().size(), 1u);
}

TEST_F(SysObjHandleWarning, OnlyTheLatestWarningsAreKeptAndEveryOneIsCounted) {
    const std::size_t limit = host::WarningSink::kRecordLimit;
    // Five more than the list holds. Each warning carries its index as argument, so 0 to 4 are
    // pushed out, the oldest one kept carries "5" and the newest carries issued - 1.
    const std::size_t issued = limit + 5;
    for (std::size_t i = 0; i < issued; ++i) {
        sysObjHandleWarning(
            BaseMsgID("QUARN:system", "setupCalledWhenLocked", {std::to_string(i)}));
    }
    const auto& recorded = host::warnings().recorded();
    ASSERT_EQ(recorded.size(), limit);
    // The counter isn't capped with the list: it reaches limit + 5 while the list stays at limit.
    EXPECT_EQ(host::warnings().issuedCount(), issued);
    EXPECT_EQ(vqboost::get<std::string>(recorded.front().arguments[0]), "5") << "oldest dropped";
    EXPECT_EQ(vqboost::get<std::string>(recorded.back().arguments[0]), std::to_string(issued - 1))
        << "the last warning is the latest";

    // Clearing resets the counter together with the list, so the next warning brings both to 1.
    host::warnings().clear();
    EXPECT_TRUE(host::warnings().recorded().empty());
    EXPECT_EQ(host::warnings().issuedCount(), 0u);
    sysObjHandleWarning(CatalogMessage("QUARN:system", "codeGenNotInstalled"));
    EXPECT_EQ(host::warnings().recorded().size(), 1u);
    EXPECT_EQ(host::warnings().issuedCount(), 1u);
}

} // namespace
