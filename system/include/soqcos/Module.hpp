// Entry points and exported data of the module, as the host's loader finds them.
#pragma once

#include <cstdint>

#include <soqcos/Export.hpp>

namespace soqcos {

// The record that QueryQNFcnTable_systemobject_qcos hands to the loader. Read-only.
struct FunctionTableDescriptor {
    const void* const* functionTable; // the table: one null terminating word, no entries
    std::int32_t hostValue;           // meaning defined by the host
    std::uint8_t padding[4];
    std::int64_t buildTime;       // seconds since 1970-01-01 UTC
    std::int64_t reserved;        // zero
    const char* moduleIdentifier; // 36 characters, GUID groups joined by underscores
};

} // namespace soqcos

extern "C" {

// Starts the module: packages, classes, feature flags, data types. Later calls after a
// completed start do nothing; errors of the class-object system propagate.
SOQCOS_EXPORT void QNInitialize_systemobject_qcos();
// Stops the module: removes the two data types (once). Packages and classes stay registered.
SOQCOS_EXPORT void QNTerminate_systemobject_qcos();
SOQCOS_EXPORT const soqcos::FunctionTableDescriptor* QueryQNFcnTable_systemobject_qcos();

SOQCOS_EXPORT extern const char* systemobject_qcos_version;
SOQCOS_EXPORT extern const char* systemobject_qcos_build_date;
SOQCOS_EXPORT extern const char* systemobject_qcos_relative_path;

} // extern "C"
