// "quarn.system.SampleTimeSpecification": a sample time as a kind and its times, built from
// name-value pairs and checked on construction and on every later set.
//
//   st = quarn.system.SampleTimeSpecification('Type', 'Discrete', 'SampleTime', 0.1);
//   st.Type         -> 'Discrete'
//   st.OffsetTime   -> 0
//
// Properties and their defaults:
//   Type        'Inherited'  one of the kinds below, as a char row vector (a string scalar is
//                            stored as one)
//   SampleTime  -1           a real double or single scalar; its class is kept
//   OffsetTime  0            as SampleTime
//   TickTime    1            as SampleTime
//   Disallow    '<missing>'  a char row vector or a cell array of char row vectors
// A value that does not fit its property raises "quarnhost:cos:invalidValueForType" (the
// property name) and leaves the property as it was. Constructor arguments that are not
// name-value pairs raise "quarnhost:cos:invalidArgumentType"; a name that is not a property,
// "quarnhost:cos:noSuchProperty".
#include "SampleTimeSpecification.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <qcos/COSClass.hpp>
#include <qx/qxArray.hpp>

namespace host::framework {

namespace {

using authoring::Call;
using authoring::ClassDef;
using authoring::Method;
using authoring::Prop;

constexpr const char* kClassName = "quarn.system.SampleTimeSpecification";
constexpr const char* kConstructorName = "SampleTimeSpecification";

// The kinds of sample time a SampleTimeSpecification may state.
constexpr const char* kKinds[] = {"Inherited",    "Fixed In Minor Step", "Discrete",
                                  "Controllable", "Discrete Periodic",   "Discrete Variable"};

[[noreturn]] void raise(const char* key, std::vector<resource_core::MessageArgument> args) {
    foundation::core::except::throwHostError(
        resource_core::BaseMsgID("quarnhost:cos", key, std::move(args)));
}

[[noreturn]] void refuseValue(const char* property) {
    raise("invalidValueForType", {std::string(property)});
}

// A char row vector; the empty 0-by-0 char array counts as the empty row.
bool isCharRow(const qxArray* a) {
    if (a == nullptr || !qxIsChar(a)) {
        return false;
    }
    const std::vector<std::size_t>& dims = qxGetDimensions(a);
    return dims.size() == 2 && (dims[0] == 1 || (dims[0] == 0 && dims[1] == 0));
}

// The text of a char row vector or of a string scalar that is not missing.
bool textOf(const qxArray* a, std::string& text) {
    if (isCharRow(a)) {
        text = qxArrayToUTF8(a);
        return true;
    }
    if (a != nullptr && qxIsStringArray(a) && qxIsScalar(a) && !qxIsStringElementMissing(a, 0)) {
        matrix::unique_array chars(qxCreateStringFromUTF16(*qxGetStringElement(a, 0)));
        text = qxArrayToUTF8(chars.get());
        return true;
    }
    return false;
}

bool isKind(const std::string& text) {
    for (const char* kind : kKinds) {
        if (text == kind) {
            return true;
        }
    }
    return false;
}

// Stores `value` as the property's value (the storage keeps its own copy).
void store(Call& c, const char* property, qxArray* value) {
    c.self()->storageSet(qcos::COSNameID(property), qcos::COSValue(value), false);
}

void setType(Call& c) {
    std::string text;
    if (!textOf(c.in(1), text) || !isKind(text)) {
        refuseValue("Type");
    }
    const matrix::unique_array chars(qxCreateString(text.c_str()));
    store(c, "Type", chars.get());
}

bool isTime(const qxArray* a) {
    return a != nullptr &&
           (qxGetClassID(a) == qxDOUBLE_CLASS || qxGetClassID(a) == qxSINGLE_CLASS) &&
           qxIsScalar(a) && !qxIsComplex(a) && !qxIsSparse(a);
}

// The set method of a time property.
authoring::Body timeSetter(const char* property) {
    return [property](Call& c) {
        if (!isTime(c.in(1))) {
            refuseValue(property);
        }
        store(c, property, c.in(1));
    };
}

void setDisallow(Call& c) {
    qxArray* value = c.in(1);
    bool valid = isCharRow(value);
    if (!valid && value != nullptr && qxIsCell(value)) {
        valid = true;
        for (std::size_t i = 0, n = qxGetNumberOfElements(value); i < n && valid; ++i) {
            valid = isCharRow(qxGetCell(value, i));
        }
    }
    if (!valid) {
        refuseValue("Disallow");
    }
    store(c, "Disallow", value);
}

// SampleTimeSpecification(name, value, ...): each value goes through its property's set method.
// Input 0 is the object under construction; the caller's arguments follow it.
void construct(Call& c) {
    const int given = c.nargin() - 1;
    if (given % 2 != 0) {
        raise("invalidArgumentType",
              {std::string(kConstructorName), std::int64_t{given}, std::string("property value")});
    }
    for (int i = 1; i < c.nargin(); i += 2) {
        std::string name;
        if (!textOf(c.in(i), name)) {
            raise("invalidArgumentType",
                  {std::string(kConstructorName), std::int64_t{i}, std::string("property name")});
        }
        c.self()->setPropertyArray(name.c_str(), c.in(i + 1), c.definitionContext());
    }
}

Prop timeProperty(const char* name, double defaultValue) {
    return Prop(name).defaultValue(qxCreateDoubleScalar(defaultValue)).setMethod(timeSetter(name));
}

} // namespace

void declareSampleTimeSpecification() {
    ClassDef(kClassName)
        .inherits("handle")
        .property(Prop("Type").defaultValue(qxCreateString("Inherited")).setMethod(setType))
        .property(timeProperty("SampleTime", -1.0))
        .property(timeProperty("OffsetTime", 0.0))
        .property(timeProperty("TickTime", 1.0))
        .property(Prop("Disallow").defaultValue(qxCreateString("<missing>")).setMethod(setDisallow))
        .method(Method(kConstructorName).varargin().body(construct))
        .define();
}

} // namespace host::framework
