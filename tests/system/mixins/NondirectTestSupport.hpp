// Helpers of the Nondirect mixin tests: unit-delay classes (output gives the state, update stores
// the input) whose author methods log their calls and may be scripted, objects of them, and
// calls of their public methods.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MixinTestSupport.hpp"
#include "mixins/NondirectClass.hpp"

namespace soqcos::nondirect_test {

using namespace mixin_test;

// The unit delay, with quarn.System declared first and with the mixin declared first.
constexpr const char* kDelay = "t.nd.Delay";
constexpr const char* kDelayMixinFirst = "t.nd.DelayMixinFirst";
// A delay whose input feeds its output directly (isInputDirectFeedthroughImpl answers true) and
// whose input size may change.
constexpr const char* kPassThrough = "t.nd.PassThrough";
// outputImpl(obj, u) with no output: an object that update may set up.
constexpr const char* kSink = "t.nd.Sink";
// Three outputs (getNumOutputsImpl), a varargout outputImpl giving 10, 20, 30.
constexpr const char* kThreeOutputs = "t.nd.ThreeOutputs";
// The mixin's defaults only (no outputImpl, updateImpl or isInputDirectFeedthroughImpl).
constexpr const char* kDefaults = "t.nd.Defaults";

// Every author method's call, in order: its name, and "*" appended while the in-Nondirect-step
// flag is raised.
inline std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}
// What a scripted method does instead of its default, by method name. Cleared by the fixture.
inline std::map<std::string, std::function<void(Call&)>>& script() {
    static std::map<std::string, std::function<void(Call&)>> s;
    return s;
}
// The state of each unit delay, by object.
inline std::map<const qcos::COSInterface*, double>& delayState() {
    static std::map<const qcos::COSInterface*, double> s;
    return s;
}

inline sysobj::SysObj& sysObjOf(Call& c) { return *getInstance(c.self())->getImpl()->getSysObj(); }

// Logs the call, then runs the script of the method or else `body`.
inline Method logged(Method m, const std::function<void(Call&)>& body = {}) {
    const std::string name = m.name_;
    return m.access(qcos::kAccessProtected).body([name, body](Call& c) {
        callLog().push_back(name + (sysObjOf(c).inNondirectStep != 0 ? "*" : ""));
        const auto found = script().find(name);
        if (found != script().end()) {
            found->second(c);
        } else if (body) {
            body(c);
        }
    });
}

inline double scalarOf(const qxArray* a) {
    return a != nullptr && qxGetNumberOfElements(a) > 0 ? qxGetElementAsDouble(a, 0) : 0.0;
}

inline Method delayOutput() {
    return logged(Method("outputImpl").in("obj").in("u").out("y"),
                  [](Call& c) { c.setOut(0, qxCreateDoubleScalar(delayState()[c.self()])); });
}
inline Method delayUpdate() {
    return logged(Method("updateImpl").in("obj").in("u"),
                  [](Call& c) { delayState()[c.self()] = scalarOf(c.in(1)); });
}
inline Method feedthroughAnswer(bool direct) {
    return logged(Method("isInputDirectFeedthroughImpl").in("obj").in("u").out("flag"),
                  [direct](Call& c) { c.setOut(0, qxCreateLogicalScalar(direct)); });
}

// The life-cycle methods every test class logs.
inline ClassDef& withLifeCycle(ClassDef& def) {
    def.property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .method(logged(Method("validatePropertiesImpl").in("obj")))
        .method(logged(Method("setupImpl").in("obj").varargin()))
        .method(logged(Method("resetImpl").in("obj")))
        .method(logged(Method("releaseImpl").in("obj")))
        .method(logged(Method("processTunedPropertiesImpl").in("obj")))
        .method(logged(Method("validateInputsImpl").in("obj").varargin()))
        .method(logged(Method("processInputSpecificationChangeImpl").in("obj").varargin()));
    return def;
}

inline void defineClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    {
        ClassDef def(kDelay);
        def.inherits("quarn.System").inherits("quarn.system.mixin.Nondirect");
        withLifeCycle(def)
            .method(delayOutput())
            .method(delayUpdate())
            .method(feedthroughAnswer(false))
            .define();
    }
    {
        ClassDef def(kDelayMixinFirst);
        def.inherits("quarn.system.mixin.Nondirect").inherits("quarn.System");
        withLifeCycle(def)
            .method(delayOutput())
            .method(delayUpdate())
            .method(feedthroughAnswer(false))
            .define();
    }
    {
        ClassDef def(kPassThrough);
        def.inherits("quarn.System").inherits("quarn.system.mixin.Nondirect");
        withLifeCycle(def)
            .method(logged(Method("outputImpl").in("obj").in("u").out("y"),
                           [](Call& c) { c.setOut(0, qxDuplicateArray(c.in(1))); }))
            .method(delayUpdate())
            .method(feedthroughAnswer(true))
            .define();
    }
    {
        ClassDef def(kSink);
        def.inherits("quarn.System").inherits("quarn.system.mixin.Nondirect");
        withLifeCycle(def)
            .method(logged(Method("outputImpl").in("obj").in("u")))
            .method(delayUpdate())
            .define();
    }
    {
        ClassDef def(kThreeOutputs);
        def.inherits("quarn.System").inherits("quarn.system.mixin.Nondirect");
        withLifeCycle(def)
            .method(logged(Method("getNumOutputsImpl").in("obj").out("n"),
                           [](Call& c) { c.setOut(0, qxCreateDoubleScalar(3)); }))
            .method(logged(Method("outputImpl").in("obj").in("u").varargout(),
                           [](Call& c) {
                               for (int i = 0; i < std::max(c.nargout(), 1); ++i) {
                                   c.setOut(i, qxCreateDoubleScalar(10.0 * (i + 1)));
                               }
                           }))
            .method(delayUpdate())
            .define();
    }
    ClassDef(kDefaults).inherits("quarn.System").inherits("quarn.system.mixin.Nondirect").define();
}

// One object of a test class, with calls of its public methods.
struct Object : MixinObject {
    using MixinObject::MixinObject;
    NondirectMethodCache& cache() const { return nondirectCacheOf(impl()); }

    // The public method with the object and `inputs` (borrowed); the outputs, owned by the
    // caller, in room for max(nOut, 1).
    std::vector<matrix::unique_array> call(const char* method, int nOut,
                                           const std::vector<const qxArray*>& inputs = {}) const {
        std::vector<qxArray*> in{array.get()};
        for (const qxArray* a : inputs) {
            in.push_back(const_cast<qxArray*>(a));
        }
        std::vector<qxArray*> out(static_cast<std::size_t>(std::max(nOut, 1)), nullptr);
        host::callMethod(method, nOut, out.data(), static_cast<int>(in.size()), in.data());
        std::vector<matrix::unique_array> owned;
        for (qxArray* a : out) {
            owned.emplace_back(a);
        }
        return owned;
    }
    // output(obj, u) for one output: its value.
    double output(double u) const {
        const matrix::unique_array in(qxCreateDoubleScalar(u));
        return scalarOf(call("output", 1, {in.get()})[0].get());
    }
    void update(double u) const {
        const matrix::unique_array in(qxCreateDoubleScalar(u));
        call("update", 0, {in.get()});
    }
    double step(double u) const {
        const matrix::unique_array in(qxCreateDoubleScalar(u));
        return scalarOf(call("step", 1, {in.get()})[0].get());
    }
};

// The method info `name` that NondirectCore itself declares.
inline const qcos::COSMethodInfo* mixinMethod(const char* name) {
    const qcos::COSClass* cls =
        qcos::COSClass::getClassInterface("quarn.system.mixin.NondirectCore");
    for (qcos::COSInterface* member : cls->getOwnMethods()) {
        const qcos::COSMethodInfo* m = qcos::cosiToMethod(member);
        if (std::string(m->getName()) == name) {
            return m;
        }
    }
    ADD_FAILURE() << name;
    return nullptr;
}

// Base fixture: the classes defined, the log, the scripts and the states empty.
class NondirectTest : public ::testing::Test {
protected:
    void SetUp() override {
        defineClasses();
        callLog().clear();
        script().clear();
        delayState().clear();
    }
    void TearDown() override {
        script().clear();
        delayState().clear();
    }
};

} // namespace soqcos::nondirect_test
