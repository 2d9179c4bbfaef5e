// The sections of the demo that live in files of their own; main runs them in order.
#pragma once

namespace demo {
void runSourceSets(); // a gain from its property or from a second input
void runBlock();      // a running sum driven only through the exported calls; one elaboration
void runGlobals();    // a counter that keeps its count in a global inside the System block
// A moving average cloned mid-run; saved, loaded into a fresh object and continued.
void runObjectServices();
} // namespace demo
