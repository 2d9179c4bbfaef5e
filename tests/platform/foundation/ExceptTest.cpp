// Tests of the foundation exception family and of catalog message construction.
#include <foundation/except.hpp>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <fl/i18n/MessageCatalog.hpp>
#include <resource_core/BaseMsgID.hpp>

namespace {

namespace except = foundation::core::except;
using resource_core::BaseMsgID;
using resource_core::CatalogMessage;
using resource_core::MessageArgument;

// Checks how catalog messages store their arguments and how the foundation exceptions expose text,
// message ID and type. Messages are built from mixed C++ values and read back by variant
// alternative. Exceptions are thrown, cloned and rethrown, then caught through the interface a
// handler would use. The last tests cover allocation failure, which has to be catchable both as
// the foundation type and as std::bad_alloc.
TEST(CatalogMessage, ArgumentsKeepTheirOrderAndAlternative) {
    const CatalogMessage none("QUARN:system", "outOfMemory");
    EXPECT_EQ(none.id(), "QUARN:system:outOfMemory");
    EXPECT_TRUE(none.arguments.empty());

    // An unsigned, an int and a long long all end up as std::int64_t, so a reader needs just one
    // alternative for them.
    const CatalogMessage dims("QUARN:system", "DimsConstraintNotSameAsPreCompSize", 3u, 5, 4LL);
    ASSERT_EQ(dims.arguments.size(), 3u);
    EXPECT_EQ(vqboost::get<std::int64_t>(dims.arguments[0]), 3);
    EXPECT_EQ(vqboost::get<std::int64_t>(dims.arguments[1]), 5);
    EXPECT_EQ(vqboost::get<std::int64_t>(dims.arguments[2]), 4);

    const CatalogMessage mixed("QUARN:system", "invalidStateName", std::string("pkg.C"), u"x",
                               "DiscreteState");
    ASSERT_EQ(mixed.arguments.size(), 3u);
    // which() counts from 0: 0 is the 64-bit integer, 1 is narrow text and 2 is UTF-16 text. The
    // std::string and the plain literal both give 1, and u"x" gives 2.
    EXPECT_EQ(mixed.arguments[0].which(), 1);
    EXPECT_EQ(mixed.arguments[1].which(), 2);
    EXPECT_EQ(mixed.arguments[2].which(), 1);

    const BaseMsgID copy(mixed);
    EXPECT_EQ(copy.catalog, mixed.catalog);
    EXPECT_EQ(copy.key, mixed.key);
    EXPECT_TRUE(copy.arguments == mixed.arguments);

    EXPECT_EQ(MessageArgument().which(), 0) << "a fresh argument is the integer 0";
    EXPECT_EQ(vqboost::get<std::int64_t>(MessageArgument()), 0);
}

TEST(Exception, ThrowHostErrorRaisesTheMessageAsAUserError) {
    const BaseMsgID msg("quarnhost:function", "undefinedFunction", {std::string("nope")});
    try {
        except::throwHostError(msg);
    } catch (const except::IUserException& e) {
        const auto* withId = dynamic_cast<const except::IMsgIDException*>(&e);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(withId->getMessageID().id(), "quarnhost:function:undefinedFunction");
        EXPECT_TRUE(withId->getMessageID().arguments == msg.arguments);
        // throwHostError is given no class, so the name is empty.
        EXPECT_EQ(withId->getClassName(), "");
        EXPECT_EQ(e.convert_str(), fl::i18n::to_narrow(fl::i18n::MessageCatalog::get_message(
                                       msg, fl::i18n::VqLocale::global())));
        return;
    }
    ADD_FAILURE() << "no user error";
}

TEST(Exception, InterfaceArgumentSelectsTheBranchOfTheFamily) {
    using UserError = except::Exception<except::IUserException>;
    using InternalFault = except::Exception<except::IInternalException, std::runtime_error>;
    // The first template argument picks the interface and the second the standard base; without a
    // second one the type is still a std::exception. The last assertion keeps plain user errors
    // apart from those with a message ID.
    static_assert(std::is_base_of_v<except::IUserException, UserError>);
    static_assert(std::is_base_of_v<std::exception, UserError>);
    static_assert(std::is_base_of_v<except::IInternalException, InternalFault>);
    static_assert(std::is_base_of_v<std::runtime_error, InternalFault>);
    static_assert(std::is_base_of_v<except::IMsgIDException, except::MsgIDException>);
    static_assert(!std::is_base_of_v<except::IMsgIDException, UserError>);

    const InternalFault fault("detail");
    EXPECT_STREQ(fault.what(), "detail");
    EXPECT_EQ(fault.convert_str(), "detail");
    // The clone is held through the base interface, yet rethrow() must raise the concrete
    // InternalFault.
    std::unique_ptr<except::IException> copy(fault.clone());
    EXPECT_THROW(copy->rethrow(), InternalFault);
    EXPECT_THROW(UserError().rethrow(), except::IUserException);
}

TEST(Exception, InternalErrorAndAllocationFailureTexts) {
    const except::InternalError internal("table corrupt");
    EXPECT_EQ(internal.convert_str(), "table corrupt");
    EXPECT_STREQ(internal.what(), "table corrupt");

    const except::bad_alloc oom;
    EXPECT_EQ(oom.convert_str(),
              fl::i18n::to_narrow(fl::i18n::MessageCatalog::get_message(
                  BaseMsgID("quarnhost", "outOfMemory"), fl::i18n::VqLocale::global())));
    EXPECT_NE(std::string(oom.what()), "");
    EXPECT_THROW(oom.rethrow(), std::bad_alloc);
}

TEST(Exception, TranslateAllocFailureTurnsStdBadAllocIntoTheFoundationOne) {
    EXPECT_EQ(except::translateAllocFailure([] { return 42; }), 42);
    // A std::bad_alloc is replaced by the foundation type, and a foundation one, which is itself a
    // std::bad_alloc, must still come out as the foundation type.
    EXPECT_THROW(except::translateAllocFailure([]() -> int { throw std::bad_alloc(); }),
                 except::bad_alloc);
    EXPECT_THROW(except::translateAllocFailure([]() -> int { throw except::bad_alloc(); }),
                 except::bad_alloc);
    EXPECT_THROW(except::translateAllocFailure([] { throw std::runtime_error("other"); }),
                 std::runtime_error)
        << "other errors pass unchanged";
    int value = 1;
    // Without the explicit int& the lambda would return a value, to which ref couldn't bind. The
    // address check shows that the wrapper forwards the reference itself.
    int& ref = except::translateAllocFailure([&]() -> int& { return value; });
    EXPECT_EQ(&ref, &value) << "references are passed through";
}

} // namespace
