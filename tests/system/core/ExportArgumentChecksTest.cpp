// The block's exported calls check their arguments before any method body reads them: each one,
// given a live System object's handle but no inputs, or a first input that is not a System
// object, raises an internal error and leaves nothing allocated.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dvsv/Diagnostic.hpp>
#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <soqcos/BlockCalls.hpp>
#include <soqcos/Dispatch.hpp>
#include <soqcos/HostCalls.hpp>
#include <soqcos/ImplCalls.hpp>
#include <soqcos/Nondirect.hpp>
#include <soqcos/Propagates.hpp>
#include <soqcos/SampleTime.hpp>
#include <soqcos/StepCall.hpp>

#include "core/Instance.hpp"

namespace {

using host::authoring::ClassDef;
using host::authoring::Method;

// A System class with every mixin whose exports take the object's handle.
constexpr const char* kBlock = "t.exportargs.Block";
// The internal sample-time mixin (it cannot be combined with the public one).
constexpr const char* kInternal = "t.exportargs.Internal";
constexpr const char* kNotSystem = "t.exportargs.NotSystem";

void defineClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    const auto answering = [](const char* name, qxArray* (*make)()) {
        return Method(name)
            .in("obj")
            .out("a")
            .access(qcos::kAccessProtected)
            .body([make](host::authoring::Call& c) { c.setOut(0, make()); });
    };
    // stepImpl(obj, u) -> y, with one scalar output it propagates.
    ClassDef(kBlock)
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Propagates")
        .inherits("quarn.system.mixin.SampleTime")
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u")
                    .out("y")
                    .access(qcos::kAccessProtected)
                    .body([](host::authoring::Call& c) { c.setOut(0, qxCreateDoubleScalar(0)); }))
        .method(answering("getOutputSizeImpl",
                          [] {
                              qxArray* size = qxCreateDoubleMatrix(1, 2);
                              qxGetPr(size)[0] = 1;
                              qxGetPr(size)[1] = 1;
                              return size;
                          }))
        .method(answering("isOutputFixedSizeImpl", [] { return qxCreateLogicalScalar(true); }))
        .method(answering("isOutputComplexImpl", [] { return qxCreateLogicalScalar(false); }))
        .define();
    ClassDef(kInternal)
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.internal.SampleTime")
        .define();
    ClassDef(kNotSystem).method(Method("noop").in("obj")).define();
}

soqcos::Instance* handleOf(const qxArray* object) {
    return soqcos::getInstance(omGetLiveArrayElement(object, 0));
}

using ListExport = void (*)(soqcos::Instance*, int&, qcos::COSValue*, int, const qcos::COSValue*);

struct ListCase {
    const char* name;
    ListExport call;
    bool internalMixin; // called with the handle of the internal sample-time object
};

const ListCase kListExports[] = {
    {"callConstantSampleTimePropagation", &soqcos::callConstantSampleTimePropagation, false},
    {"callGetDiscreteState", &soqcos::callGetDiscreteState, false},
    {"callGetExecutionSemantics", &soqcos::callGetExecutionSemantics, false},
    {"callGetInputDimensionConstraint", &soqcos::callGetInputDimensionConstraint, false},
    {"callGetOutputDimensionConstraint", &soqcos::callGetOutputDimensionConstraint, false},
    {"callIsInputDirectFeedthrough", &soqcos::callIsInputDirectFeedthrough, false},
    {"callModelReferenceDiscreteSampleTimeInheritance",
     &soqcos::callModelReferenceDiscreteSampleTimeInheritance, false},
    {"callSupportsMultipleInstance", &soqcos::callSupportsMultipleInstance, false},
    {"callGetImpulseResponseLengthImpl", &soqcos::callGetImpulseResponseLengthImpl, false},
    {"propCallGetOutputSize", &soqcos::propCallGetOutputSize, false},
    {"propCallIsOutputFixedSize", &soqcos::propCallIsOutputFixedSize, false},
    {"propCallIsOutputComplex", &soqcos::propCallIsOutputComplex, false},
    {"propCallGetDiscreteStateSpecification", &soqcos::propCallGetDiscreteStateSpecification,
     false},
    {"propCallGetTunablePropertiesSpecification",
     &soqcos::propCallGetTunablePropertiesSpecification, false},
    {"propCallGetInputDataTypeImpl", &soqcos::propCallGetInputDataTypeImpl, false},
    {"propCallGetOutputDataTypeImpl", &soqcos::propCallGetOutputDataTypeImpl, false},
    {"sampleTimeCallGetSampleTime", &soqcos::sampleTimeCallGetSampleTime, false},
    {"internalSampleTimeCallGetSampleTime", &soqcos::internalSampleTimeCallGetSampleTime, true},
};

// One way of passing the arguments: their count and where they are.
struct Arguments {
    const char* what;
    int count;
    const qcos::COSValue* values;
};

class ExportArgumentChecks : public ::testing::Test {
protected:
    const bool defined_ = (defineClasses(), true); // before the objects below are made
    const matrix::unique_array block{host::construct(kBlock)};
    const matrix::unique_array internal{host::construct(kInternal)};
    const matrix::unique_array stranger{host::construct(kNotSystem)};
    const matrix::unique_array number{qxCreateDoubleScalar(1)};
    // An array holding the object, passed with a count of 0: the count is what is read.
    const qcos::COSValue uncounted[1] = {qcos::COSValue(block.get())};
    const qcos::COSValue strangerFirst[2] = {qcos::COSValue(stranger.get()),
                                             qcos::COSValue(number.get())};
    const qcos::COSValue numberFirst[2] = {qcos::COSValue(number.get()),
                                           qcos::COSValue(number.get())};
    const qcos::COSValue nullFirst[2] = {qcos::COSValue(), qcos::COSValue(number.get())};

    std::vector<Arguments> badArguments() const {
        return {
            {"no inputs, no array", 0, nullptr},
            {"no inputs, an array holding the object", 0, uncounted},
            {"a negative count", -1, uncounted},
            {"an object of another class first", 2, strangerFirst},
            {"a number first", 2, numberFirst},
            {"no value first", 2, nullFirst},
        };
    }
    // The single object of the exports that take one.
    std::vector<std::pair<const char*, qcos::COSValue>> badObjects() const {
        return {{"no value", qcos::COSValue()},
                {"an object of another class", qcos::COSValue(stranger.get())},
                {"a number", qcos::COSValue(number.get())}};
    }
};

TEST_F(ExportArgumentChecks, ExportsWithAnArgumentListRefuseMissingOrForeignObjects) {
    ASSERT_NE(handleOf(block.get()), nullptr);
    ASSERT_NE(handleOf(internal.get()), nullptr);
    for (const Arguments& args : badArguments()) {
        SCOPED_TRACE(args.what);
        std::vector<std::pair<std::string, std::function<void(int&, qcos::COSValue*)>>> calls;
        for (const ListCase& c : kListExports) {
            soqcos::Instance* inst = handleOf(c.internalMixin ? internal.get() : block.get());
            calls.emplace_back(c.name, [&args, &c, inst](int& nOut, qcos::COSValue* out) {
                c.call(inst, nOut, out, args.count, args.values);
            });
        }
        calls.emplace_back("callMethodDirect", [&](int& nOut, qcos::COSValue* out) {
            const qcos::COSMethodInfo* slot = nullptr;
            soqcos::callMethodDirect(handleOf(block.get()), nOut, out, args.count, args.values,
                                     "getNumInputs", slot);
        });
        calls.emplace_back("callStepImpl", [&](int& nOut, qcos::COSValue* out) {
            soqcos::callStepImpl(nOut, out, args.count, args.values);
        });
        calls.emplace_back("nondirectCallOutputImpl", [&](int& nOut, qcos::COSValue* out) {
            soqcos::nondirectCallOutputImpl(nOut, out, args.count, args.values);
        });
        calls.emplace_back("nondirectCallUpdateImpl", [&](int& nOut, qcos::COSValue* out) {
            soqcos::nondirectCallUpdateImpl(nOut, out, args.count, args.values);
        });
        calls.emplace_back("callProcessInputSizeChangeImpl", [&](int&, qcos::COSValue*) {
            soqcos::callProcessInputSizeChangeImpl(args.count, args.values);
        });
        calls.emplace_back("callSetupImpl", [&](int&, qcos::COSValue*) {
            soqcos::callSetupImpl(args.count, args.values);
        });
        calls.emplace_back("callValidateInputsImpl", [&](int&, qcos::COSValue*) {
            soqcos::callValidateInputsImpl(args.count, args.values);
        });
        if (args.count > 0) { // the data-store check takes no count: only its first input
            calls.emplace_back("checkGlobalDSMVarsNamesImpl", [&](int&, qcos::COSValue*) {
                soqcos::checkGlobalDSMVarsNamesImpl(handleOf(block.get()), args.values, "S",
                                                    "stepImpl");
            });
        }
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(name);
            // The block's own request, as the propagation calls are made: one output.
            int nOut = 1;
            qcos::COSValue out[2];
            const std::int64_t before = qxLiveArrayCount();
            EXPECT_THROW(call(nOut, out), foundation::core::except::InternalError);
            EXPECT_EQ(out[0].array(), nullptr) << "nothing is handed out";
            EXPECT_EQ(qxLiveArrayCount(), before);
        }
    }
    EXPECT_THROW(
        soqcos::checkGlobalDSMVarsNamesImpl(handleOf(block.get()), nullptr, "S", "stepImpl"),
        foundation::core::except::InternalError);
}

TEST_F(ExportArgumentChecks, ExportsWithAnObjectRefuseAForeignOne) {
    soqcos::Instance* inst = handleOf(block.get());
    for (const auto& [what, obj] : badObjects()) {
        SCOPED_TRACE(what);
        const std::vector<std::pair<const char*, std::function<void()>>> calls = {
            {"callReset", [&, obj = obj] { soqcos::callReset(inst, obj); }},
            {"callResetImpl", [obj = obj] { soqcos::callResetImpl(obj); }},
            {"callValidatePropertiesImpl",
             [obj = obj] { soqcos::callValidatePropertiesImpl(obj); }},
            {"callRelease", [obj = obj] { soqcos::callRelease(obj); }},
            {"setInputSizeLocked", [&, obj = obj] { soqcos::setInputSizeLocked(inst, obj, 1); }},
            {"getNumInputs", [&, obj = obj] { soqcos::getNumInputs(inst, obj); }},
            {"getNumOutputs", [&, obj = obj] { soqcos::getNumOutputs(inst, obj); }},
            {"callGetNumInputsImpl", [&, obj = obj] { soqcos::callGetNumInputsImpl(inst, obj); }},
            {"callProcessTunedPropertiesImpl",
             [&, obj = obj] { soqcos::callProcessTunedPropertiesImpl(inst, obj); }},
        };
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(name);
            const std::int64_t before = qxLiveArrayCount();
            EXPECT_THROW(call(), foundation::core::except::InternalError);
            EXPECT_EQ(qxLiveArrayCount(), before);
        }
    }
    // A handle without System object data is refused in the same way.
    const qcos::COSValue obj(block.get());
    EXPECT_THROW(soqcos::getNumInputs(nullptr, obj), foundation::core::except::InternalError);
    EXPECT_THROW(soqcos::getNumOutputs(nullptr, obj), foundation::core::except::InternalError);
    EXPECT_THROW(soqcos::callGetNumInputsImpl(nullptr, obj),
                 foundation::core::except::InternalError);
    EXPECT_THROW(soqcos::callProcessTunedPropertiesImpl(nullptr, obj),
                 foundation::core::except::InternalError);
}

// The checks refuse only what is wrong: the same exports given the object answer.
TEST_F(ExportArgumentChecks, ExportsGivenTheObjectStillAnswer) {
    const qcos::COSValue in[1] = {qcos::COSValue(block.get())};
    for (const ListExport call :
         {&soqcos::propCallGetOutputSize, &soqcos::propCallIsOutputFixedSize,
          &soqcos::propCallIsOutputComplex, &soqcos::callGetExecutionSemantics,
          &soqcos::callSupportsMultipleInstance}) {
        int nOut = 1;
        qcos::COSValue out[1];
        call(handleOf(block.get()), nOut, out, 1, in);
        const matrix::unique_array answer(out[0].array());
        EXPECT_EQ(nOut, 1);
        EXPECT_NE(answer, nullptr);
    }
    EXPECT_EQ(soqcos::getNumInputs(handleOf(block.get()), in[0]), 1);
}

} // namespace
