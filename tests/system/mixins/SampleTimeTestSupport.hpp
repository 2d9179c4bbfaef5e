// Helpers of the sample-time mixin tests: System classes whose getSampleTimeImpl answers what
// each test scripts, objects of them, calls of the mixins' methods, and SampleTimeSpecification
// objects.
#pragma once

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <qcos/COSClass.hpp>
#include <soqcos/SampleTime.hpp>

#include "MixinTestSupport.hpp"

namespace soqcos::sampletime_test {

using namespace mixin_test;

constexpr const char* kSpecClass = "quarn.system.SampleTimeSpecification";

// Classes with the SampleTime mixin ("SampleTime") and with the internal one
// ("internal.SampleTime"): the scripted ones author getSampleTimeImpl, the plain ones do not.
constexpr const char* kScripted = "t.sampletime.Scripted";
constexpr const char* kPlain = "t.sampletime.Plain";
constexpr const char* kInternalScripted = "t.sampletime.InternalScripted";
constexpr const char* kInternalPlain = "t.sampletime.InternalPlain";

// What the author's getSampleTimeImpl does; cleared by the fixture. Null: it answers nothing.
inline std::function<void(Call&)>& script() {
    static std::function<void(Call&)> s;
    return s;
}
// How often the author's getSampleTimeImpl ran, and the flags it saw on its last run.
inline int& authorCalls() {
    static int n = 0;
    return n;
}
struct SeenFlags {
    int query = -1;
    int impl = -1;
};
inline SeenFlags& seenFlags() {
    static SeenFlags f;
    return f;
}
// The number of inputs the scripted classes answer.
inline int& numInputs() {
    static int n = 0;
    return n;
}

inline void authorBody(Call& c) {
    ++authorCalls();
    const sysobj::SysObj& s = *getInstance(c.self())->getSysObj();
    seenFlags() = {s.inQueryCall, s.inImplCall};
    if (script()) {
        script()(c);
    }
}

inline Method numInputsImpl() {
    return Method("getNumInputsImpl")
        .in("obj")
        .out("n")
        .access(qcos::kAccessProtected)
        .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(numInputs())); });
}

inline void defineClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    for (const auto& [name, mixin, authored] :
         {std::tuple{kScripted, "quarn.system.mixin.SampleTime", true},
          std::tuple{kPlain, "quarn.system.mixin.SampleTime", false},
          std::tuple{kInternalScripted, "quarn.system.mixin.internal.SampleTime", true},
          std::tuple{kInternalPlain, "quarn.system.mixin.internal.SampleTime", false}}) {
        ClassDef def(name);
        def.inherits("quarn.System").inherits(mixin).method(numInputsImpl());
        if (authored) {
            def.method(Method("getSampleTimeImpl")
                           .in("obj")
                           .varargout()
                           .access(qcos::kAccessProtected)
                           .body(authorBody));
        }
        def.define();
    }
}

// One object of a test class.
using Object = MixinObject;

// The method `name` of the object's class, invoked directly (as the block and the author's
// own methods reach the protected ones) with `nOut` outputs asked for and `extra` inputs after
// the object. The inputs stay owned by the caller.
inline Outputs invoke(const Object& o, const char* name, int nOut,
                      const std::vector<const qxArray*>& extra = {}) {
    const qcos::COSClass* cls = omGetLiveArrayElement(o.array.get(), 0)->getClass();
    const std::vector<qcos::COSInterface*> methods = cls->getMethodsNamed(name);
    EXPECT_FALSE(methods.empty()) << name;
    Outputs out;
    out.n = nOut;
    std::vector<qcos::COSValue> in{o.value()};
    for (const qxArray* a : extra) {
        in.emplace_back(const_cast<qxArray*>(a));
    }
    qcos::cosiToMethod(methods.front())
        ->invoke(qcos::COSGetPublicClient(), out.n, out.values.data(), static_cast<int>(in.size()),
                 in.data());
    return out;
}

// The block's call of an exported getSampleTime on the object.
inline Outputs ask(Export call, const Object& o, int nOut = 1) {
    Outputs out;
    out.n = nOut;
    const qcos::COSValue in[] = {o.value()};
    call(o.handle(), out.n, out.values.data(), 1, in);
    return out;
}

// Owned arrays for name-value arguments.
struct Pairs {
    std::vector<matrix::unique_array> owned;
    Pairs& text(const char* t) {
        owned.emplace_back(qxCreateString(t));
        return *this;
    }
    Pairs& value(qxArray* v) {
        owned.emplace_back(v);
        return *this;
    }
};

// A new SampleTimeSpecification from name-value pairs (owned by the caller).
inline qxArray* makeSpec(const Pairs& pairs) {
    std::vector<qxArray*> in;
    for (const auto& a : pairs.owned) {
        in.push_back(a.get());
    }
    return host::construct(kSpecClass, static_cast<int>(in.size()), in.data());
}

inline qxArray* singleScalar(double v) {
    qxArray* a = qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS);
    *static_cast<float*>(qxGetData(a)) = static_cast<float>(v);
    return a;
}

// A property of a SampleTimeSpecification (element 0): its text, its number, its class.
inline std::string textOf(const qxArray* spec, const char* name) {
    const matrix::unique_array v(qxGetPropertyShared(spec, 0, name));
    return qxArrayToUTF8(v.get());
}
inline double numberOf(const qxArray* spec, const char* name) {
    const matrix::unique_array v(qxGetPropertyShared(spec, 0, name));
    return qxGetScalar(v.get());
}
inline qxClassID classOf(const qxArray* spec, const char* name) {
    const matrix::unique_array v(qxGetPropertyShared(spec, 0, name));
    return qxGetClassID(v.get());
}

// Base fixture: the classes defined, the script and counters reset, no inputs.
class SampleTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        defineClasses();
        script() = nullptr;
        authorCalls() = 0;
        seenFlags() = {};
        numInputs() = 0;
    }
    void TearDown() override { script() = nullptr; }
};

} // namespace soqcos::sampletime_test
