// Helpers of the SystemImpl tests: System objects of test classes and direct calls of the
// default method infos of "quarn.system.SystemImpl".
#pragma once

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/Instance.hpp>
#include <sysobj/SysObj.hpp>

#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"

namespace soqcos::systemimpl_test {

// Runs `define` on the first call only: the classes a test file defines stay defined for the
// whole test program.
template <void (*define)()> void defineOnce() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    define();
}

// A protected stepImpl (obj, u, v) -> (y, z).
inline host::authoring::Method twoInTwoOutStepImpl() {
    return host::authoring::Method("stepImpl")
        .in("obj")
        .in("u")
        .in("v")
        .out("y")
        .out("z")
        .access(qcos::kAccessProtected);
}

// One constructed object of a test class with its Instance.
struct TestObject {
    matrix::unique_array array;
    impl::Instance* instance = nullptr;

    sysobj::SysObj& sysObj() const { return *instance->getSysObj(); }
    impl::MetaClass& record() const { return *instance->getMetaClass(); }
    qcos::COSValue value() const { return qcos::COSValue(array.get()); }
};

inline TestObject construct(const char* className) {
    TestObject o;
    o.array.reset(host::construct(className));
    Instance* handle = getInstance(omGetLiveArrayElement(o.array.get(), 0));
    EXPECT_NE(handle, nullptr) << className << " objects are System objects";
    o.instance = handle != nullptr ? handle->getImpl() : nullptr;
    return o;
}

// The method info that quarn.system.SystemImpl itself declares under `name`.
inline const qcos::COSMethodInfo* defaultMethod(const char* name) {
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SystemImpl");
    for (qcos::COSInterface* member : cls->getOwnMethods()) {
        const qcos::COSMethodInfo* info = qcos::cosiToMethod(member);
        if (std::strcmp(info->getName(), name) == 0) {
            return info;
        }
    }
    ADD_FAILURE() << "quarn.system.SystemImpl declares no " << name;
    return nullptr;
}

// The result of one invoke: the output count after the call and the outputs (array outputs are
// destroyed with the result).
struct Result {
    int nOut = 0;
    std::vector<qcos::COSValue> out;
    bool arrays = true;

    Result() = default;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result(Result&& o) noexcept : nOut(o.nOut), out(std::move(o.out)), arrays(o.arrays) {
        o.out.clear();
    }
    ~Result() {
        if (arrays) {
            for (qcos::COSValue v : out) {
                qxDestroyArray(v.array());
            }
        }
    }
    const qxArray* array(std::size_t i) const { return out[i].array(); }
};

// Invokes the default `name` with `nOut` outputs asked for; `arrays` false when the outputs are
// native scalars.
inline Result invokeDefault(const char* name, int nOut, std::vector<qcos::COSValue> in,
                            bool arrays = true) {
    Result r;
    r.arrays = arrays;
    r.out.assign(4, qcos::COSValue());
    r.nOut = nOut;
    defaultMethod(name)->invoke(qcos::COSGetPublicClient(), r.nOut, r.out.data(),
                                static_cast<int>(in.size()), in.empty() ? nullptr : in.data());
    return r;
}

} // namespace soqcos::systemimpl_test
