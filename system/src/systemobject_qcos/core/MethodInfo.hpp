// Bases of the framework's method infos, the signature builders they use, and member lookups.
#pragma once

#include <memory>
#include <string>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <soqcos/MethodInfo.hpp>
#include <soqcos/MethodInfoBases.hpp>

namespace soqcos {

// () -> (outputs "any" varargout).
std::unique_ptr<qcos::COSMethodSignature> createVarArgOutSignature();

// The argument type of the object in the library's signatures.
constexpr const char* kObjectArgumentType = "quarn.system.SystemImpl scalar";
// A new, empty signature.
std::unique_ptr<qcos::COSMethodSignature> newSignature();
// ("obj" : the object) -> (), the signature of most methods that take only the object.
std::unique_ptr<qcos::COSMethodSignature> createObjectOnlySignature();
// ("obj") -> ("flag" : "logical scalar").
std::unique_ptr<qcos::COSMethodSignature> createObjectToLogicalFlagSignature();
// ("obj") -> ("flag" : "any").
std::unique_ptr<qcos::COSMethodSignature> createObjectToAnyFlagSignature();
// ("obj") -> (a "struct").
std::unique_ptr<qcos::COSMethodSignature> createObjectToStructSignature();

// convertToLogicalScalar for the library's own callers: an empty value (or null) has no element
// to read and raises "QUARN:system:invalidLogicalReturn" with `sourceName`, the name of what gave
// the value (the author method whose answer it is, or the property being set).
bool convertToLogicalScalar(qxArray* value, const std::string& sourceName);

// The first method (property) of the class's member list whose name equals `name` exactly;
// a null pointer when there is none.
qcos::COSInterfacePtr findMethodInfoByName(const qcos::COSClass* cls, const std::string& name);
qcos::COSInterfacePtr findPropertyInfoByName(const qcos::COSClass* cls, const std::string& name);
qcos::COSInterfacePtr findPropertyInfoByName(const qcos::COSClass* cls,
                                             const qcos::COSNameID& name);
qcos::COSInterfacePtr findPropertyInfoByName(const qcos::COSClass* cls, const char* name);

} // namespace soqcos
