// Object arrays and calls of class methods and package functions by name.
#include "Registry.hpp"

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>

// Bridges host arrays and class objects: it wraps objects in arrays, takes elements out, calls
// methods or package functions by name, and serves enumeration members and shared property access.
// The enumeration functions share two registry maps. omGetEnumerationMember fills them when a
// member is first asked for, and the readers then find an element's name and value by its object
// address. Property access takes its element from omGetLiveArrayElement and acts as the public
// client.
qxArray* omCreateQCOSScalar(const qcos::COSInterfacePtr& object) {
    const char* cls = qcos::cosClassNameOf(object.get());
    return qxCreateObjectArray(cls, {object.get()});
}

qxArray* omCreateQCOSEmpty(const char* className) { return qxCreateObjectArray(className, {}); }

// Gives null for a null array or one that holds no objects, so callers can test the result alone.
// The index is passed on unchecked.
qcos::COSInterface* omGetLiveArrayElement(const qxArray* array, std::size_t i) {
    if (array == nullptr || !qxIsObject(array)) {
        return nullptr;
    }
    return qxGetObjectElement(array, i);
}

qcos::COSInterface* omGetArrayElement(const qxArray* array, std::size_t i) {
    return omGetLiveArrayElement(array, i);
}

qxArray* omConstructObjectWithClient(const qcos::COSNameID& className, int nIn, qxArray* const* in,
                                     const qcos::COSClient* /*client*/) {
    // The stand-in's constructors are all public: the caller's context grants nothing more.
    return host::construct(className.str().c_str(), nIn, in);
}

// Tries classID as a class first and as a package name second. False means that no such function
// or method was found or, with trapErrors set, that an IException was raised on the way.
// Exceptions of other types pass through even when trapErrors is set.
bool omCallMethod(const qcos::COSNameID& classID, const char* methodName,
                  const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs,
                  int nInArgs, const qcos::COSValue* inArgs, bool trapErrors) {
    using namespace qcos;
    try {
        COSClass* cls = COSClass::getClassInterface(classID);
        // With no class of that name, classID is taken as the package part: "pkg" and "fn" become
        // "pkg.fn".
        if (cls == nullptr) {
            // A package function: arrays in and out.
            const std::string fn = classID.str() + "." + methodName;
            if (!host::hasFunction(fn)) {
                return false;
            }
            // A negative count is clamped to 0 here, as a direct cast to size_t would ask for a
            // huge vector. The loop below then runs zero times.
            std::vector<qxArray*> in(static_cast<std::size_t>(std::max(nInArgs, 0)));
            for (int i = 0; i < nInArgs; ++i) {
                in[static_cast<std::size_t>(i)] = inArgs[i].array();
            }
            const int nOut = std::max(nOutArgs, 0);
            // Holds at least one slot, but the call receives the pointer only when nOut is above
            // 0.
            std::vector<qxArray*> out(static_cast<std::size_t>(std::max(nOut, 1)), nullptr);
            // Asked for nothing, the call is given no room: an answer the function gives anyway
            // is dropped by the call, not left in a slot nobody reads.
            host::callFunction(fn, nOut, nOut > 0 ? out.data() : nullptr, nInArgs, in.data());
            for (int i = 0; i < nOut; ++i) {
                outArgs[i] = COSValue(out[static_cast<std::size_t>(i)]);
            }
            return true;
        }
        COSInterface* member = cls->findMethodMember(methodName);
        if (member == nullptr) {
            return false;
        }
        const COSMethodInfo* mi = cosiToMethod(member);
        // Access is judged against the class that defines the member, which cosiClassOfMember
        // gives, and not simply against cls. A refusal is raised as an error, unlike an unknown
        // method, which just returns false.
        if (!hasAccess(client, mi->getMemberAccess(), mi->getExtendedAccess(),
                       cosiClassOfMember(member))) {
            hostError("methodAccessDenied", {std::string(methodName), cls->getFullName()});
        }
        mi->invoke(client, nOutArgs, outArgs, nInArgs, inArgs);
        return true;
    } catch (const foundation::core::except::IException&) {
        if (trapErrors) {
            return false;
        }
        throw;
    }
}

// Converts a copy because the conversion works in place and the caller's array is const. Null in
// gives null out.
qxArray* qcosConvertArrayToInternal(const qxArray* value, int /*mode*/) {
    if (value == nullptr) {
        return nullptr;
    }
    qxArray* copy = qxCreateSharedCopy(value);
    qxConvertToInternalInPlace(copy);
    return copy;
}

namespace {

// Looks the object up by address. Null means that it is not registered as an enumeration member;
// otherwise the pointer leads into the registry's own entry, so callers must not free it.
const qcos::Registry::EnumMember* enumMemberOf(const qcos::COSInterface* o) {
    auto& members = qcos::registry().enumMembers;
    auto it = members.find(o);
    return it != members.end() ? &it->second : nullptr;
}

const host::authoring::ClassDef* hostDefinitionOf(const qcos::COSClass* cls) {
    return static_cast<const host::authoring::ClassDef*>(qcos::COSHostAccess::hostDefinition(cls));
}

} // namespace

// Builds an int64 matrix with the same rows and columns as the enumeration array, so a 2-by-3
// input gives a 2-by-3 result. One element that is not a registered member makes the whole result
// null.
qxArray* omGetUnderlyingArray(const qxArray* enumValue) {
    if (enumValue == nullptr || !qxIsObject(enumValue)) {
        return nullptr;
    }
    const std::size_t n = qxGetNumberOfElements(enumValue);
    // Values are gathered before the output array is created, so the early return in the loop has
    // no array to free.
    std::vector<std::int64_t> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto* m = enumMemberOf(qxGetObjectElement(enumValue, i));
        if (m == nullptr) {
            return nullptr;
        }
        values[i] = m->value;
    }
    qxArray* out =
        qxCreateNumericMatrix(qxGetM(enumValue), qxGetN(enumValue), qxINT64_CLASS, qxREAL);
    std::copy(values.begin(), values.end(), static_cast<std::int64_t*>(qxGetData(out)));
    return out;
}

// The returned text belongs to the registry entry; the caller must not free it.
const char* omGetEnumerationMemberName(const qxArray* enumValue, std::size_t i) {
    if (enumValue == nullptr || !qxIsObject(enumValue)) {
        return nullptr;
    }
    const auto* m = enumMemberOf(qxGetObjectElement(enumValue, i));
    return m != nullptr ? m->name.c_str() : nullptr;
}

// Unlike the name lookup above, an index past the end is answered here with a default name ID.
qcos::COSNameID omGetEnumerationID(const qxArray* enumValue, std::size_t i) {
    if (enumValue == nullptr || !qxIsObject(enumValue) || i >= qxGetNumberOfElements(enumValue)) {
        return {};
    }
    const auto* m = enumMemberOf(qxGetObjectElement(enumValue, i));
    return m != nullptr ? qcos::COSNameID(m->name) : qcos::COSNameID();
}

// A null name, an unknown class or a class without a host definition gives an empty list, not an
// error. Names come in the order of the definition's member list.
std::vector<std::string> omGetEnumerationMemberNames(const char* className) {
    qcos::COSClass* cls = className != nullptr
                              ? qcos::COSClass::getClassInterface(qcos::COSNameID(className))
                              : nullptr;
    const host::authoring::ClassDef* def = cls != nullptr ? hostDefinitionOf(cls) : nullptr;
    std::vector<std::string> names;
    if (def != nullptr) {
        names.reserve(def->enumMembers_.size());
        for (const auto& member : def->enumMembers_) {
            names.push_back(member.first);
        }
    }
    return names;
}

// Returns a new 1-by-1 array around the member's single object. The first request creates and
// registers that object; later ones find it under "<class>.<member>", so the same member is the
// same object each time. An unknown class or member ends in the error at the bottom.
qxArray* omGetEnumerationMember(const char* className, const char* member) {
    using namespace qcos;
    Registry& r = registry();
    const std::string key = std::string(className) + "." + member;
    auto found = r.enumObjects.find(key);
    if (found != r.enumObjects.end()) {
        return qxCreateObjectArray(className, {found->second});
    }
    COSClass* cls = COSClass::getClassInterface(COSNameID(className));
    const host::authoring::ClassDef* def = cls != nullptr ? hostDefinitionOf(cls) : nullptr;
    if (def != nullptr) {
        for (const auto& [name, value] : def->enumMembers_) {
            if (name != member) {
                continue;
            }
            COSInterface* o = createPlainObject(cls);
            // A plain object starts with reference count 0, so the registry needs its own
            // reference. Without it, releasing the last array could leave both maps with a
            // dangling pointer.
            cosRetain(o); // members live as long as the host
            // Both maps must be filled: this one lets the readers go from object to name and
            // value, the next lets later requests go from key to object.
            r.enumMembers[o] = Registry::EnumMember{name, value};
            r.enumObjects[key] = o;
            return qxCreateObjectArray(className, {o});
        }
    }
    hostError("noSuchProperty", {std::string(member), std::string(className)});
}

qxArray* qxGetPropertyShared(const qxArray* objects, std::size_t index, const char* name) {
    qcos::COSInterface* o = omGetLiveArrayElement(objects, index);
    if (o == nullptr) {
        // The message shows a one-based index, so index 0 is reported as 1.
        foundation::core::except::throwHostError(resource_core::BaseMsgID(
            "quarnhost:qx", "invalidIndex", {static_cast<std::int64_t>(index + 1)}));
    }
    return o->getPropertyArray(name, qcos::COSGetPublicClient());
}

void qxSetPropertyShared(const qxArray* objects, std::size_t index, const char* name,
                         const qxArray* value) {
    qcos::COSInterface* o = omGetLiveArrayElement(objects, index);
    if (o == nullptr) {
        foundation::core::except::throwHostError(resource_core::BaseMsgID(
            "quarnhost:qx", "invalidIndex", {static_cast<std::int64_t>(index + 1)}));
    }
    o->setPropertyArray(name, value, qcos::COSGetPublicClient());
}
