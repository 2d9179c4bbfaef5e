// Object arrays and calls into the class-object system by name.
#pragma once

#include <string>
#include <vector>

#include <qcos/COSClass.hpp>
#include <qx/qxArray.hpp>

// The array of one object (an owning reference to it). Owned by the caller.
qxArray* omCreateQCOSScalar(const qcos::COSInterfacePtr& object);
// An empty (0-by-0) object array of the named class. Owned by the caller.
qxArray* omCreateQCOSEmpty(const char* className);
// Element i of an object array, the live object (for an object whose deletion is under way
// still the object). Null when out of range or not an object array.
qcos::COSInterface* omGetLiveArrayElement(const qxArray* array, std::size_t i);
// Element i as stored, whatever its state.
qcos::COSInterface* omGetArrayElement(const qxArray* array, std::size_t i);
// For an enumeration value array: a new int64 array of the same size holding each element's
// underlying value (owned by the caller). Null when the array holds no enumeration values.
qxArray* omGetUnderlyingArray(const qxArray* enumValue);
// For an enumeration value array: the member name of element i (null when not a member).
const char* omGetEnumerationMemberName(const qxArray* enumValue, std::size_t i);
// The array of the enumeration member `member` of class `className` (owned by the caller); each
// member is one object for the life of the host. Host error when there is no such member.
qxArray* omGetEnumerationMember(const char* className, const char* member);
// The name ID of the member that element i of an enumeration value array is; empty when the
// element is not an enumeration member (or the array is not an object array, or i is out of range).
qcos::COSNameID omGetEnumerationID(const qxArray* enumValue, std::size_t i);
// The member names of an enumeration class in the order the class declares them; empty for a
// class without members or a class the host does not know.
std::vector<std::string> omGetEnumerationMemberNames(const char* className);

// Constructs an object of the class named `className` with `nIn` arguments (borrowed) and
// returns the array of it (owned by the caller). `client` is the caller's context; the
// constructors run with their own classes' contexts. Host errors of the look-up and of the
// constructors propagate, with nothing left allocated.
qxArray* omConstructObjectWithClient(const qcos::COSNameID& className, int nIn, qxArray* const* in,
                                     const qcos::COSClient* client);

// A property of element `index` of an object array, read with the public client: a new array
// owned by the caller.
qxArray* qxGetPropertyShared(const qxArray* objects, std::size_t index, const char* name);
// Sets a property of element `index` of an object array with the public client, as an ordinary
// property set (access checks, the class's custom set); the value is copied, not taken.
void qxSetPropertyShared(const qxArray* objects, std::size_t index, const char* name,
                         const qxArray* value);

// Calls the method `methodName` of the class `classID` (that class's first method of the name,
// not an override in a subclass), or, when `classID` names a package, the package function
// `<package>.<methodName>`. Arguments and results are COSValues in the representation of the
// callee's signature. Access is checked against `client`. Returns false when no such method or
// function exists (outputs untouched). Errors of the callee propagate, unless `trapErrors`,
// in which case they are swallowed and false is returned.
bool omCallMethod(const qcos::COSNameID& classID, const char* methodName,
                  const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs,
                  int nInArgs, const qcos::COSValue* inArgs, bool trapErrors);

// Converts a value to the internal form used while it is contained in a property.
// Returns a new array owned by the caller (null for null).
qxArray* qcosConvertArrayToInternal(const qxArray* value, int mode);
