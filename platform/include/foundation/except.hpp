// The foundation exception family that every error of the host and the library belongs to.
#pragma once

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <resource_core/BaseMsgID.hpp>

namespace foundation::core::except {

// Root of the family.
class IException {
public:
    virtual ~IException() = default;
    virtual IException* clone() const = 0;
    [[noreturn]] virtual void rethrow() const = 0;
    // Text of the error in the host's current locale (UTF-8).
    virtual std::string convert_str() const = 0;
    virtual std::string convert_str(bool /*withIdentifier*/) const { return convert_str(); }
    virtual std::u16string ToUstringImpl() const;
};

// Errors that a user sees: catalog errors, errors of author methods, thrown diagnostics.
class IUserException : public IException {};

// Internal faults of the host or the library.
class IInternalException : public IException {};

// A user error that carries its catalog message.
class IMsgIDException : public IUserException {
public:
    virtual const resource_core::BaseMsgID& getMessageID() const = 0;
    // The class name of the object concerned, or "" when none was given.
    virtual const std::string& getClassName() const = 0;
    using IException::convert_str;
    std::string convert_str() const override;
};

namespace detail {
template <class T>
using ExceptionInterface =
    std::conditional_t<std::is_base_of_v<resource_core::BaseMsgID, T>, IMsgIDException, T>;

// Holds the message of a message-typed exception.
template <class T, bool IsMessage = std::is_base_of_v<resource_core::BaseMsgID, T>>
class MessageHolder : public IMsgIDException {
public:
    MessageHolder() = default;
    explicit MessageHolder(T msg, std::string className = {})
        : msg_(std::move(msg)), className_(std::move(className)) {}
    const resource_core::BaseMsgID& getMessageID() const override { return msg_; }
    const std::string& getClassName() const override { return className_; }

private:
    T msg_;
    std::string className_;
};
template <class T> class MessageHolder<T, false> : public T {};
} // namespace detail

// `Exception<Interface, Std>`: a concrete exception of the given interface that is also a `Std`
// (constructed from the remaining arguments, e.g. a text for std::runtime_error); or, when the
// first argument is a catalog message class, a message exception carrying that message and the
// class name of the object concerned.
template <class T, class Std = std::exception>
class Exception : public detail::MessageHolder<T>, public Std {
    static constexpr bool kIsMessage = std::is_base_of_v<resource_core::BaseMsgID, T>;

public:
    Exception() = default;
    template <class U = T,
              std::enable_if_t<std::is_base_of_v<resource_core::BaseMsgID, U>, int> = 0>
    explicit Exception(U msg, std::string className = {})
        : detail::MessageHolder<T>(std::move(msg), std::move(className)) {}
    template <class A, class... More, class U = T,
              std::enable_if_t<!std::is_base_of_v<resource_core::BaseMsgID, U> &&
                                   std::is_constructible_v<Std, A, More...>,
                               int> = 0>
    explicit Exception(A&& a, More&&... more)
        : Std(std::forward<A>(a), std::forward<More>(more)...) {}

    IException* clone() const override { return new Exception(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }
    using IException::convert_str;
    std::string convert_str() const override {
        if constexpr (kIsMessage) {
            return IMsgIDException::convert_str();
        } else if constexpr (!std::is_same_v<Std, std::exception>) {
            return Std::what();
        } else {
            return std::string("internal error (") + typeid(*this).name() + ")";
        }
    }
    const char* what() const noexcept override {
        if constexpr (!kIsMessage && !std::is_same_v<Std, std::exception>) {
            return Std::what();
        } else {
            try {
                what_ = convert_str();
                return what_.c_str();
            } catch (...) {
                return "error";
            }
        }
    }

private:
    mutable std::string what_;
};

// The error that the state library raises for a catalog message.
using MsgIDException = Exception<resource_core::BaseMsgID>;

// Allocation failure.
class bad_alloc : public IUserException, public std::bad_alloc {
public:
    IException* clone() const override { return new bad_alloc(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }
    // The catalog text of "quarnhost:outOfMemory".
    using IException::convert_str;
    std::string convert_str() const override;
    // A fixed text: what() must not need memory to report a lack of it.
    const char* what() const noexcept override { return "Out of memory."; }
};

// Thrown by the host's internal consistency checks.
class InternalError : public IInternalException, public std::exception {
public:
    explicit InternalError(std::string text) : text_(std::move(text)) {}
    IException* clone() const override { return new InternalError(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }
    using IException::convert_str;
    std::string convert_str() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Raises a catalog message as a user error of the host itself (host-owned keys).
[[noreturn]] void throwHostError(const resource_core::BaseMsgID& msg);

// Runs `f`; a std::bad_alloc becomes the foundation allocation exception.
template <class F> decltype(auto) translateAllocFailure(F&& f) {
    try {
        return f();
    } catch (const bad_alloc&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw bad_alloc();
    }
}

} // namespace foundation::core::except
