// Host functions callable by name: plain functions, package functions, class static methods,
// constructors, and methods reached through their first argument.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <qcos/COSClient.hpp>
#include <qx/qxArray.hpp>

namespace host {

// A host function works on arrays: `in` are borrowed; it stores `nOut` new arrays in `out`
// (owned by the caller).
using HostFunction = std::function<void(int nOut, qxArray** out, int nIn, qxArray* const* in)>;

// Registers (or replaces) a function under its full name ("enumeration",
// "quarn.system.internal.getConstrainedSetType", "stepQex" ...).
void registerFunction(const std::string& name, HostFunction f);
void unregisterFunction(const std::string& name);
bool hasFunction(const std::string& name);
// How often the function of that name was called since registration.
int callCount(const std::string& name);

// Calls `name`: a registered function; else, when the first argument is an object that has a
// public method of that name, that method; else a constructor of the class of that name.
// Throws a host error ("quarnhost:function:undefinedFunction") when none applies. On an
// exception every output slot is null and nothing is leaked. `out` has room for max(nOut, 1)
// values, or is null when nOut is 0 (a result the callee gives anyway is then dropped).
void callFunction(const std::string& name, int nOut, qxArray** out, int nIn, qxArray* const* in);

// Calls the public method `name` on an object with array arguments (the object is `in[0]`),
// converting arguments and results per the method's signature, as the host does for a user's
// call. Access is checked against `client`.
void callMethod(const char* name, int nOut, qxArray** out, int nIn, qxArray* const* in,
                const qcos::COSClient* client = qcos::COSGetPublicClient());

// Creates an object of the class (its constructors run) and returns the array of it.
qxArray* construct(const char* className, int nIn = 0, qxArray* const* in = nullptr);

// The host function dispatcher: available by default; tests may switch it off.
bool isDispatcherAvailable();
void setDispatcherAvailable(bool available);
// The built-in class ID of a class name (1 to 19), or 0 when the name is not a built-in class.
int dispatcherBuiltinClassID(const char* name);

// Feature flags registered by components.
struct Feature {
    std::string name;
    int defaultValue;
};
const std::vector<Feature>& registeredFeatures();

} // namespace host

// Throwing call of a host function by name (see host::callFunction).
void qexCallQUARN(int nOut, qxArray** out, int nIn, qxArray* const* in, const char* name);
// The same, for the host's built-in functions.
void omCallBuiltin(const char* name, int nOut, qxArray** out, int nIn, qxArray* const* in);
// Registers a feature flag with its default value.
void svRegisterFeature(const char* name, int defaultValue, void* reserved1, void* reserved2);
