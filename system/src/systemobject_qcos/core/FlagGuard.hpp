// Scope guards for per-object flags: every flag the library changes for the length of a call is
// put back on every way out, also when an exception passes.
#pragma once

#include <utility>

#include <sysobj/SysObj.hpp>

namespace soqcos::detail {

// Saves `flag`, writes `value`, and writes the saved value back when the guard ends, so nested
// calls keep the outer value.
template <class T> class [[nodiscard]] SaveAndRestore {
public:
    SaveAndRestore(T& flag, T value) : flag_(flag), saved_(flag) { flag_ = std::move(value); }
    ~SaveAndRestore() { flag_ = std::move(saved_); }
    SaveAndRestore(const SaveAndRestore&) = delete;
    SaveAndRestore& operator=(const SaveAndRestore&) = delete;

    const T& saved() const { return saved_; }

private:
    T& flag_;
    T saved_;
};

template <class T, class V> SaveAndRestore(T&, V) -> SaveAndRestore<T>;

// The tunable-write guard: 1 on entry and 0 on exit, each written only while the object runs
// inside the System block at that moment.
class [[nodiscard]] TunableWriteGuard {
public:
    explicit TunableWriteGuard(sysobj::SysObj& sysObj) : sysObj_(sysObj) {
        if (sysObj_.inSystemBlock != 0) {
            sysObj_.tunableWriteGuard = 1;
        }
    }
    ~TunableWriteGuard() {
        if (sysObj_.inSystemBlock != 0) {
            sysObj_.tunableWriteGuard = 0;
        }
    }
    TunableWriteGuard(const TunableWriteGuard&) = delete;
    TunableWriteGuard& operator=(const TunableWriteGuard&) = delete;

private:
    sysobj::SysObj& sysObj_;
};

} // namespace soqcos::detail
