// The framework's sample-time specification: how a System object states its sample time to the
// block diagram.
#pragma once

namespace host::framework {

// Declares "quarn.system.SampleTimeSpecification".
void declareSampleTimeSpecification();

} // namespace host::framework
