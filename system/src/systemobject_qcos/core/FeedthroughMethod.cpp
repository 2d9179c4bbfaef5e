// The body of "isInputDirectFeedthrough": the flags the object recorded at set-up once it is
// locked; before, the answer of the author's isInputDirectFeedthroughImpl for a class with the
// Nondirect mixin and "every input" for any other class.
#include "core/FeedthroughMethod.hpp"

#include <cstdint>
#include <vector>

#include <foundation/except.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/MethodInfo.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/LockMode.hpp"
#include "core/MetaRecords.hpp"
#include "core/ValueChecks.hpp"
#include "mixins/NondirectClass.hpp"

namespace soqcos {

namespace {

using impl::detail::raise;

// Sets nOutArgs to 1 when the caller asked for no output and the object has inputs.
void atLeastOneFlag(int& nOutArgs, std::int64_t numInputs) {
    if (nOutArgs == 0 && numInputs > 0) {
        nOutArgs = 1;
    }
}

// Hands out nOutArgs new arrays, make(i) for output i. They are all made before any is handed
// out, so a failure leaves no output set.
template <class Make> void handOutEach(int nOutArgs, qcos::COSValue* outArgs, Make make) {
    std::vector<matrix::unique_array> made;
    made.reserve(static_cast<std::size_t>(nOutArgs));
    for (int i = 0; i < nOutArgs; ++i) {
        made.emplace_back(make(i));
    }
    for (int i = 0; i < nOutArgs; ++i) {
        outArgs[i] = qcos::COSValue(made[static_cast<std::size_t>(i)].release());
    }
}

// The author's answers must each be numeric, logical or empty; any other destroys them all (the
// slots left null) and raises "QUARN:system:DirectFeedthroughNotLogical".
void checkAuthorFlags(const impl::Instance& instance, int nOutArgs, qcos::COSValue* outArgs) {
    for (int i = 0; i < nOutArgs; ++i) {
        const qxArray* flag = outArgs[i].array();
        if (qxIsEmpty(flag) || qxIsNumeric(flag) || qxIsLogical(flag)) {
            continue;
        }
        for (int k = 0; k < nOutArgs; ++k) {
            qxDestroyArray(outArgs[k].array());
            outArgs[k] = qcos::COSValue();
        }
        raise(instance, QUARN::system::DirectFeedthroughNotLogical());
    }
}

// The road of one call, in order.
void isInputDirectFeedthrough(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                              const qcos::COSValue* inArgs) {
    markInputsNotReusable(nInArgs, inArgs);
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
    impl::checkLockModeConflicts(instance);
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    const impl::MetaClass& record = impl::detail::recordOf(instance);

    // The inputs with the parameter inputs: the recorded count, else the object's own answer.
    const std::int64_t numInputs =
        sysObj.numFixedInputs != sysobj::SysObj::kNotFixed
            ? impl::detail::withParameterInputs(sysObj.numFixedInputs, sysObj.numParamInputs)
            : std::int64_t{callGetNumInputs(&instance, inArgs[0])};

    if (sysObj.inputsAreVarargin != 0) {
        // A step method with a variable list of inputs has no flag per input: empty answers.
        atLeastOneFlag(nOutArgs, numInputs);
        handOutEach(nOutArgs, outArgs, [](int) { return qxCreateDoubleMatrix(0, 0); });
        return;
    }

    const std::int64_t given = std::int64_t{nInArgs} - 1;
    if (sysObj.strictDefaults == 0 && !record.hasGetNumInputsImpl) {
        if (given > numInputs) {
            raise(instance, QUARN::system::maxNumInputsFewerAllowed(numInputs, given));
        }
    } else if (nInArgs > 1 && given != numInputs) {
        // The object alone, or exactly one argument per input.
        raise(instance, QUARN::system::incorrectDirectFeedthroughArguments(0, numInputs));
    }
    if (nOutArgs > numInputs) {
        raise(instance, QUARN::system::incorrectDirectFeedthroughOutputs(nOutArgs, numInputs));
    }

    if (!sysObj.isLocked()) {
        if (derivesFromNondirect(impl::detail::recordClass(instance))) {
            // As the author gave them, once checked; one at least, as for any other class.
            atLeastOneFlag(nOutArgs, numInputs);
            nondirect::callIsInputDirectFeedthroughImpl(instance, nOutArgs, outArgs, nInArgs,
                                                        inArgs);
            checkAuthorFlags(instance, nOutArgs, outArgs);
            return;
        }
        atLeastOneFlag(nOutArgs, numInputs);
        handOutEach(nOutArgs, outArgs, [](int) { return qxCreateLogicalScalar(true); });
        return;
    }
    atLeastOneFlag(nOutArgs, numInputs);
    handOutEach(nOutArgs, outArgs, [&sysObj](int i) {
        return qxCreateLogicalScalar(sysObj.isInputDirectFeedthrough(i));
    });
}

class UserIsInputDirectFeedthroughMI final
    : public SignedSystemInterfaceMI<createVarArgInOutSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // A lack of memory anywhere on the way reaches the caller as the foundation's bad_alloc.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        foundation::core::except::translateAllocFailure(
            [&] { isInputDirectFeedthrough(nOutArgs, outArgs, nInArgs, inArgs); });
    }
};

} // namespace

CommonMI* createUserIsInputDirectFeedthroughMI(const CommonCI& owner,
                                               const SystemInterfaceMethodRow& row) {
    return new UserIsInputDirectFeedthroughMI(owner, row);
}

} // namespace soqcos
