// Diagnostics of the block-diagram services: creation, concatenation and throwing.
#include <dvsv/Diagnostic.hpp>

#include <utility>

#include "catalog/MessageText.hpp"

namespace except = foundation::core::except;

namespace {

// Own message first, then the appended diagnostics depth first, in append order.
void collectMessages(const dvsvDiagnosticImpl& d, std::vector<resource_core::BaseMsgID>& out) {
    out.push_back(d.message());
    for (const auto& item : d.items()) {
        collectMessages(*item, out);
    }
}

} // namespace

dvsvDiagnosticImpl* dvsvDiagnosticImpl::fromException(const except::IException& e) {
    resource_core::BaseMsgID msg;
    if (const auto* withId = dynamic_cast<const except::IMsgIDException*>(&e)) {
        msg = withId->getMessageID();
    } else if (dynamic_cast<const except::bad_alloc*>(&e) != nullptr) {
        msg = resource_core::BaseMsgID("quarnhost", "outOfMemory");
    } else {
        msg = resource_core::BaseMsgID("quarnhost:dvsv", "hostException", {e.convert_str()});
    }
    std::shared_ptr<except::IException> cause(e.clone());
    auto d = std::make_unique<dvsvDiagnosticImpl>(std::move(msg));
    d->cause_ = std::move(cause);
    return d.release();
}

const char* dvsv::DiagnosticException::what() const noexcept {
    try {
        what_ = host::detail::messageTextOrId(getMessageID());
        return what_.c_str();
    } catch (...) {
        return "error";
    }
}

dvsvDiagnosticImpl* dvsvCreateDiagnosticFromMessageID(const resource_core::BaseMsgID& msg) {
    return new dvsvDiagnosticImpl(msg);
}

dvsvDiagnosticImpl* dvsvConcatenateDiagnosticsNoCheck(dvsvDiagnosticImpl* a,
                                                      dvsvDiagnosticImpl* b) {
    // Both are owned from here on, so an allocation failure while appending frees them.
    std::unique_ptr<dvsvDiagnosticImpl> first(a);
    std::unique_ptr<dvsvDiagnosticImpl> second(b);
    if (!first) {
        return second.release();
    }
    if (second) {
        first->append(std::move(second));
    }
    return first.release();
}

int dvsvGetNumItemsInDiagnostic(const dvsvDiagnosticImpl* d) {
    if (d == nullptr) {
        return 0;
    }
    int n = 1;
    for (const auto& item : d->items()) {
        n += dvsvGetNumItemsInDiagnostic(item.get());
    }
    return n;
}

void dvsvThrowIExceptionFromDiagnostic(dvsvDiagnosticImpl* d, void* /*reserved*/) {
    std::unique_ptr<dvsvDiagnosticImpl> owned(d);
    if (!owned) {
        except::throwHostError(resource_core::BaseMsgID("quarnhost:dvsv", "emptyDiagnostic"));
    }
    if (owned->cause() && owned->items().empty()) {
        // The thrown object is a copy, so freeing the diagnostic during unwinding is safe.
        owned->cause()->rethrow();
    }
    std::vector<resource_core::BaseMsgID> messages;
    except::translateAllocFailure([&] { collectMessages(*owned, messages); });
    throw dvsv::DiagnosticException(std::move(messages));
}
