// Tests of the new set-up that step runs on a locked object whose inputs changed beyond what it
// allows: the author's releaseImpl runs and the property-backed discrete states are cleared
// before the object is set up again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StepTestSupport.hpp"
#include "SystemInterfaceTestSupport.hpp"

namespace step_test {
namespace {

using Log = std::vector<std::string>;

constexpr const char* kClass = "t.stepresetup.States";

// The value of the object's state property "Ds" as its class sees it: "[]" when empty.
std::string stateText(qcos::COSInterface* object) {
    const matrix::unique_array value(object->getPropertyArray(
        "Ds", qcos::COSClass::getClassInterface(kClass)->getDefinitionContext()));
    if (value == nullptr || qxIsEmpty(value.get())) {
        return "[]";
    }
    return std::to_string(static_cast<int>(qxGetScalar(value.get())));
}

// Logs "name Ds=<value>" for the life-cycle methods of kClass.
Method statesLogged(const std::string& name, bool varargin) {
    Method m(name);
    m.in("obj");
    if (varargin) {
        m.varargin();
    }
    return m.access(qcos::kAccessProtected).body([name](Call& c) {
        callLog().push_back(name + " Ds=" + stateText(c.self()));
    });
}

class StepResetup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kClass)
            .inherits("quarn.System")
            .property(Prop("Ds").attr("DiscreteState"))
            .method(statesLogged("setupImpl", true))
            .method(statesLogged("resetImpl", false))
            .method(statesLogged("releaseImpl", false))
            .method(Method("stepImpl")
                        .in("obj")
                        .varargin()
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            callLog().push_back("stepImpl Ds=" + stateText(c.self()));
                            const matrix::unique_array seven(qxCreateDoubleScalar(7));
                            c.self()->setPropertyArray("Ds", seven.get(), c.definitionContext());
                        }))
            .define();
        systeminterface_test::configureRecords(kClass, {"Ds"});
    }
    void SetUp() override { callLog().clear(); }
};

// A new number of inputs sets the object up again: releaseImpl still sees the state the step
// wrote, setupImpl and resetImpl see it cleared.
TEST_F(StepResetup, NewSetupInsideStepClearsThePropertyBackedStates) {
    Object obj(kClass);
    Arrays a;
    obj.step({a.scalar(1)}, 0);
    ASSERT_TRUE(obj.sysObj().isLocked());
    callLog().clear();
    obj.step({a.scalar(1), a.scalar(2)}, 0);
    EXPECT_EQ(callLog(),
              (Log{"releaseImpl Ds=7", "setupImpl Ds=[]", "resetImpl Ds=[]", "stepImpl Ds=[]"}));
    EXPECT_TRUE(obj.sysObj().isLocked());
    EXPECT_EQ(obj.sysObj().stateWrite, 0);
    EXPECT_EQ(obj.sysObj().internalUpdate, 0);
    EXPECT_EQ(obj.sysObj().inImplCall, 0);

    // Steps that need no new set-up keep the state.
    callLog().clear();
    obj.step({a.scalar(1), a.scalar(2)}, 0);
    EXPECT_EQ(callLog(), (Log{"stepImpl Ds=7"}));
}

} // namespace
} // namespace step_test
