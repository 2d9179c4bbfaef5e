// The sections of the demo that live in files of their own; main runs them in order.
#pragma once

namespace demo {} // namespace demo
