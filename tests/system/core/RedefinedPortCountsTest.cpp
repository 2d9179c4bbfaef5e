// A class redefined under live objects: an unlocked object takes the port counts of the class
// it has now at its next set-up; a locked one keeps the set-up it has until it is released.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoggedCallTest.hpp"
#include "MessageAssertions.hpp"

namespace step_test {
namespace {

class RedefinedPortCounts : public LoggedCallTest {};

int stepInputs = 0;

// stepImpl with `inputs` declared inputs after the object; it records how many it was given
// and answers their sum.
void defineSummer(const char* name, int inputs) {
    Method step("stepImpl");
    step.in("obj");
    for (int i = 0; i < inputs; ++i) {
        step.in("u" + std::to_string(i));
    }
    step.out("y").access(qcos::kAccessProtected).body([](Call& c) {
        stepInputs = c.nargin() - 1;
        double sum = 0;
        for (int i = 1; i < c.nargin(); ++i) {
            sum += qxGetScalar(c.in(i));
        }
        c.setOut(0, qxCreateDoubleScalar(sum));
    });
    ClassDef(name).inherits("quarn.System").method(std::move(step)).define();
}

double stepSum(const Object& obj, const std::vector<qxArray*>& inputs) {
    std::vector<qxArray*> out = obj.call("step", 1, inputs);
    const double y = qxGetScalar(out[0]);
    qxDestroyArray(out[0]);
    return y;
}

TEST_F(RedefinedPortCounts, AnUnlockedObjectTakesTheCountsOfItsRedefinedClass) {
    constexpr const char* kName = "t.redefinedports.Released";
    defineSummer(kName, 1);
    Object released(kName);
    Object queried(kName);
    Object locked(kName);
    Arrays a;
    EXPECT_EQ(stepSum(released, {a.scalar(1)}), 1.0);
    released.call("release", 0);
    ASSERT_EQ(released.sysObj().numFixedInputs, 1) << "a release keeps the counts";
    ASSERT_EQ(released.sysObj().numOutputs, 1);
    qxDestroyArray(queried.call("getNumInputs", 1)[0]);
    ASSERT_EQ(queried.sysObj().numFixedInputs, 1);
    EXPECT_EQ(stepSum(locked, {a.scalar(1)}), 1.0);

    defineSummer(kName, 2);

    for (const Object* obj : {&released, &queried}) {
        EXPECT_EQ(obj->sysObj().numFixedInputs, sysobj::SysObj::kNotFixed);
        EXPECT_EQ(obj->sysObj().numOutputs, sysobj::SysObj::kNotFixed);
        stepInputs = 0;
        EXPECT_EQ(stepSum(*obj, {a.scalar(2), a.scalar(3)}), 5.0);
        EXPECT_EQ(stepInputs, 2);
        EXPECT_EQ(obj->sysObj().numFixedInputs, 2);
        EXPECT_TRUE(obj->sysObj().isLocked());
    }

    EXPECT_TRUE(locked.sysObj().isLocked()) << "a locked object keeps its set-up";
    EXPECT_EQ(locked.sysObj().numFixedInputs, 1);
    EXPECT_EQ(raisedMessage([&] {
                  locked.step({a.scalar(2), a.scalar(3)});
              }).id(),
              "quarnhost:sysobj:wrongNumInputs");
    EXPECT_EQ(stepSum(locked, {a.scalar(4)}), 4.0) << "it steps on as it was set up";
    locked.call("release", 0);
    EXPECT_EQ(locked.sysObj().numFixedInputs, sysobj::SysObj::kNotFixed)
        << "the counts went with the set-up";
    EXPECT_EQ(stepSum(locked, {a.scalar(2), a.scalar(3)}), 5.0);
    EXPECT_EQ(locked.sysObj().numFixedInputs, 2);
}

} // namespace
} // namespace step_test
