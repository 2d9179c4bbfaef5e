// The framework class quarn.system.SampleTimeSpecification: how a System object states its sample
// time to the block diagram.
#pragma once

namespace host::framework {

// Declares "quarn.system.SampleTimeSpecification".
void declareSampleTimeSpecification();

} // namespace host::framework
