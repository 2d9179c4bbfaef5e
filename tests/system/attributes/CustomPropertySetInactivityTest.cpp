// The author's isInactiveProperty as a property set asks it: only a set that passes the
// refusals asks (and warns), and while the author's method runs the object's life-cycle calls
// are refused, so that the set goes on with the object as it found it.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "InactivePropertyQuery.hpp"
#include "MessageAssertions.hpp"

namespace {

using namespace propertyset_test::names;
using Args = std::vector<resource_core::MessageArgument>;

constexpr const char* kCounted = "t.inactivity.Counted";
constexpr const char* kMeddling = "t.inactivity.Meddling";

// How often kCounted's isInactiveProperty was asked.
int questions = 0;
// The method kMeddling's isInactiveProperty calls on its own object; none when empty.
std::string meddle;
// How often kMeddling's resetImpl and releaseImpl ran.
int resets = 0;
int releases = 0;

// Calls `method` on the object the author's method was given; step and setup get one input.
void callOnSelf(Call& c, const std::string& method) {
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    qxArray* in[2] = {c.in(0), u.get()};
    const bool takesInput = method == "step" || method == "setup";
    qxArray* out[1] = {nullptr};
    host::callMethod(method.c_str(), method == "step" ? 1 : 0, out, takesInput ? 2 : 1, in);
    qxDestroyArray(out[0]);
}

Method countingBody(const char* name, int& counter) {
    return Method(name).in("obj").access(qcos::kAccessProtected).body([&counter](Call&) {
        ++counter;
    });
}

class CustomPropertySetInactivity : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Every property is inactive; the question is counted.
        ClassDef(kCounted)
            .inherits("quarn.System")
            .property(Prop("NT").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"))
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("Ds").attr("DiscreteState"))
            .method(testing_support::inactivePropertyQuery([](Call&, const std::string&) {
                ++questions;
                return true;
            }))
            .method(propertyset_test::copyingStep())
            .define();
        ClassDef(kMeddling)
            .inherits("quarn.System")
            .property(Prop("NT").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"))
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            .method(testing_support::inactivePropertyQuery([](Call& c, const std::string&) {
                if (!meddle.empty()) {
                    callOnSelf(c, meddle);
                }
                return false;
            }))
            .method(countingBody("resetImpl", resets))
            .method(countingBody("releaseImpl", releases))
            .method(propertyset_test::copyingStep())
            .define();
    }
    void SetUp() override {
        host::warnings().clear();
        questions = 0;
        meddle.clear();
        resets = 0;
        releases = 0;
    }
    void TearDown() override {
        meddle.clear();
        host::warnings().clear();
    }
};

void stepOnce(const Object& obj) {
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    propertyset_test::call(obj, "step", 1, {u.get()});
}

// ---- a refused set does not ask ----

TEST_F(CustomPropertySetInactivity, RefusedSetNeitherAsksNorWarns) {
    struct Case {
        const char* property;
        bool lockFirst;
        const char* refusal;
    };
    const Case cases[] = {
        {"NT", true, "quarnhost:sysobj:nontunablePropertyLocked"},
        {"Ds", false, "QUARN:system:stateInvalidPublicSet"},
    };
    for (const Case& c : cases) {
        Object obj(kCounted);
        if (c.lockFirst) {
            stepOnce(obj);
        }
        questions = 0;
        host::warnings().clear();
        EXPECT_EQ(raisedID([&] { obj.set(c.property, 5); }), c.refusal) << c.property;
        EXPECT_EQ(questions, 0) << c.property << ": the refused set asks nothing";
        EXPECT_TRUE(host::warnings().recorded().empty()) << c.property;
    }
}

TEST_F(CustomPropertySetInactivity, AcceptedSetOfAnInactivePropertyAsksOnceAndWarns) {
    Object obj(kCounted);
    stepOnce(obj);
    questions = 0;
    obj.set("Tun", 5);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(propertyset_test::onlyWarning("QUARN:system:nonRelevantProperty", {str("Tun")}));
    EXPECT_EQ(obj.storedScalar("Tun"), 5.0);
}

// ---- life-cycle calls from inside the question ----

struct MeddlingCase {
    const char* method;
    bool locked;         // the object is locked when the set comes
    const char* refusal; // the error the author's call gets, which ends the set
    Args arguments;
};

std::vector<MeddlingCase> meddlingCases() {
    const auto during = [](const char* method) {
        return Args{str(kMeddling), str(method), str("isInactiveProperty")};
    };
    return {
        {"step", false, "quarnhost:sysobj:callDuringSetupOrRelease", during("step")},
        {"setup", false, "quarnhost:sysobj:callDuringSetupOrRelease", during("setup")},
        {"reset", true, "quarnhost:sysobj:callDuringSetupOrRelease", during("reset")},
        {"release", true, "QUARN:system:invalidCallToRelease", {}},
        {"delete", true, "QUARN:system:invalidCallToRelease", {}},
    };
}

TEST_F(CustomPropertySetInactivity, LifeCycleCallsFromTheQuestionAreRefusedAndTheObjectStaysAsIs) {
    for (const MeddlingCase& c : meddlingCases()) {
        SCOPED_TRACE(c.method);
        Object obj(kMeddling);
        if (c.locked) {
            stepOnce(obj);
        }
        resets = 0;
        releases = 0;
        const char* property = c.locked ? "Tun" : "NT";
        meddle = c.method;
        const resource_core::BaseMsgID raised = raisedMessage([&] { obj.set(property, 5); });
        meddle.clear();
        EXPECT_EQ(raised.id(), c.refusal);
        EXPECT_EQ(raised.arguments, c.arguments);
        EXPECT_EQ(obj.sysObj().isLocked(), c.locked) << "the lock state is the one the set found";
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(releases, 0);
        EXPECT_FALSE(obj.self()->isDeleted());
        EXPECT_EQ(obj.storedScalar(property), 1.0) << "the failed set stores nothing";
        EXPECT_EQ(obj.sysObj().inImplCall, 0);
        EXPECT_EQ(obj.sysObj().setupOrReleaseRunning, 0);
        // The object stays usable: the set, and the life-cycle call itself, now go through.
        obj.set(property, 6);
        EXPECT_EQ(obj.storedScalar(property), 6.0);
        stepOnce(obj);
        const std::string method = c.method;
        if (method == "reset" || method == "release") {
            propertyset_test::call(obj, c.method, 0);
            EXPECT_EQ(method == "reset" ? resets : releases, 1);
        }
    }
}

} // namespace
