// Tests of the exported base of the set-up method infos: its copy and move members, and its
// setup sequence run by a method info of the caller's own.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <qcos/COSClass.hpp>
#include <soqcos/SystemInterfaceSetupCore.hpp>

#include "StepTestSupport.hpp"

namespace step_test {
namespace {

using Log = std::vector<std::string>;

// A method info of its own built from the library's "setup": its body is the sequence alone,
// through the exported handle.
class SequenceOnly final : public soqcos::SystemInterfaceSetupCore {
public:
    explicit SequenceOnly(const soqcos::SystemInterfaceSetupCore& other)
        : SystemInterfaceSetupCore(other) {}
    SequenceOnly(SequenceOnly&& other) noexcept = default;

    void invoke(const qcos::COSClient*, int&, qcos::COSValue*, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        setupCore(soqcos::getInstance(omGetLiveArrayElement(inArgs[0].array(), 0)), nInArgs,
                  inArgs);
    }
};

const soqcos::SystemInterfaceSetupCore& libraryOwnSetup() {
    const qcos::COSMethodInfo* setup =
        qcos::cosiToMethod(qcos::COSClass::getClassInterface("quarn.system.SystemInterface")
                               ->findMethodMember("setup"));
    const auto* core = dynamic_cast<const soqcos::SystemInterfaceSetupCore*>(setup);
    EXPECT_NE(core, nullptr) << "setup is a set-up method info";
    return *core;
}

bool sameArguments(const std::vector<qcos::COSMethodSignature::Argument>& a,
                   const std::vector<qcos::COSMethodSignature::Argument>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].name != b[i].name) {
            return false;
        }
    }
    return true;
}

TEST(SystemInterfaceSetupCore, CopyHasItsOwnEqualSignatureAndMoveTakesItOver) {
    const soqcos::SystemInterfaceSetupCore& setup = libraryOwnSetup();
    SequenceOnly copy(setup);
    EXPECT_STREQ(copy.getName(), "setup");
    EXPECT_STREQ(copy.getDescription(), setup.getDescription());
    EXPECT_EQ(copy.definingClass(), setup.definingClass());
    EXPECT_EQ(copy.definitionContext(), setup.definitionContext());
    ASSERT_NE(copy.getSignature(), nullptr);
    EXPECT_NE(copy.getSignature(), setup.getSignature()) << "a signature of its own";
    EXPECT_TRUE(sameArguments(copy.getSignature()->inputs(), setup.getSignature()->inputs()));
    EXPECT_TRUE(sameArguments(copy.getSignature()->outputs(), setup.getSignature()->outputs()));
    EXPECT_EQ(copy.getSignature()->endsInVarargin(), setup.getSignature()->endsInVarargin());

    const qcos::COSMethodSignature* signature = copy.getSignature();
    SequenceOnly moved(std::move(copy));
    EXPECT_EQ(moved.getSignature(), signature) << "taken over";
    EXPECT_EQ(copy.getSignature(), nullptr); // NOLINT(bugprone-use-after-move)
    EXPECT_STREQ(moved.getName(), "setup");
    EXPECT_EQ(moved.definitionContext(), setup.definitionContext());
}

TEST(SystemInterfaceSetupCore, SequenceRunsWithoutSetupImplAndWithoutTheLock) {
    callLog().clear();
    loggingClass("t.setupcore.SequenceOnly").define();
    Object obj("t.setupcore.SequenceOnly");
    const SequenceOnly sequence(libraryOwnSetup());
    Arrays a;
    const qcos::COSValue in[2] = {qcos::COSValue(obj.array()), qcos::COSValue(a.scalar(1))};
    qcos::COSValue out[1];
    int nOut = 0;
    sequence.invoke(qcos::COSGetPublicClient(), nOut, out, 2, in);
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "validateInputsImpl"}));
    EXPECT_FALSE(obj.sysObj().isLocked());
    EXPECT_EQ(obj.sysObj().setupStage, 8);
}

} // namespace
} // namespace step_test
