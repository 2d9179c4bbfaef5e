// The foundation's stop for a failed internal check.
#include <gtest/gtest.h>

#include <foundation/diag.hpp>

namespace {

// Runs diag::terminate in a child process and matches its stderr; the pattern's dot accepts the
// backslash in the path, and null strings print as empty.
TEST(DiagDeathTest, TerminateWritesWhatAndWhereThenAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(diag::terminate("Validation not performed", "lib\\part", 200, "void f(int)"),
                 "Validation not performed\n  at lib.part:200\n  in void f\\(int\\)");
    EXPECT_DEATH(diag::terminate(nullptr, nullptr, 0, nullptr), "Internal error: \n  at :0");
}

} // namespace
