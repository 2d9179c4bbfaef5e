// What the set-up, step and life-cycle tests share: the message-argument helpers and a fixture
// that starts each test with an empty call log.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MessageAssertions.hpp"
#include "StepTestSupport.hpp"

namespace step_test {

using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;
using Log = std::vector<std::string>;

// Each test starts with an empty call log.
class LoggedCallTest : public ::testing::Test {
protected:
    void SetUp() override { callLog().clear(); }
};

} // namespace step_test
