// Data-type questions about host arrays: enumeration objects and fixed-point objects.
#include <sysobj/DataTypeManager.hpp>

#include <string>

#include <qcos/COSClass.hpp>

namespace sysobj {

bool DataTypeManager::isDTypeIdFromQxArrayEnum(const qxArray* a) {
    if (a == nullptr || !qxIsObject(a)) {
        return false;
    }
    const std::string className = qxGetClassName(a);
    // Borrowed: the class-object system keeps its classes.
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface(className.c_str());
    return cls != nullptr && cls->isEnumeration();
}

bool isFi(const qxArray* a) { return a != nullptr && qxIsObject(a) && qxIsA(a, "embedded.fi"); }

} // namespace sysobj
