// The names that the tests of author classes write unqualified, after
// `using namespace testing_support::authoring_names;`: the authoring builders and the message
// assertions.
#pragma once

#include <host/Authoring.hpp>

#include "MessageAssertions.hpp"

namespace testing_support::authoring_names {
using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using testing_support::raisedMessage;
using testing_support::str;
} // namespace testing_support::authoring_names
