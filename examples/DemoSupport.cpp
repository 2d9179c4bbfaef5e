// The helpers the demo's sections share.
#include "DemoSupport.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <soqcos/Instance.hpp>

namespace demo {

using namespace host::authoring;
namespace except = foundation::core::except;

// Gives the demo's sections their printing, property access, ready-made method definitions and
// guarded calls. The trace and stepImpl builders return a Method that a section adds to its class,
// and their bodies go through getProp and setProp to reach non-public properties. The calling
// helpers print the call first, then its result or the host exception, so a refused call shows in
// the output and the demo goes on; callForOne and sysObjOf let exceptions through.
std::string text(const qxArray* a) {
    if (a == nullptr) {
        return "(none)";
    }
    if (qxIsChar(a)) {
        return "'" + qxArrayToUTF8(a) + "'";
    }
    // Numbers are listed in brackets: 1 and 2.5 give "[1 2.5]", an empty array gives "[]".
    std::string out = "[";
    const std::size_t n = qxGetNumberOfElements(a);
    const double* p =
        qxGetClassID(a) == qxDOUBLE_CLASS ? qxGetPr(const_cast<qxArray*>(a)) : nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        // %g writes at most six significant digits, so a separator, sign and exponent fit easily
        // in 32 characters.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%g", i == 0 ? "" : " ",
                      p != nullptr ? p[i] : qxGetScalar(a));
        out += buf;
    }
    return out + "]";
}

// Makes a 1-by-n array that the caller owns.
qxArray* row(std::vector<double> values) {
    qxArray* a = qxCreateDoubleMatrix(1, values.size());
    std::copy(values.begin(), values.end(), qxGetPr(a));
    return a;
}

matrix::unique_array getProp(Call& c, const char* name) {
    // The definition context of the running method is what gives access to protected properties
    // such as a discrete state.
    return matrix::unique_array(c.self()->getPropertyArray(name, c.definitionContext()));
}
void setProp(Call& c, const char* name, qxArray* value) {
    // Takes ownership at once, so the value is freed even when the set throws; callers must not
    // use it afterwards.
    matrix::unique_array owned(value);
    c.self()->setPropertyArray(name, owned.get(), c.definitionContext());
}

Method trace(const char* name) {
    // The body keeps the pointer, not a copy of the text, so name must outlive the class; string
    // literals do.
    return Method(name).in("obj").access(qcos::kAccessProtected).body([name](Call&) {
        std::printf("      %s\n", name);
    });
}

Method traceSetup() {
    return Method("setupImpl").in("obj").in("u").access(qcos::kAccessProtected).body([](Call&) {
        std::printf("      setupImpl\n");
    });
}

Method traceReset(const char* state, std::function<qxArray*()> initial) {
    return Method("resetImpl")
        .in("obj")
        .access(qcos::kAccessProtected)
        .body([state, initial = std::move(initial)](Call& c) {
            std::printf("      resetImpl\n");
            // initial runs at every reset and must return a new array each time, since setProp
            // frees it.
            setProp(c, state, initial());
        });
}

Method stepImpl() {
    // Has no body yet: the section adds its own with .body().
    return Method("stepImpl").in("obj").in("u").out("y").access(qcos::kAccessProtected);
}

void showError(const char* label, const except::IException& e) {
    // Only exceptions that carry a message identifier can show one; the others print their text
    // alone.
    if (const auto* msg = dynamic_cast<const except::IMsgIDException*>(&e)) {
        std::printf("    %s (%s): %s\n", label, msg->getMessageID().id().c_str(),
                    e.convert_str().c_str());
    } else {
        std::printf("    %s: %s\n", label, e.convert_str().c_str());
    }
}

void step(qxArray* obj, qxArray* input) {
    // Owns the caller's input from here, so it is freed on the error path too.
    matrix::unique_array in(input);
    std::printf("  step(%s)\n", text(in.get()).c_str());
    qxArray* out[1] = {nullptr};
    qxArray* args[2] = {obj, in.get()};
    try {
        host::callMethod("step", 1, out, 2, args);
        matrix::unique_array y(out[0]);
        std::printf("    -> %s\n", text(y.get()).c_str());
    } catch (const except::IException& e) {
        showError("error", e);
    }
}

void call0(qxArray* obj, const char* method) {
    std::printf("  %s()\n", method);
    qxArray* args[1] = {obj};
    qxArray* out[1] = {nullptr};
    try {
        host::callMethod(method, 0, out, 1, args);
    } catch (const except::IException& e) {
        showError("error", e);
    }
    // Stands after the try block so that an output left in the slot is freed whether or not the
    // call threw.
    qxDestroyArray(out[0]);
}

void set(qxArray* obj, const char* name, double value) {
    std::printf("  %s = %g\n", name, value);
    matrix::unique_array v(qxCreateDoubleScalar(value));
    try {
        // No client is passed, so this set comes from outside the class, unlike setProp.
        qxGetObjectElement(obj, 0)->setPropertyArray(name, v.get());
    } catch (const except::IException& e) {
        showError("refused", e);
    }
}

sysobj::SysObj* sysObjOf(qxArray* obj) {
    soqcos::Instance* instance = soqcos::getInstance(qxGetObjectElement(obj, 0));
    if (instance == nullptr) {
        throw except::InternalError("the demo's Ticker has no System object data");
    }
    // The pointer is borrowed from the object's instance; the caller must keep obj alive and not
    // delete it.
    return instance->getSysObj();
}

void callWithInput(qxArray* obj, const char* method, double u, int nOut) {
    matrix::unique_array in(qxCreateDoubleScalar(u));
    std::printf("  %s(%g)\n", method, u);
    qxArray* out[1] = {nullptr};
    qxArray* args[2] = {obj, in.get()};
    try {
        host::callMethod(method, nOut, out, 2, args);
        matrix::unique_array y(out[0]);
        // With nOut 0 no result is printed, though anything placed in the slot is still freed.
        if (nOut > 0) {
            std::printf("    -> %s\n", text(y.get()).c_str());
        }
    } catch (const except::IException& e) {
        showError("error", e);
    }
}

matrix::unique_array callForOne(const char* method, std::vector<qxArray*> args,
                                const qcos::COSClient* client) {
    // The arguments stay the caller's; only the single result is handed over.
    qxArray* out[1] = {nullptr};
    host::callMethod(method, 1, out, static_cast<int>(args.size()), args.data(), client);
    return matrix::unique_array(out[0]);
}

const qcos::COSClient* ownClient(const char* className) {
    return qcos::COSClass::getClassInterface(className)->getDefinitionContext();
}

void setText(qxArray* obj, const char* name, const char* value) {
    std::printf("  %s = '%s'\n", name, value);
    matrix::unique_array v(qxCreateString(value));
    try {
        qxGetObjectElement(obj, 0)->setPropertyArray(name, v.get());
    } catch (const except::IException& e) {
        showError("refused", e);
    }
}

} // namespace demo
