// Interning of class-object system names.
#include <qcos/COSValue.hpp>

#include <deque>
#include <mutex>
#include <unordered_map>

namespace qcos {
namespace {

// Maps each distinct name to a small integer and back, so equal names share one ID. The
// constructors go through intern(), which adds unseen names; str() reads the text back by index.
// Both take the table's mutex.
struct NameTable {
    std::mutex mutex;
    std::deque<std::string> names{std::string()}; // ID 0 is the empty name; deque keeps addresses
    std::unordered_map<std::string, std::uint32_t> ids{{std::string(), 0u}};
};

NameTable& table() {
    static NameTable* t = new NameTable(); // lives for the whole process
    return *t;
}

std::uint32_t intern(const std::string& name) {
    NameTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.ids.find(name);
    if (it != t.ids.end()) {
        return it->second;
    }
    // The ID is the index the name is about to get, so it must be read before push_back. With only
    // the empty name stored, the first new name gets 1.
    auto id = static_cast<std::uint32_t>(t.names.size());
    t.names.push_back(name);
    t.ids.emplace(name, id);
    return id;
}

} // namespace

COSNameID::COSNameID(const char* name) : id_(intern(name ? std::string(name) : std::string())) {}
COSNameID::COSNameID(const std::string& name) : id_(intern(name)) {}

const std::string& COSNameID::str() const {
    NameTable& t = table();
    // The lock covers only the lookup. The returned reference outlives it because push_back on a
    // deque leaves existing elements in place.
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.names[id_];
}
const char* COSNameID::c_str() const { return str().c_str(); }
COSString COSNameID::toString() const { return COSString(str()); }

} // namespace qcos
