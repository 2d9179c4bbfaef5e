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
// No time is NaN. A "Discrete" specification has a positive, finite SampleTime and an OffsetTime
// from 0 up to below the SampleTime; a "Controllable" one a positive, finite TickTime. The other
// kinds ask nothing more of their times.
// A value that does not fit its property raises "quarnhost:cos:invalidValueForType" (the
// property name) and leaves the property as it was; a set that would leave the times unfit for
// the kind names the time that does not fit. The constructor checks the kind's rules once all
// its pairs are set, so their order does not matter. Constructor arguments that are not
// name-value pairs raise "quarnhost:cos:invalidArgumentType"; a name that is not a property,
// "quarnhost:cos:noSuchProperty".
#include "SampleTimeSpecification.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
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

// The objects whose constructor is setting their pairs: their kind's rules wait until all are
// set.
std::vector<const qcos::COSInterface*>& underConstruction() {
    static std::vector<const qcos::COSInterface*> objects;
    return objects;
}

bool isUnderConstruction(const qcos::COSInterface* object) {
    const std::vector<const qcos::COSInterface*>& objects = underConstruction();
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

// Marks an object as under construction for the life of the scope, also when a set raises.
class ConstructionScope {
public:
    explicit ConstructionScope(const qcos::COSInterface* object) : object_(object) {
        underConstruction().push_back(object);
    }
    ~ConstructionScope() {
        std::vector<const qcos::COSInterface*>& objects = underConstruction();
        objects.erase(std::find(objects.begin(), objects.end(), object_));
    }
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

private:
    const qcos::COSInterface* object_;
};

// A real, non-sparse double or single scalar that is not NaN.
bool isTime(const qxArray* a) {
    return a != nullptr &&
           (qxGetClassID(a) == qxDOUBLE_CLASS || qxGetClassID(a) == qxSINGLE_CLASS) &&
           qxIsScalar(a) && !qxIsComplex(a) && !qxIsSparse(a) &&
           !std::isnan(qxGetElementAsDouble(a, 0));
}

// What the kind's rules look at: the kind and the three times as doubles.
struct Times {
    std::string type;
    double sampleTime;
    double offsetTime;
    double tickTime;
};

// A stored time; NaN (which fits no rule) when the storage holds no time.
double storedTime(const qcos::COSInterface& object, const char* property) {
    const matrix::unique_array value(object.storageGet(qcos::COSNameID(property), false).array());
    return isTime(value.get()) ? qxGetElementAsDouble(value.get(), 0)
                               : std::numeric_limits<double>::quiet_NaN();
}

// The stored kind and times of the object; a kind that is not text is no kind with rules.
Times storedTimes(const qcos::COSInterface& object) {
    const matrix::unique_array type(object.storageGet(qcos::COSNameID("Type"), false).array());
    std::string text;
    if (!textOf(type.get(), text)) {
        text.clear();
    }
    return {text, storedTime(object, "SampleTime"), storedTime(object, "OffsetTime"),
            storedTime(object, "TickTime")};
}

bool isPositiveAndFinite(double t) { return std::isfinite(t) && t > 0.0; }

// The first time that does not fit the kind's rules; null when they all fit.
const char* firstUnfitTime(const Times& t) {
    if (t.type == "Discrete") {
        if (!isPositiveAndFinite(t.sampleTime)) {
            return "SampleTime";
        }
        if (!std::isfinite(t.offsetTime) || t.offsetTime < 0.0 || t.offsetTime >= t.sampleTime) {
            return "OffsetTime";
        }
    } else if (t.type == "Controllable" && !isPositiveAndFinite(t.tickTime)) {
        return "TickTime";
    }
    return nullptr;
}

// Refuses the change when the times would not fit the kind: the change is the stored times
// with `change` applied. Under construction the rules wait for the last pair.
template <class Change> void checkKindRules(const Call& c, Change change) {
    if (isUnderConstruction(c.self())) {
        return;
    }
    Times times = storedTimes(*c.self());
    change(times);
    if (const char* unfit = firstUnfitTime(times)) {
        refuseValue(unfit);
    }
}

void setType(Call& c) {
    std::string text;
    if (!textOf(c.in(1), text) || !isKind(text)) {
        refuseValue("Type");
    }
    checkKindRules(c, [&text](Times& t) { t.type = text; });
    const matrix::unique_array chars(qxCreateString(text.c_str()));
    store(c, "Type", chars.get());
}

// The set method of a time property; `member` is where the kind's rules find it.
authoring::Body timeSetter(const char* property, double Times::*member) {
    return [property, member](Call& c) {
        if (!isTime(c.in(1))) {
            refuseValue(property);
        }
        const double value = qxGetElementAsDouble(c.in(1), 0);
        checkKindRules(c, [member, value](Times& t) { t.*member = value; });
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
// Once every pair is set, the times must fit the kind.
void construct(Call& c) {
    const int given = c.nargin() - 1;
    if (given % 2 != 0) {
        raise("invalidArgumentType",
              {std::string(kConstructorName), std::int64_t{given}, std::string("property value")});
    }
    {
        const ConstructionScope constructing(c.self());
        for (int i = 1; i < c.nargin(); i += 2) {
            std::string name;
            if (!textOf(c.in(i), name)) {
                raise("invalidArgumentType", {std::string(kConstructorName), std::int64_t{i},
                                              std::string("property name")});
            }
            c.self()->setPropertyArray(name.c_str(), c.in(i + 1), c.definitionContext());
        }
    }
    if (const char* unfit = firstUnfitTime(storedTimes(*c.self()))) {
        refuseValue(unfit);
    }
}

Prop timeProperty(const char* name, double Times::*member, double defaultValue) {
    return Prop(name)
        .defaultValue(qxCreateDoubleScalar(defaultValue))
        .setMethod(timeSetter(name, member));
}

} // namespace

void declareSampleTimeSpecification() {
    ClassDef(kClassName)
        .inherits("handle")
        .property(Prop("Type").defaultValue(qxCreateString("Inherited")).setMethod(setType))
        .property(timeProperty("SampleTime", &Times::sampleTime, -1.0))
        .property(timeProperty("OffsetTime", &Times::offsetTime, 0.0))
        .property(timeProperty("TickTime", &Times::tickTime, 1.0))
        .property(Prop("Disallow").defaultValue(qxCreateString("<missing>")).setMethod(setDisallow))
        .method(Method(kConstructorName).varargin().body(construct))
        .define();
}

} // namespace host::framework
