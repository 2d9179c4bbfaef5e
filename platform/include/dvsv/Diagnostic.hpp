// Diagnostics of the block-diagram services, and host calls that return one instead of throwing.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/COSValue.hpp>
#include <resource_core/BaseMsgID.hpp>

// A diagnostic: one message, and the diagnostics appended to it (its causes).
class dvsvDiagnosticImpl {
public:
    explicit dvsvDiagnosticImpl(resource_core::BaseMsgID msg) : msg_(std::move(msg)) {}
    // A diagnostic that wraps a caught exception, owned by the caller. Its message is the
    // exception's catalog message when it has one; "quarnhost:outOfMemory" for an allocation
    // failure; otherwise "quarnhost:dvsv:hostException" with the exception's text as argument.
    // The diagnostic keeps a copy of the exception as its cause.
    static dvsvDiagnosticImpl* fromException(const foundation::core::except::IException& e);
    const resource_core::BaseMsgID& message() const { return msg_; }
    const std::vector<std::unique_ptr<dvsvDiagnosticImpl>>& items() const { return items_; }
    void append(std::unique_ptr<dvsvDiagnosticImpl> d) { items_.push_back(std::move(d)); }
    // The exception this diagnostic stands for, when it came from one.
    const std::shared_ptr<foundation::core::except::IException>& cause() const { return cause_; }

private:
    resource_core::BaseMsgID msg_;
    std::vector<std::unique_ptr<dvsvDiagnosticImpl>> items_;
    std::shared_ptr<foundation::core::except::IException> cause_;
};

namespace dvsv {

// The user error thrown for a diagnostic. getMessageID() is the diagnostic's own message;
// messages() holds it followed by the messages of the appended diagnostics, depth first, in the
// order they were appended.
class DiagnosticException : public foundation::core::except::IMsgIDException,
                            public std::exception {
public:
    // `messages` must not be empty.
    explicit DiagnosticException(std::vector<resource_core::BaseMsgID> messages)
        : messages_(std::move(messages)) {}
    const std::vector<resource_core::BaseMsgID>& messages() const { return messages_; }
    const resource_core::BaseMsgID& getMessageID() const override { return messages_.front(); }
    const std::string& getClassName() const override { return className_; }
    foundation::core::except::IException* clone() const override {
        return new DiagnosticException(*this);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    const char* what() const noexcept override;

private:
    std::vector<resource_core::BaseMsgID> messages_;
    std::string className_;
    mutable std::string what_;
};

} // namespace dvsv

// New diagnostic for a message; owned by the caller.
dvsvDiagnosticImpl* dvsvCreateDiagnosticFromMessageID(const resource_core::BaseMsgID& msg);
// Appends `b` to `a` and returns `a` (or `b` when `a` is null); takes ownership of both.
dvsvDiagnosticImpl* dvsvConcatenateDiagnosticsNoCheck(dvsvDiagnosticImpl* a, dvsvDiagnosticImpl* b);
// The number of messages the diagnostic holds: its own and, recursively, those of the
// diagnostics appended to it; 0 for null.
int dvsvGetNumItemsInDiagnostic(const dvsvDiagnosticImpl* d);
// Throws the diagnostic as a foundation user exception and frees it. Never returns.
// A diagnostic made from a caught exception, with nothing appended, rethrows that exception
// unchanged (same type, message and class name). Any other diagnostic throws a
// dvsv::DiagnosticException with all its messages. A null diagnostic throws the host error
// "quarnhost:dvsv:emptyDiagnostic".
[[noreturn]] void dvsvThrowIExceptionFromDiagnostic(dvsvDiagnosticImpl* d, void* reserved);

// Calls the host function `name` (see host/HostFunctions.hpp). On success returns null and the
// caller owns the `nOut` output arrays; on failure returns a diagnostic (owned by the caller,
// made as by dvsvDiagnosticImpl::fromException; an exception outside the foundation family
// gives "quarnhost:dvsv:hostException" with its text) and leaves every output slot null, with
// nothing leaked. Never throws, except a foundation allocation exception when not even the
// diagnostic can be allocated. `trapErrors` and `reserved` are accepted for the callers' sake:
// every error is trapped.
dvsvDiagnosticImpl* dvsvFEVAL_NoThrow(int nOut, qxArray** outputs, int nIn, qxArray** inputs,
                                      const char* name, bool trapErrors, void* reserved);
