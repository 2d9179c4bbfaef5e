// Tests of host-function calls by name, port counts and the exported dimension checks.
#include "core/HostCalls.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"

#include "MessageAssertions.hpp"

namespace soqcos {
namespace {

using testing_support::num;
using testing_support::raisedMessage;

TEST(HostCalls, DimsMatchPassesEqualSizes) {
    EXPECT_NO_THROW(CheckDimsMatchDimsConstraint(0, 4, 4));
    EXPECT_NO_THROW(CheckDimsMatchDimsConstraint(7, 0, 0));
}

TEST(HostCalls, DimsMatchRaisesWithPortSizeAndPrecomputedSize) {
    const resource_core::BaseMsgID msg =
        raisedMessage([] { CheckDimsMatchDimsConstraint(2, 4, 5); });
    EXPECT_EQ(msg.catalog, "QUARN:system");
    EXPECT_EQ(msg.key, "DimsConstraintNotSameAsPreCompSize");
    ASSERT_EQ(msg.arguments.size(), 3u);
    EXPECT_EQ(msg.arguments[0], num(3)) << "1-based port";
    EXPECT_EQ(msg.arguments[1], num(5)) << "the constraint's size b";
    EXPECT_EQ(msg.arguments[2], num(4)) << "the precomputed size a";
}

TEST(HostCalls, DimsMatchPortNumberDoesNotWrap) {
    const resource_core::BaseMsgID msg = raisedMessage(
        [] { CheckDimsMatchDimsConstraint(std::numeric_limits<unsigned>::max(), 1, 2); });
    ASSERT_EQ(msg.arguments.size(), 3u);
    EXPECT_EQ(msg.arguments[0], num(std::int64_t{std::numeric_limits<unsigned>::max()} + 1));
}

TEST(HostCalls, DimsMultipleTable) {
    struct Case {
        unsigned port;
        unsigned a;
        unsigned b;
        bool raises;
    };
    const Case cases[] = {
        {0, 12, 4, false}, {0, 10, 4, true}, {0, 4, 4, false}, {0, 0, 4, false},
        {0, 3, 4, true},   {0, 5, 0, false}, {0, 0, 0, true},  {1, 4294967295u, 1, false},
        {0, 0, 1, false},  {0, 1, 1, false}, {0, 7, 1, false},
    };
    for (const Case& c : cases) {
        if (!c.raises) {
            EXPECT_NO_THROW(CheckDimsMultipleOfDimsConstraint(c.port, c.a, c.b))
                << "a=" << c.a << " b=" << c.b;
            continue;
        }
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { CheckDimsMultipleOfDimsConstraint(c.port, c.a, c.b); });
        EXPECT_EQ(msg.id(), "QUARN:system:DimsConstraintNotSubMultOfPreCompSize")
            << "a=" << c.a << " b=" << c.b;
        ASSERT_EQ(msg.arguments.size(), 3u);
        EXPECT_EQ(msg.arguments[0], num(c.port + 1));
        EXPECT_EQ(msg.arguments[1], num(c.b));
        EXPECT_EQ(msg.arguments[2], num(c.a));
    }
}

TEST(HostCallsHost, CallHostFunctionCopiesOutputsOnSuccess) {
    host::registerFunction("t.hostcalls.addOne",
                           [](int nOut, qxArray** out, int nIn, qxArray* const* in) {
                               ASSERT_EQ(nIn, 2);
                               ASSERT_EQ(nOut, 2);
                               out[0] = qxCreateDoubleScalar(qxGetScalar(in[0]) + 1);
                               out[1] = qxCreateDoubleScalar(qxGetScalar(in[1]) + 1);
                           });
    const matrix::unique_array a(qxCreateDoubleScalar(1));
    const matrix::unique_array b(qxCreateDoubleScalar(10));
    const qcos::COSValue in[] = {a.get(), b.get()};
    qcos::COSValue out[2];
    int nOut = 2;
    callHostFunction(nOut, out, 2, in, "t.hostcalls.addOne");
    const matrix::unique_array r0(out[0].array());
    const matrix::unique_array r1(out[1].array());
    EXPECT_EQ(qxGetScalar(r0.get()), 2);
    EXPECT_EQ(qxGetScalar(r1.get()), 11);
    host::unregisterFunction("t.hostcalls.addOne");
}

TEST(HostCallsHost, CallHostFunctionWithoutOutputs) {
    int calls = 0;
    host::registerFunction("t.hostcalls.sink", [&calls](int nOut, qxArray**, int, qxArray* const*) {
        EXPECT_EQ(nOut, 0);
        ++calls;
    });
    int nOut = 0;
    callHostFunction(nOut, nullptr, 0, nullptr, "t.hostcalls.sink");
    EXPECT_EQ(calls, 1);
    host::unregisterFunction("t.hostcalls.sink");
}

TEST(HostCallsHost, CallHostFunctionFailureLeavesOutputsAndThrows) {
    host::registerFunction("t.hostcalls.fails", [](int, qxArray** out, int, qxArray* const*) {
        out[0] = qxCreateDoubleScalar(1); // produced, then the function fails
        sysObjHandleError(QUARN::system::outOfMemory(), true);
    });
    const std::int64_t before = qxLiveArrayCount();
    const qcos::COSValue sentinel = qcos::COSValue::fromDouble(42);
    qcos::COSValue out[1] = {sentinel};
    int nOut = 1;
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { callHostFunction(nOut, out, 0, nullptr, "t.hostcalls.fails"); });
    EXPECT_EQ(msg.id(), "QUARN:system:outOfMemory");
    EXPECT_EQ(out[0].bits(), sentinel.bits()) << "outputs are copied only on success";
    EXPECT_EQ(qxLiveArrayCount(), before) << "nothing is leaked";
    host::unregisterFunction("t.hostcalls.fails");
}

TEST(HostCallsHost, CallHostFunctionOfUnknownNameThrows) {
    int nOut = 0;
    EXPECT_THROW(callHostFunction(nOut, nullptr, 0, nullptr, "t.hostcalls.noSuchFunction"),
                 foundation::core::except::IException);
}

// A System class whose public getNumInputs / getNumOutputs answer fixed values.
void defineCountClass(const char* name, double inputs, double outputs) {
    using namespace host::authoring;
    ClassDef(name)
        .inherits("quarn.System")
        .method(Method("getNumInputs").in("obj").out("n").body([inputs](Call& c) {
            c.setOut(0, qxCreateDoubleScalar(inputs));
        }))
        .method(
            Method("getNumOutputs").in("obj").out("n", "double scalar").body([outputs](Call& c) {
                c.setOut(0, qxCreateDoubleScalar(outputs));
            }))
        .define();
}

TEST(HostCallsHost, PortCountsAskThePublicMethodsAndTruncate) {
    struct Case {
        const char* cls;
        double inputs;
        double outputs;
        int expectedInputs;
        int expectedOutputs;
    };
    const Case cases[] = {
        {"t.hostcalls.CountsTwo", 2, 3, 2, 3},
        {"t.hostcalls.CountsFraction", 2.7, 1.9, 2, 1},
        {"t.hostcalls.CountsNegative", -1.5, -1, -1, -1},
        {"t.hostcalls.CountsNaN", std::numeric_limits<double>::quiet_NaN(), 1e12, 0,
         std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        defineCountClass(c.cls, c.inputs, c.outputs);
        const matrix::unique_array obj(host::construct(c.cls));
        ASSERT_NE(obj, nullptr) << c.cls;
        Instance* inst = getInstance(omGetLiveArrayElement(obj.get(), 0));
        ASSERT_NE(inst, nullptr) << c.cls;
        const std::int64_t before = qxLiveArrayCount();
        EXPECT_EQ(getNumInputs(inst, qcos::COSValue(obj.get())), c.expectedInputs) << c.cls;
        EXPECT_EQ(getNumOutputs(inst, qcos::COSValue(obj.get())), c.expectedOutputs) << c.cls;
        EXPECT_EQ(callGetNumInputs(inst->getImpl()), c.expectedInputs) << c.cls;
        EXPECT_EQ(callGetNumOutputs(inst->getImpl()), c.expectedOutputs) << c.cls;
        EXPECT_EQ(qxLiveArrayCount(), before) << c.cls << ": answers are destroyed";
    }
}

// The Type of each kind of constraint, made as the host makes them: the class name called with
// the kind's name.
TEST(HostCallsHost, TypeOfADimensionConstraint) {
    struct Case {
        const char* cls;
        const char* kind;
        std::int32_t type;
    };
    const Case cases[] = {
        {"quarn.system.InputDimensionConstraint", "Unspecified", 0},
        {"quarn.system.InputDimensionConstraint", "Match", 1},
        {"quarn.system.OutputDimensionConstraint", "MultipleOf", 2},
    };
    for (const Case& c : cases) {
        const matrix::unique_array kind(qxCreateString(c.kind));
        qxArray* in[1] = {kind.get()};
        qxArray* out[1] = {nullptr};
        host::callFunction(c.cls, 1, out, 1, in);
        matrix::unique_array constraint(out[0]);
        ASSERT_NE(constraint, nullptr) << c.kind;
        EXPECT_TRUE(qxIsA(constraint.get(), c.cls)) << c.kind;
        const std::int64_t before = qxLiveArrayCount();
        EXPECT_EQ(static_cast<std::int32_t>(getSysObjTypeEnumFromDimsConstraint(constraint)),
                  c.type)
            << c.kind;
        EXPECT_EQ(qxLiveArrayCount(), before);
    }

    matrix::unique_array notAnObject(qxCreateDoubleScalar(1));
    EXPECT_THROW(getSysObjTypeEnumFromDimsConstraint(notAnObject),
                 foundation::core::except::InternalError);
}

// A constraint made without a kind is "Unspecified"; a kind that is not a char row or names no
// kind is refused by the host and leaves nothing behind.
TEST(HostCallsHost, DimensionConstraintKindsTheHostRefuses) {
    matrix::unique_array plain(host::construct("quarn.system.OutputDimensionConstraint"));
    EXPECT_EQ(static_cast<std::int32_t>(getSysObjTypeEnumFromDimsConstraint(plain)), 0);
    struct Case {
        qxArray* (*make)();
        const char* error;
    };
    const Case cases[] = {
        {[] { return qxCreateString("Sideways"); }, "quarnhost:cos:noSuchProperty"},
        {[] { return qxCreateDoubleScalar(1); }, "quarnhost:cos:invalidArgumentType"},
        {[] {
             return qxCreateCharArray({2, 2});
         },
         "quarnhost:cos:invalidArgumentType"},
    };
    for (const Case& c : cases) {
        const matrix::unique_array kind(c.make());
        const std::int64_t before = qxLiveArrayCount();
        qxArray* in[1] = {kind.get()};
        qxArray* out[1] = {nullptr};
        EXPECT_EQ(testing_support::raisedID([&] {
                      host::callFunction("quarn.system.InputDimensionConstraint", 1, out, 1, in);
                  }),
                  c.error);
        EXPECT_EQ(out[0], nullptr);
        EXPECT_EQ(qxLiveArrayCount(), before);
    }
}

} // namespace
} // namespace soqcos
