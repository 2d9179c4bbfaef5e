// Visibility of the library's exported functions, classes and data.
#pragma once

#if defined(_WIN32)
#define SOQCOS_EXPORT __declspec(dllexport)
#else
#define SOQCOS_EXPORT __attribute__((visibility("default")))
#endif
