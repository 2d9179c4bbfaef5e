// "quarn.system.SourceSet": how a property of a System class may take its value from a source
// other than its own storage, and which logical properties of the object decide that.
//
//   gainSet = quarn.system.SourceSet('PropertyOrInput', 'GainFromInput');
//   gainSet = quarn.system.SourceSet('PropertyOrMethod', 'GainComputed', 'computeGain');
//   gainSet = quarn.system.SourceSet('PropertyOrInput', 'GainFromInput', 'GainEnabled');
//   getControlPropertyName(gainSet, false)  -> 'GainFromInput'
//   getControlPropertyName(gainSet, true)   -> 'GainEnabled' (the first name when there is no
//                                              enable control)
//
// Constructor forms (every argument a non-empty char row vector):
//   SourceSet('PropertyOrInput', control)                    SourceSet(..., control, enable)
//   SourceSet('PropertyOrMethod', control, methodName)       SourceSet(..., methodName, enable)
//   SourceSet('PropertyOnly', control)
// Anything else raises "quarnhost:cos:invalidArgumentType" (the class name, the argument's
// position, what it should be). Without arguments the object states nothing (kind "").
#include "SourceSet.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

namespace host::framework {

namespace {

using authoring::Call;
using authoring::ClassDef;
using authoring::Method;
using authoring::Prop;

constexpr const char* kClassName = "quarn.system.SourceSet";

[[noreturn]] void refuseArgument(std::int64_t position, const char* expected) {
    foundation::core::except::throwHostError(
        resource_core::BaseMsgID("quarnhost:cos", "invalidArgumentType",
                                 {std::string(kClassName), position, std::string(expected)}));
}

bool isNonEmptyCharRow(const qxArray* a) {
    return a != nullptr && qxIsChar(a) && qxGetDimensions(a).size() == 2 && qxGetM(a) == 1 &&
           qxGetN(a) > 0;
}

// The text of constructor argument `i` (1-based after the object).
std::string nameArgument(const Call& c, int i) {
    const qxArray* a = c.in(i);
    if (!isNonEmptyCharRow(a)) {
        refuseArgument(i, "non-empty char row vector");
    }
    return qxArrayToUTF8(a);
}

bool isKnownKind(const std::string& kind) {
    for (const char* known : kSourceSetKinds) {
        if (kind == known) {
            return true;
        }
    }
    return false;
}

void store(const Call& c, const char* property, const std::string& text) {
    const matrix::unique_array value(qxCreateString(text.c_str()));
    c.self()->setPropertyArray(property, value.get(), c.definitionContext());
}

// SourceSet(kind, control, ...): see the forms above.
void construct(Call& c) {
    const int given = c.nargin() - 1;
    if (given <= 0) {
        return; // the empty description of a default object
    }
    const std::string kind = nameArgument(c, 1);
    if (!isKnownKind(kind)) {
        refuseArgument(1, "PropertyOrInput, PropertyOrMethod or PropertyOnly");
    }
    const bool method = kind == "PropertyOrMethod";
    const int minimum = method ? 3 : 2;
    const int maximum = kind == "PropertyOnly" ? 2 : minimum + 1;
    if (given < minimum || given > maximum) {
        refuseArgument(given < minimum ? given + 1 : maximum + 1,
                       method ? "kind, control property, method name[, enable control]"
                              : "kind, control property[, enable control]");
    }
    SourceSetDescription d;
    d.kind = kind;
    d.controlProperty = nameArgument(c, 2);
    if (method) {
        d.methodName = nameArgument(c, 3);
    }
    if (given == maximum && kind != "PropertyOnly") {
        d.enableControlProperty = nameArgument(c, maximum);
    }
    store(c, "Kind", d.kind);
    store(c, "ControlPropertyName", d.controlProperty);
    store(c, "EnableControlPropertyName", d.enableControlProperty);
    store(c, "MethodName", d.methodName);
}

// getControlPropertyName(obj, which): the control property (which false) or the enable control
// (which true; the control property when the source set has no enable control).
void getControlPropertyName(Call& c) {
    SourceSetDescription d;
    readSourceSet(c.in(0), d);
    const bool enable = qxIsLogicalScalarTrue(c.in(1));
    const std::string& name =
        enable && !d.enableControlProperty.empty() ? d.enableControlProperty : d.controlProperty;
    c.setOut(0, qxCreateString(name.c_str()));
}

Prop textProperty(const char* name) {
    return Prop(name).defaultValue(qxCreateString("")).setAccess(qcos::kAccessPrivate);
}

} // namespace

bool readSourceSet(const qxArray* sourceSet, SourceSetDescription& description) {
    if (sourceSet == nullptr || !qxIsScalar(sourceSet) || !qxIsA(sourceSet, kClassName)) {
        return false;
    }
    qcos::COSInterface* object = qxGetObjectElement(sourceSet, 0);
    const auto text = [object](const char* property) {
        const matrix::unique_array value(object->getPropertyArray(property));
        return qxArrayToUTF8(value.get());
    };
    description.kind = text("Kind");
    description.controlProperty = text("ControlPropertyName");
    description.enableControlProperty = text("EnableControlPropertyName");
    description.methodName = text("MethodName");
    return true;
}

void declareSourceSet() {
    ClassDef(kClassName)
        .inherits("handle")
        .property(textProperty("Kind"))
        .property(textProperty("ControlPropertyName"))
        .property(textProperty("EnableControlPropertyName"))
        .property(textProperty("MethodName"))
        .method(Method("SourceSet").varargin().body(construct))
        .method(Method("getControlPropertyName")
                    .in("obj")
                    .in("which")
                    .out("name")
                    .body(getControlPropertyName))
        .define();
    registerFunction("quarn.system.internal.getSourceSetInfo", getSourceSetInfo);
}

} // namespace host::framework
