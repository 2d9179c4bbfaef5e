// The state library's reporting functions: catalog errors become exceptions, warnings go to
// the host's warning sink.
#include <sysobj/ErrorHandling.hpp>

#include <foundation/except.hpp>
#include <host/Warnings.hpp>

// `isError` is accepted for the callers' sake; a raise always throws, as the callers rely on
// it never returning.
void sysObjHandleError(const resource_core::BaseMsgID& msg, bool /*isError*/) {
    throw foundation::core::except::MsgIDException(msg);
}

void sysObjHandleError(const resource_core::BaseMsgID& msg, const std::string& className,
                       bool /*isError*/) {
    throw foundation::core::except::MsgIDException(msg, className);
}

void sysObjHandleError(const resource_core::BaseMsgID& msg, const char* className, bool isError) {
    sysObjHandleError(msg, std::string(className ? className : ""), isError);
}

void sysObjHandleWarning(const resource_core::BaseMsgID& msg) { host::warnings().issue(msg); }
