// Test program entry: GoogleTest with the host's warning printing switched off (tests read the
// recorded warnings instead).
#include <gtest/gtest.h>

#include <host/Warnings.hpp>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    host::warnings().setPrinting(false);
    return RUN_ALL_TESTS();
}
