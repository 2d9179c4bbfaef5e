// What the mixin tests' helpers share: the names they write unqualified, one object of a test
// class, the outputs of one call destroyed with it, and the leak-checked message of a refusal.
// Each mixin's helpers bring these in with `using namespace mixin_test;`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/Instance.hpp>
#include <sysobj/SysObj.hpp>

#include "MessageAssertions.hpp"
#include "core/Instance.hpp"

namespace soqcos::mixin_test {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using Args = std::vector<resource_core::MessageArgument>;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;

// One object of a test class, owned.
struct MixinObject {
    matrix::unique_array array;

    explicit MixinObject(const char* className) : array(host::construct(className)) {}
    qcos::COSValue value() const { return qcos::COSValue(array.get()); }
    Instance* handle() const { return getInstance(omGetLiveArrayElement(array.get(), 0)); }
    impl::Instance& impl() const { return *handle()->getImpl(); }
    sysobj::SysObj& sysObj() const { return *impl().getSysObj(); }
};

// The outputs of one call, destroyed with it; room for eight.
struct Outputs {
    int n = 0;
    std::vector<qcos::COSValue> values = std::vector<qcos::COSValue>(8);

    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    Outputs(Outputs&& o) noexcept : n(o.n), values(std::move(o.values)) { o.values.clear(); }
    Outputs& operator=(Outputs&&) = delete;
    ~Outputs() {
        for (qcos::COSValue v : values) {
            qxDestroyArray(v.array());
        }
    }
    const qxArray* operator[](std::size_t i) const { return values[i].array(); }
};

// A library function the block diagram calls with the object's handle.
using Export = void (*)(Instance*, int&, qcos::COSValue*, int, const qcos::COSValue*);

// A new double row vector (owned by the caller).
inline qxArray* row(const std::vector<double>& v) {
    qxArray* a = qxCreateDoubleMatrix(1, v.size());
    std::copy(v.begin(), v.end(), qxGetPr(a));
    return a;
}

// The message `f` raised; also fails the test when the live-array count changed.
inline resource_core::BaseMsgID raisedWithoutLeak(const std::function<void()>& f) {
    const std::int64_t before = qxLiveArrayCount();
    resource_core::BaseMsgID msg = raisedMessage(f);
    EXPECT_EQ(qxLiveArrayCount(), before) << "live arrays after " << msg.id();
    return msg;
}

} // namespace soqcos::mixin_test
