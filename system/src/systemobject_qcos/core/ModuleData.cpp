// Texts the library exports for the host's loader: version, build date and relative path.
#include <soqcos/Module.hpp>

#include "core/BuildStamp.hpp"

extern "C" {

SOQCOS_EXPORT const char* systemobject_qcos_version = "1.0.0.0";
// "Mmm d yyyy", the UTC date of the build time in the function-table descriptor.
SOQCOS_EXPORT const char* systemobject_qcos_build_date = soqcos::build_stamp::kDateText;
SOQCOS_EXPORT const char* systemobject_qcos_relative_path = "bin\\win64\\systemobject_qcos.dll";

} // extern "C"
