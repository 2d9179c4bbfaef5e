// The foundation's stop for an internal consistency check that failed: nothing can go on.
#pragma once

namespace diag {

// Writes `text`, the source path, the line and the function to standard error, then stops the
// process with std::abort(). Never returns. Null texts are written as empty.
[[noreturn]] void terminate(const char* text, const char* source, int line, const char* function);

} // namespace diag
