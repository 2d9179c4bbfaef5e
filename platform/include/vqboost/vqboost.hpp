// The host's name for its Boost distribution.
#pragma once

#include <boost/any.hpp>
#include <boost/variant.hpp>

namespace vqboost = boost;
