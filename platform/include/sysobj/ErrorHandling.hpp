// How the state library reports catalog errors and warnings.
#pragma once

#include <string>

#include <resource_core/BaseMsgID.hpp>

// Raise `msg` as an error (foundation::core::except::MsgIDException). Never returns.
[[noreturn]] void sysObjHandleError(const resource_core::BaseMsgID& msg, bool isError);
// The same with the class name of the object concerned.
[[noreturn]] void sysObjHandleError(const resource_core::BaseMsgID& msg,
                                    const std::string& className, bool isError);
[[noreturn]] void sysObjHandleError(const resource_core::BaseMsgID& msg, const char* className,
                                    bool isError);
// Issue `msg` as a warning (host::warnings()) and return.
void sysObjHandleWarning(const resource_core::BaseMsgID& msg);
