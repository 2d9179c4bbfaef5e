// Diagnostics of the block-diagram services, and host calls that return one instead of throwing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <qcos/COSValue.hpp>
#include <resource_core/BaseMsgID.hpp>

namespace foundation::core::except {
class IException;
}

// A diagnostic: one message, and the diagnostics appended to it (its causes).
class dvsvDiagnosticImpl {
public:
    explicit dvsvDiagnosticImpl(resource_core::BaseMsgID msg) : msg_(std::move(msg)) {}
    // A diagnostic that wraps a caught exception (its message, when it has one).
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

// New diagnostic for a message; owned by the caller.
dvsvDiagnosticImpl* dvsvCreateDiagnosticFromMessageID(const resource_core::BaseMsgID& msg);
// Appends `b` to `a` and returns `a` (or `b` when `a` is null); takes ownership of both.
dvsvDiagnosticImpl* dvsvConcatenateDiagnosticsNoCheck(dvsvDiagnosticImpl* a, dvsvDiagnosticImpl* b);
// Throws the diagnostic as a foundation user exception and frees it. Never returns.
[[noreturn]] void dvsvThrowIExceptionFromDiagnostic(dvsvDiagnosticImpl* d, void* reserved);

// Calls the host function `name` (see host/HostFunctions.hpp). On success returns null and the
// caller owns the `nOut` output arrays; on failure returns a diagnostic (owned by the caller) and
// leaves every output slot null. Never throws a foundation exception.
dvsvDiagnosticImpl* dvsvFEVAL_NoThrow(int nOut, qxArray** outputs, int nIn, qxArray** inputs,
                                      const char* name, bool trapErrors, void* reserved);
