// Data-type questions about host arrays (enumeration and fixed-point objects) and the
// process-wide table of data-type ids.
#include <sysobj/DataTypeManager.hpp>

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>

#include <qcos/COSClass.hpp>
#include <resource_core/BaseMsgID.hpp>
#include <sysobj/ErrorHandling.hpp>

namespace sysobj {

namespace {

// Index = id.
constexpr std::array<const char*, 11> kBuiltInNames = {"double",  "single", "int8",  "uint8",
                                                       "int16",   "uint16", "int32", "uint32",
                                                       "boolean", "int64",  "uint64"};

constexpr int kFirstAllocatedId = static_cast<int>(kBuiltInNames.size());

int builtInIdOfName(const std::string& name) {
    for (std::size_t i = 0; i < kBuiltInNames.size(); ++i) {
        if (name == kBuiltInNames[i]) {
            return static_cast<int>(i);
        }
    }
    return DataTypeManager::kUnknown;
}

int builtInIdOfClass(qxClassID cls) {
    switch (cls) {
    case qxDOUBLE_CLASS:
        return 0;
    case qxSINGLE_CLASS:
        return 1;
    case qxINT8_CLASS:
        return 2;
    case qxUINT8_CLASS:
        return 3;
    case qxINT16_CLASS:
        return 4;
    case qxUINT16_CLASS:
        return 5;
    case qxINT32_CLASS:
        return 6;
    case qxUINT32_CLASS:
        return 7;
    case qxLOGICAL_CLASS:
        return 8;
    case qxINT64_CLASS:
        return 9;
    case qxUINT64_CLASS:
        return 10;
    default:
        return DataTypeManager::kUnknown;
    }
}

// Ids allocated by name (enumerations asked about, registered names) and the records of the
// registered ones. Records live in a deque, which never moves an element it keeps.
struct IdTable {
    std::unordered_map<std::string, int> idOfName;
    std::deque<DVTypeSys::DataType> records;
    std::unordered_map<int, DVTypeSys::DataType*> recordOfId;
    int nextId = kFirstAllocatedId;

    int idFor(const std::string& name) {
        auto found = idOfName.find(name);
        if (found != idOfName.end()) {
            return found->second;
        }
        const int id = nextId;
        idOfName.emplace(name, id);
        ++nextId;
        return id;
    }
};

// Never destroyed: records handed out stay valid until the process ends.
IdTable& table() {
    static auto* t = new IdTable();
    return *t;
}

} // namespace

bool DataTypeManager::isDTypeIdFromQxArrayEnum(const qxArray* a) {
    if (a == nullptr || !qxIsObject(a)) {
        return false;
    }
    const std::string className = qxGetClassName(a);
    // Borrowed: the class-object system keeps its classes.
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface(className.c_str());
    return cls != nullptr && cls->isEnumeration();
}

int DataTypeManager::getDTypeIdFromQxArray(const qxArray* a) {
    if (a == nullptr) {
        return kUnknown;
    }
    if (isDTypeIdFromQxArrayEnum(a)) {
        return table().idFor(qxGetClassName(a));
    }
    return builtInIdOfClass(qxGetClassID(a));
}

bool DataTypeManager::isBuiltInDataType(int id) { return id >= 0 && id < kFirstAllocatedId; }

std::string DataTypeManager::getDataTypeNameStr(int id) {
    if (isBuiltInDataType(id)) {
        return kBuiltInNames[static_cast<std::size_t>(id)];
    }
    const auto& records = table().recordOfId;
    auto found = records.find(id);
    return found != records.end() ? found->second->name : std::string();
}

int DataTypeManager::getDTypeIdFromName(const std::string& name) {
    const int builtIn = builtInIdOfName(name);
    if (builtIn != kUnknown) {
        return builtIn;
    }
    IdTable& t = table();
    auto found = t.idOfName.find(name);
    if (found == t.idOfName.end() || t.recordOfId.count(found->second) == 0) {
        return kUnknown; // an enumeration id that is not registered yet has no name
    }
    return found->second;
}

int DataTypeManager::registerDataType(DVTypeSys::DataType*& out, const std::string& name,
                                      int source) {
    if (name.empty() || builtInIdOfName(name) != kUnknown) {
        resource_core::CatalogMessage msg("quarnhost:sysobj", "invalidDataTypeName", name);
        sysObjHandleError(msg, true);
    }
    IdTable& t = table();
    const int id = t.idFor(name);
    auto found = t.recordOfId.find(id);
    if (found == t.recordOfId.end()) {
        t.records.push_back(DVTypeSys::DataType{name, id, source});
        found = t.recordOfId.emplace(id, &t.records.back()).first;
    }
    out = found->second;
    return id;
}

bool isFi(const qxArray* a) { return a != nullptr && qxIsObject(a) && qxIsA(a, "embedded.fi"); }

} // namespace sysobj
