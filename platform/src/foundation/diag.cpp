// The foundation's stop for a failed internal consistency check.
#include <foundation/diag.hpp>

#include <cstdio>
#include <cstdlib>

namespace diag {

namespace {
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }
} // namespace

void terminate(const char* text, const char* source, int line, const char* function) {
    // One write per line, flushed before the process stops.
    std::fprintf(stderr, "Internal error: %s\n  at %s:%d\n  in %s\n", orEmpty(text),
                 orEmpty(source), line, orEmpty(function));
    std::fflush(stderr);
    std::abort();
}

} // namespace diag
