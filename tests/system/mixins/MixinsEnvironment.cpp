// Test environment of the mixin tests: the host, then the library, started once per process.
#include "LibraryEnvironment.hpp"

namespace {
::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::LibraryEnvironment);
} // namespace
