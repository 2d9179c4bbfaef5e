// Texts the library exports for the host's loader: version, build date and relative path.
#include <soqcos/Module.hpp>

extern "C" {

SOQCOS_EXPORT const char* systemobject_qcos_version = "1.0.0.0";
// __DATE__ is "Mmm dd yyyy" with a blank before a one-digit day; the loader expects
// month, day and year separated by single blanks.
SOQCOS_EXPORT const char* systemobject_qcos_build_date = soqcos::detail::buildDate();
SOQCOS_EXPORT const char* systemobject_qcos_relative_path = "bin\\win64\\systemobject_qcos.dll";

} // extern "C"
