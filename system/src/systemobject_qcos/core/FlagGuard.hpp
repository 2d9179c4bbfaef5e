// Scope guards for per-object flags: every flag the library changes for the length of a call is
// put back on every way out, also when an exception passes.
#pragma once

#include <cstdint>
#include <utility>

#include <sysobj/SysObj.hpp>

namespace soqcos::detail {

// Saves a flag, writes `value`, and writes the saved value back when the guard ends, so nested
// calls keep the outer value. The flag is a field of the SysObj, or a setting the SysObj keeps
// behind a getter and a setter.
template <class T> class [[nodiscard]] SaveAndRestore {
public:
    using Getter = T (sysobj::SysObj::*)() const;
    using Setter = void (sysobj::SysObj::*)(T);

    SaveAndRestore(T& flag, T value) : field_(&flag), saved_(flag) { *field_ = std::move(value); }
    SaveAndRestore(sysobj::SysObj& sysObj, Getter get, Setter set, T value)
        : owner_(&sysObj), set_(set), saved_((sysObj.*get)()) {
        (owner_->*set_)(std::move(value));
    }
    ~SaveAndRestore() {
        if (field_ != nullptr) {
            *field_ = std::move(saved_);
        } else {
            (owner_->*set_)(std::move(saved_));
        }
    }
    SaveAndRestore(const SaveAndRestore&) = delete;
    SaveAndRestore& operator=(const SaveAndRestore&) = delete;

    const T& saved() const { return saved_; }

private:
    T* field_ = nullptr;              // the field, or null for a setting
    sysobj::SysObj* owner_ = nullptr; // the setting's SysObj
    Setter set_ = nullptr;            // the setting's setter
    T saved_;
};

template <class T, class V> SaveAndRestore(T&, V) -> SaveAndRestore<T>;

// Refuses public writes of the tunable properties for its length: it writes the SysObj's
// tunable-write guard, whose 1 makes the property set refuse such a write, to 1 on entry and to
// 0 (writes allowed) on exit, each only while the object runs inside the System block at that
// moment. One that starts `AtEntry::allowed` writes 0 on entry instead, until `refuse` writes 1
// for the rest of its length.
class [[nodiscard]] TunableWriteRefusal {
public:
    enum class AtEntry { refused, allowed };

    explicit TunableWriteRefusal(sysobj::SysObj& sysObj, AtEntry atEntry = AtEntry::refused)
        : sysObj_(sysObj) {
        write(atEntry == AtEntry::refused ? 1 : 0);
    }
    ~TunableWriteRefusal() { write(0); }
    TunableWriteRefusal(const TunableWriteRefusal&) = delete;
    TunableWriteRefusal& operator=(const TunableWriteRefusal&) = delete;

    // Refuses the public tunable writes from here on, for instance after a set-up whose own
    // refusal allowed them again on its way out.
    void refuse() { write(1); }

private:
    void write(std::uint8_t value) {
        if (sysObj_.inSystemBlock != 0) {
            sysObj_.tunableWriteGuard = value;
        }
    }

    sysobj::SysObj& sysObj_;
};

} // namespace soqcos::detail
