// Tests of what step hands the author and the caller: the inputs without the parameter inputs
// on the set-up and on an input change alike, the number of outputs stepImpl is asked for when
// the cached count was forgotten, an output the author never set, and output room that cannot
// be allocated.
#include <cstdint>
#include <string>
#include <vector>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>

#include "LoggedCallTest.hpp"
#include "MessageAssertions.hpp"
#include "ScalarAnswerMethods.hpp"

namespace step_test {
namespace {

class StepCallArguments : public LoggedCallTest {};

// An author method (obj, varargin) that logs "name:nargin:v1,v2,..." (the scalar values of its
// inputs after the object).
Method inputLogging(const std::string& name) {
    return Method(name).in("obj").varargin().access(qcos::kAccessProtected).body([name](Call& c) {
        std::string entry = name + ":" + std::to_string(c.nargin()) + ":";
        for (int i = 1; i < c.nargin(); ++i) {
            entry += (i > 1 ? "," : "") + std::to_string(static_cast<int>(qxGetScalar(c.in(i))));
        }
        callLog().push_back(entry);
    });
}

// Inputs (u1, u2, p) with one parameter input: validateInputsImpl sees (obj, u1, u2) on the
// set-up, and it and processInputSpecificationChangeImpl see the same when u1 changes size.
TEST_F(StepCallArguments, ParameterInputsAreLeftOutOnceOnTheSetupAndOnAnInputChange) {
    ClassDef("t.stepcall.ParamInputs")
        .inherits("quarn.System")
        .method(inputLogging("validateInputsImpl"))
        .method(inputLogging("processInputSpecificationChangeImpl"))
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u1")
                    .in("u2")
                    .out("y")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(qxGetScalar(c.in(2)))); }))
        .define();
    Object obj("t.stepcall.ParamInputs");
    obj.sysObj().cacheNumParamInputs(1);
    Arrays a;
    qxArray* wide = a.matrix(1, 2);
    qxGetPr(wide)[0] = qxGetPr(wide)[1] = 1;
    EXPECT_EQ(obj.step({a.scalar(1), a.scalar(2), a.scalar(9)}), 1);
    EXPECT_EQ(obj.step({wide, a.scalar(2), a.scalar(9)}), 1);
    EXPECT_EQ(callLog(), (Log{"validateInputsImpl:3:1,2", "validateInputsImpl:3:1,2",
                              "processInputSpecificationChangeImpl:3:1,2"}));
    EXPECT_EQ(obj.sysObj().inputSizeChanged, 0);
}

// A class that answers its number of outputs, with a step method of variable outputs: when the
// cached number of outputs is not fixed (it was forgotten), stepImpl is asked for the number of
// outputs the caller asked for, as on the strict road.
TEST_F(StepCallArguments, ForgottenNumberOfOutputsAsksStepImplForTheCallersCount) {
    static std::vector<int> asked;
    asked.clear();
    ClassDef("t.stepcall.CountedOutputs")
        .inherits("quarn.System")
        .method(testing_support::answeringScalar(Method("getNumOutputsImpl").in("obj").out("n"), 2))
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u")
                    .varargout()
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        asked.push_back(c.nargout());
                        for (int i = 0; i < std::max(c.nargout(), 1); ++i) {
                            c.setOut(i, qxCreateDoubleScalar(i));
                        }
                    }))
        .define();
    Object obj("t.stepcall.CountedOutputs");
    Arrays a;
    EXPECT_EQ(obj.step({a.scalar(1)}, 2), 2);
    ASSERT_TRUE(obj.sysObj().isLocked());
    obj.sysObj().numOutputs = sysobj::SysObj::kNotFixed;
    EXPECT_EQ(obj.step({a.scalar(1)}, 1), 1);
    EXPECT_EQ(asked, (std::vector<int>{2, 1}));
}

// A stepImpl that sets none of the outputs asked for: the call is refused naming stepImpl and
// the output, nothing is handed on, nothing is left behind, and the object keeps working.
TEST_F(StepCallArguments, OutputTheAuthorNeverSetIsRefusedNotHandedOnAsNull) {
    static bool setNothing = true;
    ClassDef("t.stepcall.ForgetsOutput")
        .inherits("quarn.System")
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u")
                    .out("y")
                    .out("z")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        if (!setNothing) {
                            c.setOut(0, qxCreateDoubleScalar(1));
                            c.setOut(1, qxCreateDoubleScalar(2));
                        } else if (c.nargout() >= 1) {
                            c.setOut(0, qxCreateDoubleScalar(1)); // the second is forgotten
                        }
                    }))
        .define();
    Object obj("t.stepcall.ForgetsOutput");
    Arrays a;
    qxArray* u = a.scalar(1);
    for (int asked : {1, 2}) {
        SCOPED_TRACE(asked);
        setNothing = true;
        if (asked == 2) {
            const std::int64_t live = qxLiveArrayCount();
            const FlagSnapshot before(obj.sysObj());
            std::vector<qcos::COSValue> in{obj.array(), u};
            std::vector<qcos::COSValue> out(2);
            int nOut = 2;
            const qcos::COSMethodInfo* step =
                qcos::cosiToMethod(qcos::COSClass::getClassInterface("quarn.system.SystemInterface")
                                       ->findMethodMember("step"));
            ASSERT_NE(step, nullptr);
            const resource_core::BaseMsgID msg = raisedMessage(
                [&] { step->invoke(qcos::COSGetPublicClient(), nOut, out.data(), 2, in.data()); });
            EXPECT_EQ(msg.id(), "quarnhost:cos:outputNotSet");
            EXPECT_EQ(msg.arguments, (Args{str("stepImpl"), str("z"), num(2)}));
            EXPECT_TRUE(out[0].isNull() && out[1].isNull()) << "nothing is handed on";
            EXPECT_EQ(qxLiveArrayCount(), live);
            EXPECT_TRUE(FlagSnapshot(obj.sysObj()) == before);
        } else {
            EXPECT_EQ(obj.step({u}, asked), 1);
        }
    }
    setNothing = false;
    EXPECT_EQ(obj.step({u}, 2), 2);
}

// Lowers the process's address-space limit to what it uses now and `headroom` more, for the
// life of the guard: an allocation far beyond that fails at once, without touching memory.
class [[nodiscard]] AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::uint64_t headroom) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) {
                pages = 0;
            }
            std::fclose(statm);
        }
        active_ = pages > 0 && getrlimit(RLIMIT_AS, &saved_) == 0;
        if (active_) {
            rlimit lowered = saved_;
            lowered.rlim_cur =
                static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
            active_ = setrlimit(RLIMIT_AS, &lowered) == 0;
        }
    }
    ~AddressSpaceLimit() {
        if (active_) {
            setrlimit(RLIMIT_AS, &saved_);
        }
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

// getNumOutputsImpl may answer up to 2^31-1: the room for that many outputs is more than the
// process may have here, and the step ends in the foundation's bad_alloc with the flags put
// back and nothing left behind. (Not under AddressSanitizer, whose allocator ends the process
// on an allocation it cannot serve.)
TEST_F(StepCallArguments, OutputRoomThatCannotBeAllocatedIsTheFoundationsBadAlloc) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer ends the process on an allocation it cannot serve";
#endif
    ClassDef("t.stepcall.ManyOutputs")
        .inherits("quarn.System")
        .method(Method("getNumOutputsImpl")
                    .in("obj")
                    .out("n")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(2147483647.0)); }))
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u")
                    .varargout()
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        callLog().push_back("stepImpl " + std::to_string(c.nargout()));
                    }))
        .define();
    Object obj("t.stepcall.ManyOutputs");
    Arrays a;
    qxArray* u = a.scalar(1);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        const std::int64_t live = qxLiveArrayCount();
        const FlagSnapshot before(obj.sysObj());
        {
            const AddressSpaceLimit limit(std::uint64_t{1} << 30);
            ASSERT_TRUE(limit.active());
            EXPECT_THROW(obj.step({u}, 1), foundation::core::except::bad_alloc);
        }
        EXPECT_EQ(qxLiveArrayCount(), live);
        EXPECT_TRUE(FlagSnapshot(obj.sysObj()) == before);
        EXPECT_EQ(obj.sysObj().setupOrReleaseRunning, 0);
    }
    EXPECT_TRUE(callLog().empty()) << "stepImpl is not reached";
}

} // namespace
} // namespace step_test
