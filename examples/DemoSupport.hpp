// What the demo's sections share: printing values and errors, the user's calls, and property
// access from inside an author method.
#pragma once

#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

namespace demo {

// A value as the demo prints it: a char row in quotes, numbers in brackets, "(none)" for null.
std::string text(const qxArray* a);
// A new 1-by-n double row.
qxArray* row(std::vector<double> values);

// Reads and writes a property from inside a method body, with the class's own access.
matrix::unique_array getProp(host::authoring::Call& c, const char* name);
void setProp(host::authoring::Call& c, const char* name, qxArray* value);
// A protected author method that prints its name when it runs.
host::authoring::Method trace(const char* name);

// An error as the user sees it: the message ID (for catalog errors) and the text.
void showError(const char* label, const foundation::core::except::IException& e);

// The user's calls; each prints what it does and what it gets, errors included.
void step(qxArray* obj, qxArray* input); // takes `input`
void call0(qxArray* obj, const char* method);
void set(qxArray* obj, const char* name, double value);
void setText(qxArray* obj, const char* name, const char* value);
// The call of `method` with one input and `nOut` outputs; the first output is printed.
void callWithInput(qxArray* obj, const char* method, double u, int nOut);

// The block diagram reaches an object's state through the library's exported Instance.
sysobj::SysObj* sysObjOf(qxArray* obj);

} // namespace demo
