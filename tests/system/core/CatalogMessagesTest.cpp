// The library's catalog messages: identifiers, typed arguments and the ways they are raised.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include <fl/i18n/MessageCatalog.hpp>
#include <foundation/except.hpp>
#include <host/Warnings.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "MessageAssertions.hpp"
#include "core/CatalogMessages.hpp"

namespace {

using resource_core::MessageArgument;

TEST(CatalogMessages, NoArgumentMessageCarriesAnEmptyList) {
    const QUARN::system::outOfMemory msg = soqcos::makeOutOfMemoryMessage();
    EXPECT_EQ(msg.catalog, "QUARN:system");
    EXPECT_EQ(msg.key, "outOfMemory");
    EXPECT_EQ(msg.id(), "QUARN:system:outOfMemory");
    EXPECT_TRUE(msg.arguments.empty());
}

TEST(CatalogMessages, ArgumentsKeepTheirOrderAndAlternative) {
    const QUARN::system::DimsConstraintNotSameAsPreCompSize three(3, 5u, std::int64_t{4});
    ASSERT_EQ(three.arguments.size(), 3u);
    const std::int64_t expected[] = {3, 5, 4};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(three.arguments[i].which(), 0) << i;
        EXPECT_EQ(vqboost::get<std::int64_t>(three.arguments[i]), expected[i]) << i;
    }

    const QUARN::system::invalidStringContents mixed(std::u16string(u"x\u00e9"));
    ASSERT_EQ(mixed.arguments.size(), 1u);
    EXPECT_EQ(mixed.arguments[0].which(), 2);
    EXPECT_EQ(vqboost::get<std::u16string>(mixed.arguments[0]), u"x\u00e9");

    const QUARN::system::methodNotFound named("stepImpl");
    ASSERT_EQ(named.arguments.size(), 1u);
    EXPECT_EQ(named.arguments[0].which(), 1);
    EXPECT_EQ(vqboost::get<std::string>(named.arguments[0]), "stepImpl");

    const QUARN::system::methodNotFound copy(named);
    EXPECT_EQ(copy.catalog, named.catalog);
    EXPECT_EQ(copy.key, named.key);
    EXPECT_EQ(copy.arguments, named.arguments);
}

TEST(CatalogMessages, ThreeCatalogs) {
    struct Case {
        resource_core::BaseMsgID msg;
        const char* id;
    };
    const Case cases[] = {
        {QUARN::system::notUnlocked(), "QUARN:system:notUnlocked"},
        {QUARN::system::enumeration::NeedsBothMethods(),
         "QUARN:system:enumeration:NeedsBothMethods"},
        {QUARN::string::MissingNotSupported(), "QUARN:string:MissingNotSupported"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.msg.id(), c.id);
    }
}

TEST(CatalogMessages, EveryKeyHasATextInTheHostCatalog) {
    std::size_t checked = 0;
    auto check = [&checked](const char* catalog, const char* key) {
        EXPECT_TRUE(fl::i18n::MessageCatalog::has_message(catalog, key)) << catalog << ":" << key;
        ++checked;
    };
#define SYSTEM_MSG(key) check(QUARN::system::key::kCatalog, QUARN::system::key::kKey);
#define ENUMERATION_MSG(key) \
    check(QUARN::system::enumeration::key::kCatalog, QUARN::system::enumeration::key::kKey);
#define STRING_MSG(key) check(QUARN::string::key::kCatalog, QUARN::string::key::kKey);
#include "core/CatalogMessages.def"
#undef SYSTEM_MSG
#undef ENUMERATION_MSG
#undef STRING_MSG
    EXPECT_EQ(checked, soqcos::kCatalogMessageCount);
}

TEST(CatalogMessages, ErrorsCarryTheMessageAndTheClassName) {
    try {
        sysObjHandleError(QUARN::system::methodNotFound("stepImpl"), std::string("demo.Gain"),
                          true);
        FAIL() << "sysObjHandleError returned";
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageID().id(), "QUARN:system:methodNotFound");
        ASSERT_EQ(e.getMessageID().arguments.size(), 1u);
        EXPECT_EQ(vqboost::get<std::string>(e.getMessageID().arguments[0]), "stepImpl");
        EXPECT_EQ(e.getClassName(), "demo.Gain");
    }
}

TEST(CatalogMessages, WarningLetsTheCallerContinue) {
    host::warnings().clear();
    EXPECT_NO_THROW(sysObjHandleWarning(QUARN::system::setupCalledWhenLocked()));
    ASSERT_EQ(host::warnings().recorded().size(), 1u);
    EXPECT_EQ(host::warnings().recorded()[0].id(), "QUARN:system:setupCalledWhenLocked");
    host::warnings().clear();
}

} // namespace
