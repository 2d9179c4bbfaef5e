// Data-type questions the state library answers about host arrays, and its data-type ids.
#pragma once

#include <string>

#include <qx/qxArray.hpp>

namespace DVTypeSys {

// A data type registered by name. The manager keeps every record for its own life; the
// record of a name never moves, so a pointer handed out by registerDataType stays valid.
struct DataType {
    std::string name;
    int id;
    int source; // what registered it, as the registering caller says (not interpreted here)
};

} // namespace DVTypeSys

namespace sysobj {

// One process-wide set of data-type ids. Built-in types have fixed ids 0 to 10, in the order
// "double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32", "boolean",
// "int64", "uint64". Every other id is allocated once, from 11 upwards, for a name: an
// enumeration class when an array of its members is first asked about, or a name when it is
// first registered. A name keeps its id for the life of the host.
class DataTypeManager {
public:
    // The id of no data type the manager knows.
    static constexpr int kUnknown = -10;

    // True when `a` is an object array whose class is an enumeration class. Null, non-object
    // arrays and objects of unknown classes give false. Never throws for those.
    static bool isDTypeIdFromQxArrayEnum(const qxArray* a);
    // The id of the data type of `a`: the built-in id of a numeric array's class (a logical
    // array reports "boolean", complexity does not count); for an array of an enumeration's
    // members the enumeration's id (allocated on the first ask, the same id ever after, and
    // kept by a later registration of the class name); kUnknown for null and anything else
    // (char, cell, struct, string arrays and objects of other classes).
    static int getDTypeIdFromQxArray(const qxArray* a);
    // True for the ids of the eleven built-in types.
    static bool isBuiltInDataType(int id);
    // The name of a built-in or registered id; "" for any other id, an enumeration id not
    // registered yet included.
    static std::string getDataTypeNameStr(int id);
    // The id of a built-in or registered name (exact, case-sensitive); kUnknown otherwise.
    static int getDTypeIdFromName(const std::string& name);
    // Binds `name` to its id and returns that id: the id already allocated for the name (an
    // enumeration class asked about before), else a new one. `out` points to the manager's
    // record of the name. Registering a name again returns the same record (its first source
    // stays). An empty name or the name of a built-in type is refused with
    // "quarnhost:sysobj:invalidDataTypeName" (the name); `out` is then left as it was.
    static int registerDataType(DVTypeSys::DataType*& out, const std::string& name, int source);
};

// True when `a` is a fixed-point object: an object array whose class is, or derives from,
// "embedded.fi". Null gives false.
bool isFi(const qxArray* a);

} // namespace sysobj
