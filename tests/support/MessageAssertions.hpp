// Helpers for asserting the catalog message of a thrown error by its ID and arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>

// Lets GoogleTest print message arguments (UTF-16 alternatives as their code units).
namespace boost {
inline void PrintTo(const resource_core::MessageArgument& a, std::ostream* os) {
    if (const auto* n = boost::get<std::int64_t>(&a)) {
        *os << *n;
    } else if (const auto* s = boost::get<std::string>(&a)) {
        *os << '"' << *s << '"';
    } else if (const auto* u = boost::get<std::u16string>(&a)) {
        *os << "u\"";
        for (char16_t c : *u) {
            *os << (c < 128 ? static_cast<char>(c) : '?');
        }
        *os << '"';
    }
}
} // namespace boost

namespace testing_support {

// Runs `f` and returns the message it raised; fails the test when it raises none.
inline resource_core::BaseMsgID raisedMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageID();
    }
    ADD_FAILURE() << "expected a catalog error";
    return {};
}

// The ID ("catalog:key") of the message `f` raised.
inline std::string raisedID(const std::function<void()>& f) { return raisedMessage(f).id(); }

inline resource_core::MessageArgument num(std::int64_t v) {
    return resource_core::MessageArgument(v);
}
inline resource_core::MessageArgument str(const std::string& s) {
    return resource_core::MessageArgument(s);
}

} // namespace testing_support
