// What the demo's sections share: printing values and errors, the user's calls, and property
// access from inside an author method.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <qcos/COSClient.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

namespace demo {

// The authoring names every section writes unqualified.
using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;

// A value as the demo prints it: a char row in quotes, numbers in brackets, "(none)" for null.
std::string text(const qxArray* a);
// A new 1-by-n double row.
qxArray* row(std::vector<double> values);

// Reads and writes a property from inside a method body, with the class's own access.
matrix::unique_array getProp(host::authoring::Call& c, const char* name);
void setProp(host::authoring::Call& c, const char* name, qxArray* value);
// A protected author method that prints its name when it runs.
host::authoring::Method trace(const char* name);
// A protected setupImpl(obj, u) that prints its name when it runs.
host::authoring::Method traceSetup();
// A protected resetImpl that prints its name and sets the property `state` to `initial()`.
host::authoring::Method traceReset(const char* state, std::function<qxArray*()> initial);
// A protected stepImpl(obj, u) -> y without its body: the section adds the body.
host::authoring::Method stepImpl();

// An error as the user sees it: the message ID (for catalog errors) and the text.
void showError(const char* label, const foundation::core::except::IException& e);

// The user's calls; each prints what it does and what it gets, errors included.
void step(qxArray* obj, qxArray* input); // takes `input`
void call0(qxArray* obj, const char* method);
void set(qxArray* obj, const char* name, double value);
void setText(qxArray* obj, const char* name, const char* value);
// The call of `method` with one input and `nOut` outputs; the first output is printed.
void callWithInput(qxArray* obj, const char* method, double u, int nOut);
// The call of `method` with `args` by `client` (the user by default), quietly, for one output.
matrix::unique_array callForOne(const char* method, std::vector<qxArray*> args,
                                const qcos::COSClient* client = qcos::COSGetPublicClient());
// The class's own code as a caller, as the framework's host-language code calls with it.
const qcos::COSClient* ownClient(const char* className);

// The block diagram reaches an object's state through the library's exported Instance.
sysobj::SysObj* sysObjOf(qxArray* obj);

} // namespace demo
