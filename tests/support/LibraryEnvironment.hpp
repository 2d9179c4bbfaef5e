// Test environment of the library's test programs: the host, then the library, started once per
// process.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include <host/Host.hpp>
#include <soqcos/Module.hpp>

namespace testing_support {

// Start-up tests run in a fresh child process and start the host themselves.
inline bool isStartUpChild() {
    const std::string internal = GTEST_FLAG_GET(internal_run_death_test);
    const std::string filter = GTEST_FLAG_GET(filter);
    return !internal.empty() && filter.rfind("ModuleStartUp", 0) == 0;
}

class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (isStartUpChild()) {
            return;
        }
        host::initialize();
        QNInitialize_systemobject_qcos();
    }
};

} // namespace testing_support
