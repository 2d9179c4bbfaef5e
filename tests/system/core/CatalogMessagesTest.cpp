// The library's catalog messages: identifiers, typed arguments and the ways they are raised.
#include <cstdint>
#include <regex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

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

    const QUARN::system::invalidProperty mixed(std::u16string(u"x\u00e9"), "demo.Gain");
    ASSERT_EQ(mixed.arguments.size(), 2u);
    EXPECT_EQ(mixed.arguments[0].which(), 2);
    EXPECT_EQ(vqboost::get<std::u16string>(mixed.arguments[0]), u"x\u00e9");
    EXPECT_EQ(mixed.arguments[1].which(), 1);
    EXPECT_EQ(vqboost::get<std::string>(mixed.arguments[1]), "demo.Gain");

    const QUARN::system::methodNotFound named("stepImpl");
    ASSERT_EQ(named.arguments.size(), 1u);
    EXPECT_EQ(named.arguments[0].which(), 1);
    EXPECT_EQ(vqboost::get<std::string>(named.arguments[0]), "stepImpl");

    const QUARN::system::methodNotFound fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(vqboost::get<std::string>(fromNull.arguments[0]), "") << "null is the empty text";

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
        {QUARN::system::notUnlocked("elaborate"), "QUARN:system:notUnlocked"},
        {QUARN::system::enumeration::NeedsBothMethods("demo.Mode", "activeMembers"),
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
#define SYSTEM_MSG(key, kinds) check(QUARN::system::key::kCatalog, QUARN::system::key::kKey);
#define ENUMERATION_MSG(key, kinds)                                                                \
    check(QUARN::system::enumeration::key::kCatalog, QUARN::system::enumeration::key::kKey);
#define STRING_MSG(key, kinds) check(QUARN::string::key::kCatalog, QUARN::string::key::kKey);
#include "core/CatalogMessages.def"
#undef SYSTEM_MSG
#undef ENUMERATION_MSG
#undef STRING_MSG
    EXPECT_EQ(checked, soqcos::kCatalogMessageCount);
}

// A raise site must give exactly the arguments the key's text takes, of the declared kinds.
TEST(CatalogMessages, ConstructorsTakeExactlyTheDeclaredArguments) {
    using QUARN::system::DimsConstraintNotSameAsPreCompSize;
    using QUARN::system::invalidLogicalReturn;
    using QUARN::system::invalidProperty;
    using QUARN::system::mustBeLowerBoundedIntInput;
    using QUARN::system::outOfMemory;
    static_assert(std::is_constructible_v<invalidLogicalReturn, const char*>);
    static_assert(std::is_constructible_v<invalidLogicalReturn, std::string>);
    static_assert(!std::is_constructible_v<invalidLogicalReturn>, "an argument is missing");
    static_assert(!std::is_constructible_v<invalidLogicalReturn, const char*, const char*>,
                  "one argument too many");
    static_assert(!std::is_constructible_v<invalidLogicalReturn, int>, "a number for a text");
    static_assert(!std::is_constructible_v<invalidLogicalReturn, std::u16string>,
                  "UTF-16 text for narrow text");
    static_assert(
        std::is_constructible_v<DimsConstraintNotSameAsPreCompSize, int, unsigned, std::int64_t>);
    static_assert(
        !std::is_constructible_v<DimsConstraintNotSameAsPreCompSize, std::string, int, int>,
        "a text for a number");
    static_assert(!std::is_constructible_v<mustBeLowerBoundedIntInput, double>,
                  "a floating-point value for a number");
    static_assert(!std::is_constructible_v<mustBeLowerBoundedIntInput, bool>, "bool for a number");
    static_assert(!std::is_constructible_v<mustBeLowerBoundedIntInput, char>, "a character");
    static_assert(std::is_constructible_v<invalidProperty, std::u16string, std::string>);
    static_assert(!std::is_constructible_v<invalidProperty, std::string, std::string>,
                  "narrow text for UTF-16 text");
    static_assert(std::is_constructible_v<outOfMemory>);
    static_assert(!std::is_constructible_v<outOfMemory, const char*>);
    SUCCEED();
}

// One sample value per argument kind; position `i` makes each sample distinct.
template <class Kind> Kind sampleArgument(std::size_t i);

template <> soqcos::catalog::Number sampleArgument<soqcos::catalog::Number>(std::size_t i) {
    return soqcos::catalog::Number(static_cast<std::int64_t>(7000 + i));
}

template <> soqcos::catalog::Text sampleArgument<soqcos::catalog::Text>(std::size_t i) {
    return soqcos::catalog::Text("argText" + std::to_string(i));
}

template <> soqcos::catalog::UserText sampleArgument<soqcos::catalog::UserText>(std::size_t i) {
    return soqcos::catalog::UserText(u"argUser" + std::u16string(1, char16_t(u'0' + i)));
}

// The text each sample shows once formatted, and the argument alternative it fills.
std::string sampleText(const soqcos::catalog::Number& n) { return std::to_string(n.value); }
std::string sampleText(const soqcos::catalog::Text& t) { return t.value; }
std::string sampleText(const soqcos::catalog::UserText& u) { return fl::i18n::to_narrow(u.value); }
int alternativeOf(const soqcos::catalog::Number&) { return 0; }
int alternativeOf(const soqcos::catalog::Text&) { return 1; }
int alternativeOf(const soqcos::catalog::UserText&) { return 2; }

// Builds the key's message from samples of its declared kinds, formats its text from the host
// catalog and checks that every placeholder was filled, each by its own argument.
template <class Message, std::size_t... I>
void checkFormatsWithDeclaredArguments(std::index_sequence<I...>) {
    using Kinds = typename Message::ArgumentKinds;
    // Unused for a key without arguments.
    [[maybe_unused]] const std::tuple<std::tuple_element_t<I, Kinds>...> samples(
        sampleArgument<std::tuple_element_t<I, Kinds>>(I)...);
    const Message msg(std::get<I>(samples)...);
    const std::string id = msg.id();
    ASSERT_EQ(msg.arguments.size(), sizeof...(I)) << id;
    const int alternatives[] = {alternativeOf(std::get<I>(samples))..., -1};
    for (std::size_t i = 0; i < sizeof...(I); ++i) {
        EXPECT_EQ(msg.arguments[i].which(), alternatives[i]) << id << " argument " << i;
    }
    const std::string text = fl::i18n::to_narrow(
        fl::i18n::MessageCatalog::get_message(msg, fl::i18n::VqLocale::global()));
    static const std::regex placeholder(R"(\{\s*[0-9])");
    EXPECT_FALSE(std::regex_search(text, placeholder)) << id << ": " << text;
    const std::string shown[] = {sampleText(std::get<I>(samples))..., std::string()};
    for (std::size_t i = 0; i < sizeof...(I); ++i) {
        EXPECT_NE(text.find(shown[i]), std::string::npos)
            << id << ": argument " << i << " is not shown in \"" << text << '"';
    }
}

template <class Message> void checkFormatsWithDeclaredArguments() {
    checkFormatsWithDeclaredArguments<Message>(
        std::make_index_sequence<std::tuple_size_v<typename Message::ArgumentKinds>>());
}

TEST(CatalogMessages, EveryKeyFormatsWithItsDeclaredArgumentsAndLeavesNoPlaceholder) {
    std::size_t checked = 0;
#define SYSTEM_MSG(key, kinds) checkFormatsWithDeclaredArguments<QUARN::system::key>(), ++checked;
#define ENUMERATION_MSG(key, kinds)                                                                \
    checkFormatsWithDeclaredArguments<QUARN::system::enumeration::key>(), ++checked;
#define STRING_MSG(key, kinds) checkFormatsWithDeclaredArguments<QUARN::string::key>(), ++checked;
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
    EXPECT_NO_THROW(sysObjHandleWarning(QUARN::system::setupCalledWhenLocked("demo.Gain")));
    ASSERT_EQ(host::warnings().recorded().size(), 1u);
    EXPECT_EQ(host::warnings().recorded()[0].id(), "QUARN:system:setupCalledWhenLocked");
    host::warnings().clear();
}

} // namespace
