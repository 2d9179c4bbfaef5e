// Saved system data are a user's file: whatever a damaged or hostile file holds, a load either
// takes it or refuses it with a catalog error and changes nothing. The cases below start from
// the saved data of a few classes (discrete states; source sets of every kind, locked and
// unlocked, and an older map; a class that counts its own outputs) and mutate them with a
// fixed seed: fields dropped, values of other kinds, swapped fields, duplicated list entries,
// huge indexes and counts, and method names the class must never run for a file. Each case
// loads into a fresh object and then steps it.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>

#include "AuthoringTestNames.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "attributes/SourceSets.hpp"

namespace {

using namespace testing_support::authoring_names;
using systeminterface_test::call;

// These names tie the test together. defineClasses registers a class under each, makeSeeds stores
// the name in every Seed beside the data saved from that class, and runCase uses it to construct a
// fresh object and to pick the client for the save and load calls. Data are therefore loaded into
// an object of the class they came from, and what varies between cases is the content of the data.
constexpr const char* kPlain = "t.mutation.Plain";
constexpr const char* kSources = "t.mutation.Sources";
constexpr const char* kCounts = "t.mutation.Counts";

// Calls of methods that no saved data may make the object run.
int forbiddenCalls = 0;
// Calls of releaseImpl (a load must not release the object).
int releaseCalls = 0;

// The object is declared as the first input, so in a body c.in(0) is the object and c.in(1) is the
// first real argument.
Method protectedMethod(const char* name) {
    return Method(name).in("obj").access(qcos::kAccessProtected);
}

// Each call is recorded in forbiddenCalls and then returns an ordinary scalar instead of raising.
// An error raised here could pass for a refused load; the counter shows the call whatever the load
// makes of the result.
Method forbidden(const char* name, int access) {
    return Method(name).in("obj").out("value").access(access).body([](Call& c) {
        ++forbiddenCalls;
        c.setOut(0, qxCreateDoubleScalar(-1));
    });
}

// Every class defined below gets this method, so runCase can check releaseCalls whichever class a
// case uses.
Method countingRelease() {
    return protectedMethod("releaseImpl").body([](Call&) { ++releaseCalls; });
}

// The texts are passed to the constructor in order: the kind of set, the property that controls it
// and, for a set with a method, the method name. `owned` keeps the strings alive while `in` lends
// raw pointers to them, so both must outlive the construct call. The caller takes over the
// returned array.
qxArray* sourceSet(const std::vector<const char*>& texts) {
    std::vector<matrix::unique_array> owned;
    std::vector<qxArray*> in;
    for (const char* t : texts) {
        owned.emplace_back(qxCreateString(t));
        in.push_back(owned.back().get());
    }
    return host::construct("quarn.system.SourceSet", static_cast<int>(in.size()), in.data());
}

Prop control(const char* name, bool value) {
    return Prop(name).defaultValue(qxCreateLogicalScalar(value)).attr("Nontunable").attr("Logical");
}

Prop sourceSetProperty(const char* name, const std::vector<const char*>& args) {
    return Prop(name).defaultValue(sourceSet(args)).setAccess(qcos::kAccessExtendedPrivate);
}

// Registers the three classes by name, so it has to run before anything constructs one; the
// fixture does this once for the whole suite. Each class carries at least one forbidden method and
// the counting releaseImpl, which runCase relies on.
void defineClasses() {
    // Count += u; y = Gain * Count + Level, with a public typed state and a protected one.
    ClassDef(kPlain)
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .property(Prop("Count").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
        .property(Prop("Level")
                      .type("double scalar")
                      .defaultValue(qxCreateDoubleScalar(0))
                      .attr("DiscreteState"))
        .method(systeminterface_test::summingStep())
        .method(forbidden("secret", qcos::kAccessPrivate))
        .method(countingRelease())
        .define();
    // Gain from an input when GainFromInput, Offset from computeOffset when OffsetComputed,
    // Bias and Scale by property unless disabled; y = Gain * u + Offset + Bias + Scale.
    ClassDef(kSources)
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
        .property(sourceSetProperty("GainSet", {"PropertyOrInput", "GainFromInput"}))
        .property(control("GainFromInput", false))
        .property(Prop("Offset").defaultValue(qxCreateDoubleScalar(0)))
        .property(
            sourceSetProperty("OffsetSet", {"PropertyOrMethod", "OffsetComputed", "computeOffset"}))
        .property(control("OffsetComputed", false))
        .property(Prop("Bias").defaultValue(qxCreateDoubleScalar(0)))
        .property(sourceSetProperty("BiasSet", {"PropertyOnly", "BiasEnabled"}))
        .property(control("BiasEnabled", true))
        .property(Prop("Scale").defaultValue(qxCreateDoubleScalar(1)))
        .property(sourceSetProperty("ScaleSet", {"PropertyOnly", "ScaleEnabled"}))
        .property(control("ScaleEnabled", true))
        .property(Prop("Total").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
        .method(Method("computeOffset").in("obj").out("offset").body([](Call& c) {
            c.setOut(0, qxCreateDoubleScalar(7));
        }))
        .method(forbidden("secret", qcos::kAccessPrivate))
        .method(forbidden("hidden", qcos::kAccessProtected))
        .method(countingRelease())
        .method(protectedMethod("stepImpl").in("u").out("y").body([](Call& c) {
            // The bodies hand this context to the property calls because they touch protected
            // members such as Total.
            const qcos::COSClient* inside = c.definitionContext();
            double y = 0;
            // An empty value counts as 0, so a property without a value does not break the sum.
            // With every set at its default and u = 1, the loop adds 2 * 1 for Gain, 0 for Offset,
            // 0 for Bias and 1 for Scale, and both Total and y become 3.
            for (const char* name : {"Gain", "Offset", "Bias", "Scale"}) {
                const matrix::unique_array v(c.self()->getPropertyArray(name, inside));
                const double value = qxIsEmpty(v.get()) ? 0.0 : qxGetScalar(v.get());
                y += std::string(name) == "Gain" ? value * qxGetScalar(c.in(1)) : value;
            }
            const matrix::unique_array total(qxCreateDoubleScalar(y));
            c.self()->setPropertyArray("Total", total.get(), inside);
            c.setOut(0, qxCreateDoubleScalar(y));
        }))
        .define();
    // Its step method declares two outputs; the class counts one.
    ClassDef(kCounts)
        .inherits("quarn.System")
        .property(Prop("Steps").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
        .method(protectedMethod("stepImpl").in("u").out("a").out("b").body([](Call& c) {
            const qcos::COSClient* inside = c.definitionContext();
            const matrix::unique_array steps(c.self()->getPropertyArray("Steps", inside));
            // An empty Steps counts as 0, so the first step stores 1 and returns 1, the second
            // returns 2. After a load the count goes on from whatever Steps then holds.
            const double next = (qxIsEmpty(steps.get()) ? 0.0 : qxGetScalar(steps.get())) + 1;
            const matrix::unique_array value(qxCreateDoubleScalar(next));
            c.self()->setPropertyArray("Steps", value.get(), inside);
            c.setOut(0, qxCreateDoubleScalar(next));
            // The second output is set just when the caller asks for it.
            if (c.nargout() > 1) {
                c.setOut(1, qxCreateDoubleScalar(-next));
            }
        }))
        .method(protectedMethod("getNumOutputsImpl").out("n").body([](Call& c) {
            // This disagrees with the two outputs stepImpl declares on purpose: the output count
            // has to come from this method and not from the declaration.
            c.setOut(0, qxCreateDoubleScalar(1));
        }))
        .method(forbidden("secret", qcos::kAccessPrivate))
        .method(countingRelease())
        .define();
}

// ---- calls ----

matrix::unique_array saveOf(const char* className, const qxArray* object) {
    // The call is made as a client of the class itself, like the load below, and the caller owns
    // the result. runCase also uses it to photograph an object before and after a refused load.
    return call("saveSystemObjectData", {object}, systeminterface_test::ownClient(className), 1);
}

void loadInto(const char* className, const qxArray* object, const qxArray* data) {
    call("loadSystemObjectData", {object, data}, systeminterface_test::ownClient(className), 0);
}

// Ends the restoring as the host-language load does after the system data.
void restoreLockStatus(const qxArray* object, bool locked) {
    // The callee gets a mutable argument list, hence the const_cast; `flag` owns the logical until
    // the call is over.
    const matrix::unique_array flag(qxCreateLogicalScalar(locked));
    qxArray* in[2] = {const_cast<qxArray*>(object), flag.get()};
    host::callMethod("restoreLockStatus", 0, nullptr, 2, in);
}

// Takes over `value` and frees it on return, so a caller can pass a freshly created array directly
// and must not use it afterwards.
void setProperty(const qxArray* object, const char* name, qxArray* value) {
    const matrix::unique_array owned(value);
    qxSetPropertyShared(object, 0, name, owned.get());
}

// step(obj, u, more...) with `nInputs` scalars; the first output.
matrix::unique_array stepWith(const qxArray* object, int nInputs) {
    std::vector<matrix::unique_array> inputs;
    std::vector<const qxArray*> args{object};
    for (int i = 0; i < nInputs; ++i) {
        inputs.emplace_back(qxCreateDoubleScalar(i + 1));
        args.push_back(inputs.back().get());
    }
    return call("step", args);
}

int numInputsOf(const qxArray* object) {
    const matrix::unique_array n = call("getNumInputs", {object});
    return static_cast<int>(qxGetScalar(n.get()));
}

// ---- the saved data the mutations start from ----

struct Seed {
    std::string label;
    const char* className;
    matrix::unique_array data;
};

// Replaces the flag and leaves the rest alone, which turns data saved from a locked object into an
// unlocked variant with the same states.
void setLocked(qxArray* data, bool locked) {
    qxSetField(data, 0, "Locked", qxCreateLogicalScalar(locked));
}

// UseDefault follows from the sign of the code: Gain with code 1 gets true, Offset with -1 gets
// false. Without a method, MethodName and IsNonTunedPair stay unset in that element although the
// struct array has the fields, so unset values are part of the starting data too.
qxArray* legacyEntry(qxArray* s, std::size_t i, const char* name, double code, const char* method) {
    qxSetField(s, i, "PairedPropertyName", qxCreateString(name));
    qxSetField(s, i, "InputIndex", qxCreateDoubleScalar(code));
    qxSetField(s, i, "UseDefault", qxCreateLogicalScalar(code > 0));
    if (method != nullptr) {
        qxSetField(s, i, "MethodName", qxCreateString(method));
        qxSetField(s, i, "IsNonTunedPair", qxCreateLogicalScalar(false));
    }
    return s;
}

// Builds eight seeds. Each object is configured and, but for the one never set up, stepped before
// it is saved, and it is destroyed at the end of its block, since the seeds keep just the saved
// arrays. The order of the seeds matters to the random test: one generator runs through all of
// them, so inserting a seed changes the cases of those after it.
std::vector<Seed> makeSeeds() {
    std::vector<Seed> seeds;
    {
        const matrix::unique_array object = systeminterface_test::construct(kPlain);
        setProperty(object.get(), "Gain", qxCreateDoubleScalar(10));
        stepWith(object.get(), 1);
        stepWith(object.get(), 1);
        seeds.push_back({"plain locked", kPlain, saveOf(kPlain, object.get())});
        matrix::unique_array unlocked(qxDuplicateArray(seeds.back().data.get()));
        setLocked(unlocked.get(), false);
        seeds.push_back({"plain unlocked", kPlain, std::move(unlocked)});
    }
    {
        const matrix::unique_array object = systeminterface_test::construct(kSources);
        // The three controls move three of the four sets off their defaults: Gain comes from an
        // input, Offset from computeOffset, and Scale is disabled, while Bias stays with its
        // property. Gain from an input is also why the step below passes two inputs.
        setProperty(object.get(), "GainFromInput", qxCreateLogicalScalar(true));
        setProperty(object.get(), "OffsetComputed", qxCreateLogicalScalar(true));
        setProperty(object.get(), "ScaleEnabled", qxCreateLogicalScalar(false));
        stepWith(object.get(), 2);
        matrix::unique_array locked = saveOf(kSources, object.get());
        // The older layout below is made by leaving this field out and adding SourceSetMap. If the
        // saved data had no such field, that seed would not stand for a change of layout.
        EXPECT_GE(qxGetFieldNumber(locked.get(), "SourceSet"), 0);
        matrix::unique_array unlocked(qxDuplicateArray(locked.get()));
        setLocked(unlocked.get(), false);
        // The same sets in the older layout.
        matrix::unique_array legacy(qxCreateStructMatrix(1, 1, {}));
        // Copies every field but SourceSet, each value duplicated so that the two structs share
        // nothing.
        for (int f = 0; f < qxGetNumberOfFields(locked.get()); ++f) {
            const char* name = qxGetFieldNameByNumber(locked.get(), f);
            if (std::string(name) != "SourceSet") {
                qxAddField(legacy.get(), name);
                qxSetField(legacy.get(), 0, name,
                           qxDuplicateArray(qxGetField(locked.get(), 0, name)));
            }
        }
        qxArray* map = qxCreateStructMatrix(
            4, 1,
            {"PairedPropertyName", "InputIndex", "UseDefault", "MethodName", "IsNonTunedPair"});
        // The entries describe the object configured above, in the order Gain, Offset, Bias,
        // Scale. Offset alone names a method, the one its set was constructed with.
        legacyEntry(map, 0, "Gain", 1, nullptr);
        legacyEntry(map, 1, "Offset", -1, "computeOffset");
        legacyEntry(map, 2, "Bias", -2, nullptr);
        legacyEntry(map, 3, "Scale", -3, nullptr);
        qxAddField(legacy.get(), "SourceSetMap");
        qxSetField(legacy.get(), 0, "SourceSetMap", map);
        // The moves come last because the unlocked and the older variants are both built by
        // reading `locked`.
        seeds.push_back({"sources locked", kSources, std::move(locked)});
        seeds.push_back({"sources unlocked", kSources, std::move(unlocked)});
        seeds.push_back({"sources older map", kSources, std::move(legacy)});
    }
    {
        // Every set by its property.
        const matrix::unique_array object = systeminterface_test::construct(kSources);
        stepWith(object.get(), 1);
        seeds.push_back({"sources by property", kSources, saveOf(kSources, object.get())});
    }
    {
        const matrix::unique_array object = systeminterface_test::construct(kCounts);
        stepWith(object.get(), 1);
        seeds.push_back({"counts locked", kCounts, saveOf(kCounts, object.get())});
        // Saved straight after construction, so this seed covers data of an object that never ran
        // a step.
        const matrix::unique_array fresh = systeminterface_test::construct(kCounts);
        seeds.push_back({"counts never set up", kCounts, saveOf(kCounts, fresh.get())});
    }
    return seeds;
}

// ---- mutations ----

// A small fixed generator (the standard distributions differ between libraries).
class Random {
public:
    // The same seed gives the same sequence with every compiler and library, because the generator
    // uses nothing but 64-bit unsigned arithmetic, whose wraparound is defined. A failing case can
    // thus be repeated by running the test again.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31U);
    }
    // Gives a value from 0 to n - 1. For n = 0 it returns 0 without drawing, which avoids a
    // division by zero. Every other call uses one draw, so an added call, or a table of another
    // length, changes the cases that follow.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t state_;
};

// A place in the saved data: element `element` of the struct reached by `path`, field `field`.
struct Slot {
    std::vector<std::pair<std::string, std::size_t>> path; // (field, element) from the root
    std::size_t element = 0;
    std::string field;
};

// Returns a borrowed pointer into `root`, or `root` itself for an empty path. Each step must name
// a field that holds a struct, which is so for paths from collectSlots as long as the data have
// not been reshaped since.
qxArray* structAt(qxArray* root, const std::vector<std::pair<std::string, std::size_t>>& path) {
    qxArray* s = root;
    for (const auto& step : path) {
        s = qxGetField(s, step.second, step.first.c_str());
    }
    return s;
}

// Lists each field of each element, including unset ones, and goes down into struct values. A
// struct field is therefore a slot itself, so it can be replaced whole, and its contents are
// further slots. `path` is pushed before the descent and popped after it, so the caller gets it
// back unchanged.
void collectSlots(const qxArray* s, std::vector<std::pair<std::string, std::size_t>>& path,
                  std::vector<Slot>& slots) {
    for (std::size_t i = 0; i < qxGetNumberOfElements(s); ++i) {
        for (int f = 0; f < qxGetNumberOfFields(s); ++f) {
            const std::string name = qxGetFieldNameByNumber(s, f);
            slots.push_back(Slot{path, i, name});
            const qxArray* value = qxGetField(s, i, name.c_str());
            if (value != nullptr && qxIsStruct(value)) {
                path.emplace_back(name, i);
                collectSlots(value, path, slots);
                path.pop_back();
            }
        }
    }
}

// The MethodName of the second entry in the older map has the path SourceSetMap, element 0, then
// element 1 and field MethodName, and reads "SourceSetMap(1).MethodName@2". The first element gets
// no "@" suffix.
std::string describe(const Slot& slot) {
    std::string text;
    for (const auto& step : slot.path) {
        text += step.first + "(" + std::to_string(step.second + 1) + ").";
    }
    return text + slot.field + (slot.element > 0 ? "@" + std::to_string(slot.element + 1) : "");
}

// A copy of struct `s` with `elements` elements: element i copies element from(i) of `s`,
// and field `drop` (when not empty) is left out.
qxArray* reshaped(const qxArray* s, std::size_t elements,
                  const std::function<std::size_t(std::size_t)>& from,
                  const std::string& drop = {}) {
    std::vector<std::string> fields;
    for (int f = 0; f < qxGetNumberOfFields(s); ++f) {
        if (drop != qxGetFieldNameByNumber(s, f)) {
            fields.emplace_back(qxGetFieldNameByNumber(s, f));
        }
    }
    qxArray* copy = qxCreateStructMatrix(elements, 1, fields);
    for (std::size_t i = 0; i < elements; ++i) {
        for (const std::string& name : fields) {
            const qxArray* value = qxGetField(s, from(i), name.c_str());
            qxSetField(copy, i, name.c_str(), value != nullptr ? qxDuplicateArray(value) : nullptr);
        }
    }
    return copy;
}

// Puts `value` (taken over) in place of the struct reached by `path`.
void replaceStruct(matrix::unique_array& root,
                   const std::vector<std::pair<std::string, std::size_t>>& path, qxArray* value) {
    if (path.empty()) {
        root.reset(value);
        return;
    }
    std::vector<std::pair<std::string, std::size_t>> parentPath(path.begin(), path.end() - 1);
    qxArray* parent = structAt(root.get(), parentPath);
    qxSetField(parent, path.back().second, path.back().first.c_str(), value);
}

qxArray* complexScalar() {
    qxArray* a = qxCreateDoubleMatrix(1, 1, qxCOMPLEX);
    qxGetPr(a)[0] = 1;
    qxGetPi(a)[0] = 2;
    return a;
}

// A value of another kind than saved data hold, `old` (borrowed, may be null) the value it
// replaces.
qxArray* otherKind(std::size_t kind, const qxArray* old) {
    switch (kind) {
    case 0:
        return qxCreateDoubleMatrix(0, 0);
    case 1:
        return qxCreateString("Gain");
    case 2: {
        qxArray* c = qxCreateCellMatrix(1, 1);
        qxSetCell(c, 0, qxCreateDoubleScalar(1));
        return c;
    }
    case 3: {
        // A 1-by-2 struct array: two copies of the old struct, or of a made-up one.
        if (old != nullptr && qxIsStruct(old) && qxGetNumberOfElements(old) > 0) {
            // Both elements copy element 0, whatever the old length was.
            return reshaped(old, 2, [](std::size_t) { return 0; });
        }
        qxArray* s = qxCreateStructMatrix(1, 2, {"TargetProp"});
        qxSetField(s, 0, "TargetProp", qxCreateString("Gain"));
        return s;
    }
    case 4:
        return qxCreateDoubleScalar(std::numeric_limits<double>::quiet_NaN());
    case 5:
        return qxCreateDoubleScalar(std::numeric_limits<double>::infinity());
    case 6:
        return qxCreateDoubleScalar(-1);
    case 7:
        return qxCreateDoubleScalar(2147483648.0);
    case 8:
        return qxCreateDoubleMatrix(1, 3);
    case 9:
        return qxCreateLogicalScalar(true);
    case 10: {
        qxArray* a = qxCreateNumericMatrix(1, 1, qxINT8_CLASS);
        static_cast<std::int8_t*>(qxGetData(a))[0] = 3;
        return a;
    }
    case 11:
        return complexScalar();
    case 12:
        return qxCreateStructMatrix(1, 1, {});
    case 13:
        return qxCreateStringArray(1, 2);
    default:
        return nullptr; // an unset value
    }
}
// Must stay one more than the highest numbered case in otherKind: draws run from 0 to 14, and 14
// falls to the default branch, the unset value.
constexpr std::size_t kKinds = 15;

// The first three sit at the edges of a 32-bit signed integer: one above the largest, the largest
// itself, and one below the smallest. The small integers come near indexes and codes that real
// data hold, so some of them give data a load may take.
const double kNumbers[] = {
    2147483648.0, 2147483647.0, -2147483649.0, 1e300, -1e300, 1e9, -3, -2, -1, 0, 1, 2, 3, 4, 5,
    0.5,          -0.0};

// computeOffset is a method that kSources really uses for Offset; beside it stand a copy with a
// trailing blank, the empty name and one with a dot. The names of the forbidden methods are here
// so that running one shows in forbiddenCalls.
const char* const kMethods[] = {"secret",        "hidden",         "release", "delete",
                                "releaseImpl",   "stepImpl",       "step",    "setup",
                                "reset",         "saveObject",     "clone",   "",
                                "computeOffset", "computeOffset ", "Secret",  "a.b"};

const char* const kNames[] = {"Gain",  "Offset",  "Bias",         "Scale",          "Count",
                              "Total", "GainSet", "ScaleEnabled", "GainFromInput",  "Nope",
                              "",      "Level",   "Steps",        "OffsetComputed", "secret"};

// `apply` changes the array it is given, and may replace it altogether. It carries its own copies
// of the slot and values, so it stays usable after the function that made it has returned.
struct Mutation {
    std::string label;
    std::function<void(matrix::unique_array&)> apply;
};

// One random mutation of `data`.
Mutation randomMutation(const qxArray* data, Random& random) {
    std::vector<Slot> slots;
    std::vector<std::pair<std::string, std::size_t>> path;
    collectSlots(data, path, slots);
    const Slot slot = slots[random.below(slots.size())];
    const std::string where = describe(slot);
    // Looks the slot up anew from the root on each call, so it works on the array handed to apply
    // and not on the one the slot was found in. The lambdas capture the slot by value because
    // `slots` ends with this function.
    const auto valueAt = [slot](matrix::unique_array& root) {
        return qxGetField(structAt(root.get(), slot.path), slot.element, slot.field.c_str());
    };
    const auto setAt = [slot](matrix::unique_array& root, qxArray* value) {
        qxSetField(structAt(root.get(), slot.path), slot.element, slot.field.c_str(), value);
    };
    switch (random.below(7)) {
    case 0: // drop the field from every element
        return {"drop " + where, [slot](matrix::unique_array& root) {
                    const qxArray* s = structAt(root.get(), slot.path);
                    replaceStruct(root, slot.path,
                                  reshaped(
                                      s, qxGetNumberOfElements(s), [](std::size_t i) { return i; },
                                      slot.field));
                }};
    case 1: { // a value of another kind
        const std::size_t kind = random.below(kKinds);
        return {where + " = kind " + std::to_string(kind),
                [=](matrix::unique_array& root) { setAt(root, otherKind(kind, valueAt(root))); }};
    }
    case 2: { // swap the values of two fields of one element
        const qxArray* s = structAt(const_cast<qxArray*>(data), slot.path);
        // The other field may turn out to be the slot's own; the swap then leaves the content as
        // it was.
        const std::string other = qxGetFieldNameByNumber(
            s, static_cast<int>(random.below(static_cast<std::size_t>(qxGetNumberOfFields(s)))));
        return {"swap " + where + " with " + other, [=](matrix::unique_array& root) {
                    qxArray* st = structAt(root.get(), slot.path);
                    qxArray* a = qxGetField(st, slot.element, slot.field.c_str());
                    qxArray* b = qxGetField(st, slot.element, other.c_str());
                    // Both values are copied before either field is set, so neither copy depends
                    // on a value that has already been replaced.
                    qxArray* aCopy = a != nullptr ? qxDuplicateArray(a) : nullptr;
                    qxArray* bCopy = b != nullptr ? qxDuplicateArray(b) : nullptr;
                    qxSetField(st, slot.element, slot.field.c_str(), bCopy);
                    qxSetField(st, slot.element, other.c_str(), aCopy);
                }};
    }
    case 3: { // duplicate an entry of the list holding the slot, or of the list at the slot
        const bool inner = random.below(2) == 0;
        return {
            "duplicate entry at " + where + (inner ? " (its value)" : ""),
            [=](matrix::unique_array& root) {
                // Half of the draws repeat the first element of the struct at the slot, and do
                // nothing when the slot holds no struct. The other half repeat the element holding
                // the slot at the end of its own list: with n = 4 and e = 1, the new element 4 is
                // a copy of element 1.
                if (inner) {
                    const qxArray* value = valueAt(root);
                    if (value != nullptr && qxIsStruct(value) && qxGetNumberOfElements(value) > 0) {
                        const std::size_t n = qxGetNumberOfElements(value);
                        setAt(root,
                              reshaped(value, n + 1, [n](std::size_t i) { return i < n ? i : 0; }));
                    }
                    return;
                }
                if (slot.path.empty()) {
                    return; // the top level is one struct; a 1-by-2 is a kind above
                }
                const qxArray* s = structAt(root.get(), slot.path);
                const std::size_t n = qxGetNumberOfElements(s);
                const std::size_t e = slot.element;
                replaceStruct(root, slot.path,
                              reshaped(s, n + 1, [n, e](std::size_t i) { return i < n ? i : e; }));
            }};
    }
    case 4: { // a number: huge, negative, fractional or off by one
        const double v = kNumbers[random.below(std::size(kNumbers))];
        std::ostringstream text;
        text << where << " = " << v;
        return {text.str(),
                [=](matrix::unique_array& root) { setAt(root, qxCreateDoubleScalar(v)); }};
    }
    case 5: { // a method name the class must not run for a file
        const char* name = kMethods[random.below(std::size(kMethods))];
        return {where + " = method '" + name + "'",
                [=](matrix::unique_array& root) { setAt(root, qxCreateString(name)); }};
    }
    default: { // another property name
        const char* name = kNames[random.below(std::size(kNames))];
        return {where + " = name '" + name + "'",
                [=](matrix::unique_array& root) { setAt(root, qxCreateString(name)); }};
    }
    }
}

// MethodName fields get each forbidden name in turn (the random walk reaches them rarely).
std::vector<Mutation> methodNameMutations(const qxArray* data) {
    std::vector<Slot> slots;
    std::vector<std::pair<std::string, std::size_t>> path;
    collectSlots(data, path, slots);
    std::vector<Mutation> mutations;
    for (const Slot& slot : slots) {
        if (slot.field != "MethodName") {
            continue;
        }
        for (const char* name : kMethods) {
            mutations.push_back({describe(slot) + " = method '" + name + "'",
                                 [slot, name](matrix::unique_array& root) {
                                     qxSetField(structAt(root.get(), slot.path), slot.element,
                                                slot.field.c_str(), qxCreateString(name));
                                 }});
        }
    }
    return mutations;
}

// ---- one case ----

enum class Outcome { Loaded, Refused };

// The source-set cache of the object in its saved layout (null when it has none).
matrix::unique_array policiesOf(const qxArray* object) {
    // Reads the cache from the implementation object and not through a save, so runCase can notice
    // a changed cache even where the saved data look the same.
    return soqcos::buildSourceSetStruct(systeminterface_test::implOf(object));
}

// Null equals null and nothing else, so a cache that appears or vanishes during a refused load
// counts as a change.
bool sameArrays(const qxArray* a, const qxArray* b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return qxAreMatricesEqualNanOptional(a, b, false);
}

// Runs `f`; a catalog error is an answer, anything else a fault. Returns whether it raised.
bool raisesOnlyCatalogErrors(const std::function<void()>& f, const std::string& what) {
    try {
        f();
        return false;
    } catch (const foundation::core::except::InternalError& e) {
        ADD_FAILURE() << what << ": internal error: " << e.what();
    } catch (const foundation::core::except::IMsgIDException&) {
        return true;
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": not a catalog error: " << e.what();
    } catch (...) {
        ADD_FAILURE() << what << ": not a catalog error";
    }
    return true;
}

// Loads `data` into a fresh object, then follows one of two ways. After a refusal the object must
// equal the snapshots taken before the load and still step; after a load it must step or raise a
// catalog error. Both end with a release. The outcome tells just whether the load raised; broken
// expectations are reported separately.
Outcome runCase(const char* className, const qxArray* data, const std::string& label) {
    SCOPED_TRACE(label);
    Outcome outcome = Outcome::Loaded;
    // Counted before the object exists and compared after the inner block has destroyed the object
    // and all snapshots. `data` belongs to the caller and is in both counts.
    const std::int64_t live = qxLiveArrayCount();
    {
        const matrix::unique_array object = systeminterface_test::construct(className);
        const int inputsBefore = numInputsOf(object.get());
        const matrix::unique_array savedBefore = saveOf(className, object.get());
        const matrix::unique_array policiesBefore = policiesOf(object.get());
        // Reset right before the load, so calls made while constructing and saving above do not
        // count.
        forbiddenCalls = 0;
        releaseCalls = 0;
        const bool refused =
            raisesOnlyCatalogErrors([&] { loadInto(className, object.get(), data); }, "load");
        EXPECT_EQ(forbiddenCalls, 0) << "the load ran a method the file named";
        // Checked here because the release at the end of the case may run releaseImpl rightfully.
        EXPECT_EQ(releaseCalls, 0) << "the load released the object";
        qcos::COSInterface* self = systeminterface_test::objectOf(object.get());
        if (self->isDeleted() || self->isDeletionUnderWay()) {
            ADD_FAILURE() << "the load deleted the object";
            return Outcome::Loaded;
        }
        if (refused) {
            outcome = Outcome::Refused;
            // A refused load leaves the object waiting for its lock status. The restoring is ended
            // with false before the object is saved again, so the comparison sees an object in the
            // same unlocked condition as the first snapshot.
            EXPECT_EQ(systeminterface_test::sysObjOf(object.get()).restoringLockStatus, 1);
            restoreLockStatus(object.get(), false);
            const matrix::unique_array savedAfter = saveOf(className, object.get());
            EXPECT_TRUE(sameArrays(savedAfter.get(), savedBefore.get()))
                << "a refused load changed the saved data";
            const matrix::unique_array policiesAfter = policiesOf(object.get());
            EXPECT_TRUE(sameArrays(policiesAfter.get(), policiesBefore.get()))
                << "a refused load changed the source-set cache";
            EXPECT_EQ(numInputsOf(object.get()), inputsBefore);
            EXPECT_NO_THROW(stepWith(object.get(), inputsBefore)) << "the object still steps";
        } else {
            // A mutation may have dropped Locked or given it another kind. Anything but a logical
            // true counts as unlocked here.
            const qxArray* locked = qxIsStruct(data) ? qxGetField(data, 0, "Locked") : nullptr;
            restoreLockStatus(object.get(), locked != nullptr && qxIsLogicalScalarTrue(locked));
            raisesOnlyCatalogErrors(
                [&] {
                    const int n = numInputsOf(object.get());
                    // A count past a few inputs would come from the file: refused above.
                    EXPECT_LE(n, 4) << "an input count no class of these has";
                    // EXPECT_LE does not stop the test, so the count is limited again: with
                    // 2147483647 inputs stepWith would try to create that many scalars. A count
                    // outside 0 to 4 steps with one input instead.
                    stepWith(object.get(), n >= 0 && n <= 4 ? n : 1);
                },
                "step after the load");
        }
        EXPECT_EQ(forbiddenCalls, 0) << "a step ran a method the file named";
        // Whatever the load did, the object can be released.
        EXPECT_NO_THROW(call("release", {object.get()}, qcos::COSGetPublicClient(), 0));
    }
    EXPECT_EQ(qxLiveArrayCount(), live) << "arrays leaked";
    return outcome;
}

class SavedDataMutation : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so both tests share the registered classes.
    static void SetUpTestSuite() { defineClasses(); }
};

TEST_F(SavedDataMutation, TheUnmutatedSeedsLoadAndStep) {
    // The baseline for the mutated cases: if a seed were refused as it stands, refusals of its
    // mutations would prove nothing.
    for (const Seed& seed : makeSeeds()) {
        EXPECT_EQ(runCase(seed.className, seed.data.get(), seed.label), Outcome::Loaded);
    }
}

TEST_F(SavedDataMutation, MutatedSavedDataLoadOrAreRefusedWithNothingChanged) {
    constexpr int kCasesPerSeed = 40;
    // One generator serves all seeds, so the cases depend on this number, on the order of the
    // seeds and on the lengths of the tables above. The label names the seed, the case number and
    // every mutation applied.
    Random random(20240611);
    int refused = 0;
    int loaded = 0;
    for (const Seed& seed : makeSeeds()) {
        std::vector<Mutation> mutations = methodNameMutations(seed.data.get());
        for (int i = 0; i < kCasesPerSeed; ++i) {
            // One to three mutations stacked.
            matrix::unique_array data(qxDuplicateArray(seed.data.get()));
            std::string label = seed.label + " #" + std::to_string(i) + ":";
            const std::size_t count = 1 + random.below(3);
            std::vector<Mutation> stacked;
            // Each mutation is drawn from the data as the earlier ones left them and applied at
            // once, so its slot exists even after a field was dropped or a list grew. Three at
            // most are stacked, since count is 1 plus a draw from 0 to 2.
            for (std::size_t k = 0; k < count && qxIsStruct(data.get()); ++k) {
                Mutation m = randomMutation(data.get(), random);
                m.apply(data);
                label += " " + m.label + ";";
            }
            (runCase(seed.className, data.get(), label) == Outcome::Refused ? refused : loaded)++;
        }
        // These cases each apply a single mutation to a new duplicate and draw nothing from the
        // generator, so they leave the random cases of later seeds as they are.
        for (const Mutation& m : mutations) {
            matrix::unique_array data(qxDuplicateArray(seed.data.get()));
            m.apply(data);
            (runCase(seed.className, data.get(), seed.label + ": " + m.label) == Outcome::Refused
                 ? refused
                 : loaded)++;
        }
    }
    // Both roads are taken: the mutations are neither all harmless nor all fatal.
    EXPECT_GT(refused, 50);
    EXPECT_GT(loaded, 20);
}

} // namespace
