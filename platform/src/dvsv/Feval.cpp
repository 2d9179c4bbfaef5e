// Host-function calls that report failure as a returned diagnostic instead of throwing.
#include <dvsv/Diagnostic.hpp>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include <host/HostFunctions.hpp>
#include <qx/qxArray.hpp>

namespace except = foundation::core::except;

namespace {

// Every output slot is null on failure. The called function promises that already; an array
// it left behind anyway is destroyed rather than leaked.
void clearOutputs(int nOut, qxArray** outputs) noexcept {
    if (outputs == nullptr) {
        return;
    }
    for (int i = 0; i < nOut; ++i) {
        qxDestroyArray(outputs[i]);
        outputs[i] = nullptr;
    }
}

// The last resort when a diagnostic for the error cannot be built: catalog and key fit the
// strings' inline buffers, so only the diagnostic object itself needs memory.
dvsvDiagnosticImpl* outOfMemoryDiagnostic() {
    auto* d =
        new (std::nothrow) dvsvDiagnosticImpl(resource_core::BaseMsgID("quarnhost", "outOfMemory"));
    if (d == nullptr) {
        throw except::bad_alloc();
    }
    return d;
}

dvsvDiagnosticImpl* hostExceptionDiagnostic(const char* text) {
    return new dvsvDiagnosticImpl(
        resource_core::BaseMsgID("quarnhost:dvsv", "hostException", {std::string(text)}));
}

// Turns the exception in flight into a diagnostic.
dvsvDiagnosticImpl* diagnosticForCurrentException() {
    try {
        try {
            throw;
        } catch (const except::IException& e) {
            return dvsvDiagnosticImpl::fromException(e);
        } catch (const std::bad_alloc&) {
            return outOfMemoryDiagnostic();
        } catch (const std::exception& e) {
            return hostExceptionDiagnostic(e.what());
        } catch (...) {
            return hostExceptionDiagnostic("unknown error");
        }
    } catch (...) {
        // Building the diagnostic failed (allocation).
        return outOfMemoryDiagnostic();
    }
}

} // namespace

dvsvDiagnosticImpl* dvsvFEVAL_NoThrow(int nOut, qxArray** outputs, int nIn, qxArray** inputs,
                                      const char* name, bool /*trapErrors*/, void* /*reserved*/) {
    if (outputs != nullptr) {
        for (int i = 0; i < nOut; ++i) {
            outputs[i] = nullptr;
        }
    }
    try {
        // A host function may always store one result (its "ans"), even when none is asked for.
        // Callers that ask for none pass no output array, so the call gets a scratch slot whose
        // result is dropped. A missing array for a positive count is treated alike.
        std::vector<qxArray*> scratch;
        qxArray** slots = outputs;
        if (nOut < 1 || outputs == nullptr) {
            scratch.assign(static_cast<std::size_t>(std::max(nOut, 1)), nullptr);
            slots = scratch.data();
        }
        struct DropScratch {
            std::vector<qxArray*>& slots;
            ~DropScratch() { clearOutputs(static_cast<int>(slots.size()), slots.data()); }
        } dropScratch{scratch};
        host::callFunction(name != nullptr ? std::string(name) : std::string(), nOut, slots, nIn,
                           inputs);
        return nullptr;
    } catch (...) {
        clearOutputs(nOut, outputs);
        return diagnosticForCurrentException();
    }
}
