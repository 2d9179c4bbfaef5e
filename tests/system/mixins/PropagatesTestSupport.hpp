// Helpers of the Propagates mixin tests: a System class whose Impl answers each test scripts,
// objects of it, and the block's calls with owned results.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <soqcos/Propagates.hpp>

#include "MixinTestSupport.hpp"
#include "core/MethodCache.hpp"
#include "mixins/PropagatesClass.hpp"

namespace soqcos::propagates_test {

using namespace mixin_test;

// The scripted class: quarn.System with the mixin, a discrete and a continuous state property
// and a tunable one.
constexpr const char* kBlock = "t.prop.Block";
// A subclass that declares nothing of its own (its states are inherited).
constexpr const char* kDerived = "t.prop.Derived";
// The mixin's defaults only.
constexpr const char* kDefaults = "t.prop.Defaults";

// What the scripted Impl methods do, by method name; a method without a script answers
// nothing. Cleared by the fixture.
inline std::map<std::string, std::function<void(Call&)>>& script() {
    static std::map<std::string, std::function<void(Call&)>> s;
    return s;
}
// How often each scripted method ran.
inline std::map<std::string, int>& authorCalls() {
    static std::map<std::string, int> c;
    return c;
}
// The port counts the class answers.
inline int& numInputs() {
    static int n = 1;
    return n;
}
inline int& numOutputs() {
    static int n = 1;
    return n;
}

inline Method scripted(Method m) {
    const std::string name = m.name_;
    return m.access(qcos::kAccessProtected).body([name](Call& c) {
        ++authorCalls()[name];
        const auto found = script().find(name);
        if (found != script().end()) {
            found->second(c);
        }
    });
}

inline void defineClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    ClassDef(kBlock)
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Propagates")
        .property(Prop("Ds").attr("DiscreteState"))
        .property(Prop("Cs").attr("ContinuousState"))
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .method(Method("getNumInputsImpl")
                    .in("obj")
                    .out("n")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        ++authorCalls()["getNumInputsImpl"];
                        c.setOut(0, qxCreateDoubleScalar(numInputs()));
                    }))
        .method(Method("getNumOutputsImpl")
                    .in("obj")
                    .out("n")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        ++authorCalls()["getNumOutputsImpl"];
                        c.setOut(0, qxCreateDoubleScalar(numOutputs()));
                    }))
        .method(scripted(Method("getOutputSizeImpl").in("obj").varargout()))
        .method(scripted(Method("isOutputFixedSizeImpl").in("obj").varargout()))
        .method(scripted(Method("getOutputDataTypeImpl").in("obj").varargout()))
        .method(scripted(Method("getInputDataTypeImpl").in("obj").varargout()))
        .method(scripted(Method("isOutputComplexImpl").in("obj").varargout()))
        .method(
            scripted(Method("outputSizeNeedsInputSizeOnlyImpl").in("obj").in("index").out("flag")))
        .method(scripted(Method("getDiscreteStateSpecificationImpl")
                             .in("obj")
                             .in("prop")
                             .out("size")
                             .out("type")
                             .out("cplx")))
        .method(scripted(Method("getContinuousStateSizeImpl").in("obj").in("prop").out("size")))
        .method(scripted(
            Method("getTunablePropertiesSpecificationImpl").in("obj").in("prop").out("type")))
        .define();
    ClassDef(kDerived).inherits(kBlock).define();
    ClassDef(kDefaults).inherits("quarn.System").inherits("quarn.system.mixin.Propagates").define();
}

// One object of a test class, with its cache of the mixin's methods.
struct Object : MixinObject {
    using MixinObject::MixinObject;
    PropagatesMethodCache& cache() const { return propagatesCacheOf(impl()); }
};

// The block's call of `call` on the object with `nOut` outputs asked for and `extra` inputs
// after the object.
inline Outputs ask(Export call, const Object& o, int nOut,
                   const std::vector<const qxArray*>& extra = {}) {
    Outputs out;
    out.n = nOut;
    std::vector<qcos::COSValue> in{o.value()};
    for (const qxArray* a : extra) {
        in.emplace_back(const_cast<qxArray*>(a));
    }
    call(o.handle(), out.n, out.values.data(), static_cast<int>(in.size()), in.data());
    return out;
}

// The values of a double array.
inline std::vector<double> valuesOf(const qxArray* a) {
    std::vector<double> v;
    for (std::size_t i = 0; i < qxGetNumberOfElements(a); ++i) {
        v.push_back(qxGetElementAsDouble(a, i));
    }
    return v;
}

// Base fixture: the classes defined, the scripts and counters empty, one input, one output.
class PropagatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        defineClasses();
        script().clear();
        authorCalls().clear();
        numInputs() = 1;
        numOutputs() = 1;
    }
    void TearDown() override { script().clear(); }
};

} // namespace soqcos::propagates_test
