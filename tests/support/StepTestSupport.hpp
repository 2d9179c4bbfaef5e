// Classes and helpers shared by the setup and step tests: author methods that log their calls,
// calls of public methods with array arguments, and a snapshot of the per-object flags.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

#include "core/Instance.hpp"

namespace step_test {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;

inline std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}

// A protected author method (obj -> nothing) that logs its name and then runs `extra`.
inline Method logged(const std::string& name, const std::function<void(Call&)>& extra = {}) {
    return Method(name).in("obj").access(qcos::kAccessProtected).body([name, extra](Call& c) {
        callLog().push_back(name);
        if (extra) {
            extra(c);
        }
    });
}

// A protected author method (obj, varargin -> nothing) that logs its name.
inline Method loggedVar(const std::string& name) {
    return Method(name).in("obj").varargin().access(qcos::kAccessProtected).body([name](Call&) {
        callLog().push_back(name);
    });
}

// A protected index query (obj, index -> flag) answering `answer`.
inline Method answering(const std::string& name, bool answer) {
    return Method(name)
        .in("obj")
        .in("index")
        .out("flag")
        .access(qcos::kAccessProtected)
        .body([answer](Call& c) { c.setOut(0, qxCreateLogicalScalar(answer)); });
}

// stepImpl(obj, u) -> y with y a copy of u; logs "stepImpl".
inline Method copyingStep() {
    return Method("stepImpl")
        .in("obj")
        .in("u")
        .out("y")
        .access(qcos::kAccessProtected)
        .body([](Call& c) {
            callLog().push_back("stepImpl");
            c.setOut(0, qxDuplicateArray(c.in(1)));
        });
}

// A class deriving from quarn.System with the logging life-cycle methods and `step`.
inline ClassDef loggingClass(const std::string& name, Method step = copyingStep()) {
    ClassDef def(name);
    def.inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .method(logged("validatePropertiesImpl"))
        .method(loggedVar("validateInputsImpl"))
        .method(loggedVar("setupImpl"))
        .method(logged("resetImpl"))
        .method(logged("releaseImpl"))
        .method(logged("processTunedPropertiesImpl"))
        .method(std::move(step));
    return def;
}

// An object array owned by the test.
class Object {
public:
    explicit Object(const char* className) : array_(host::construct(className)) {}
    ~Object() { qxDestroyArray(array_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    qxArray* array() const { return array_; }
    soqcos::impl::Instance& instance() const {
        return *soqcos::getImplInstance(omGetArrayElement(array_, 0));
    }
    sysobj::SysObj& sysObj() const { return *instance().getSysObj(); }

    // Calls the public method with the object and `inputs` (borrowed); returns the outputs
    // (owned by the caller) of room max(nOut, 1).
    std::vector<qxArray*> call(const char* method, int nOut,
                               const std::vector<qxArray*>& inputs = {}) const {
        std::vector<qxArray*> in{array_};
        in.insert(in.end(), inputs.begin(), inputs.end());
        std::vector<qxArray*> out(static_cast<std::size_t>(nOut > 1 ? nOut : 1), nullptr);
        host::callMethod(method, nOut, out.data(), static_cast<int>(in.size()), in.data());
        return out;
    }
    // step with the inputs; the outputs are destroyed, their number of non-null ones returned.
    int step(const std::vector<qxArray*>& inputs, int nOut = 1) const {
        std::vector<qxArray*> out = call("step", nOut, inputs);
        int given = 0;
        for (qxArray* a : out) {
            given += a != nullptr ? 1 : 0;
            qxDestroyArray(a);
        }
        return given;
    }

private:
    qxArray* array_;
};

// The per-object flags that a call raises for its length.
struct FlagSnapshot {
    std::vector<std::uint8_t> bytes;
    explicit FlagSnapshot(const sysobj::SysObj& s)
        : bytes{s.inImplCall,       s.inQueryCall,    s.inPortCountCall, s.tunableWriteGuard,
                s.tunableReadGuard, s.internalUpdate, s.stateWrite} {}
    bool operator==(const FlagSnapshot& o) const { return bytes == o.bytes; }
};

// Owned arrays of a test, destroyed at its end.
class Arrays {
public:
    ~Arrays() {
        for (qxArray* a : arrays_) {
            qxDestroyArray(a);
        }
    }
    qxArray* keep(qxArray* a) {
        arrays_.push_back(a);
        return a;
    }
    qxArray* matrix(std::size_t m, std::size_t n) { return keep(qxCreateDoubleMatrix(m, n)); }
    qxArray* scalar(double v) { return keep(qxCreateDoubleScalar(v)); }

private:
    std::vector<qxArray*> arrays_;
};

} // namespace step_test
