// Values, names and texts of the class-object system.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

struct qxArray;

namespace qcos {

// One 64-bit word per argument or result: the scalar itself for a declared "double scalar" or
// "logical scalar", otherwise a qxArray*. Which one it holds follows the declared type.
class COSValue {
public:
    COSValue() = default;
    COSValue(qxArray* array) : bits_(reinterpret_cast<std::uintptr_t>(array)) {} // NOLINT
    static COSValue fromDouble(double d) {
        COSValue v;
        std::memcpy(&v.bits_, &d, sizeof d);
        return v;
    }
    static COSValue fromBool(bool b) {
        COSValue v;
        v.bits_ = b ? 1u : 0u;
        return v;
    }
    qxArray* array() const {
        // The word holds either a raw scalar or an array pointer; this reads the pointer.
        return reinterpret_cast<qxArray*>( // NOLINT(performance-no-int-to-ptr)
            static_cast<std::uintptr_t>(bits_));
    }
    double scalarDouble() const {
        double d;
        std::memcpy(&d, &bits_, sizeof d);
        return d;
    }
    bool scalarBool() const { return bits_ != 0; }
    std::uint64_t bits() const { return bits_; }
    bool isNull() const { return bits_ == 0; }

private:
    std::uint64_t bits_ = 0;
};
static_assert(sizeof(COSValue) == 8, "a COSValue is one 64-bit word");

// Owned text.
class COSString {
public:
    COSString() = default;
    COSString(const char* s) : s_(s ? s : "") {}   // NOLINT
    COSString(std::string s) : s_(std::move(s)) {} // NOLINT
    const char* c_str() const { return s_.c_str(); }
    const std::string& str() const { return s_; }
    std::size_t size() const { return s_.size(); }
    bool operator==(const COSString& o) const { return s_ == o.s_; }

private:
    std::string s_;
};

// Interned name. Equal names have equal IDs; IDs are handed out in intern order, so ordering
// by ID is deterministic. A default-constructed name is empty (ID 0).
class COSNameID {
public:
    COSNameID() = default;
    COSNameID(const char* name);        // NOLINT
    COSNameID(const std::string& name); // NOLINT
    explicit COSNameID(const COSString& name) : COSNameID(name.str()) {}
    COSString toString() const;
    // Characters of the name; stable for the life of the process.
    const char* c_str() const;
    const std::string& str() const;
    std::uint32_t id() const { return id_; }
    bool isEmpty() const { return id_ == 0; }
    bool operator==(const COSNameID& o) const { return id_ == o.id_; }
    bool operator!=(const COSNameID& o) const { return id_ != o.id_; }
    bool operator<(const COSNameID& o) const { return id_ < o.id_; }

private:
    std::uint32_t id_ = 0;
};

} // namespace qcos

template <> struct std::hash<qcos::COSNameID> {
    std::size_t operator()(const qcos::COSNameID& n) const noexcept { return n.id(); }
};
