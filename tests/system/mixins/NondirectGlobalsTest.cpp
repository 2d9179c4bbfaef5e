// The global variables around the block's calls of the Nondirect halves: outputImpl and
// updateImpl each see their own globals, checked after the call, with the host's ones back.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <in/Workspace.hpp>
#include <soqcos/Nondirect.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/GlobalVarsInfoCache.hpp>

#include "NondirectTestSupport.hpp"

namespace soqcos::nondirect_test {
namespace {

inWorkspace* globalWS() { return inGetGlobalWorkSpacePointer(); }

std::set<std::string> globalNameSet() {
    std::set<std::string> names;
    const char* name = nullptr;
    for (bool more = inGetSeqVarPtrsFromGlobalWS(true, &name, nullptr); more;
         more = inGetSeqVarPtrsFromGlobalWS(false, &name, nullptr)) {
        names.insert(name);
    }
    return names;
}

void setGlobalNumber(const char* name, double value) {
    const matrix::unique_array v(qxCreateDoubleScalar(value));
    inAssignInDesiredWS(globalWS(), name, v.get());
}

double globalNumber(const char* name) {
    const qxArray* v = inGetValueFromWorkspace(globalWS(), name);
    return v != nullptr ? qxGetElementAsDouble(v, 0) : -1.0;
}

class NondirectGlobals : public NondirectTest {
protected:
    void SetUp() override {
        NondirectTest::SetUp();
        inClearArraysInDesiredWS(globalWS());
        setGlobalNumber("h", 7);
        cache_ = std::make_shared<sysobj::GlobalVarsInfoCache>();
        cache_->setNames({"gOut", "gUp"});
        const matrix::unique_array zero(qxCreateDoubleScalar(0));
        cache_->store("gOut", zero.get());
        cache_->store("gUp", zero.get());
    }
    void TearDown() override {
        inClearArraysInDesiredWS(globalWS());
        NondirectTest::TearDown();
    }
    // The object set up, then placed in the block with its globals.
    void intoTheBlock(const Object& o) const {
        o.step(1);
        sysobj::SysObj& s = o.sysObj();
        s.inSystemBlock = 1;
        s.createTempWorkspace();
        s.setGlobalVarsInfoCache(cache_);
        s.cacheGlobalDSMStringsForMethod("outputImpl", {"gOut"});
        s.cacheGlobalDSMStringsForMethod("updateImpl", {"gUp"});
    }
    double kept(const char* name) const {
        const matrix::unique_array v(cache_->value(name));
        return qxGetElementAsDouble(v.get(), 0);
    }
    std::shared_ptr<sysobj::GlobalVarsInfoCache> cache_;
};

TEST_F(NondirectGlobals, EachHalfSeesItsGlobalsAndTheHostsComeBack) {
    const Object o(kDelay);
    intoTheBlock(o);
    std::set<std::string> seenByOutput;
    script()["outputImpl"] = [&seenByOutput](Call& c) {
        seenByOutput = globalNameSet();
        setGlobalNumber("gOut", globalNumber("gOut") + 1);
        c.setOut(0, qxCreateDoubleScalar(0));
    };
    script()["updateImpl"] = [](Call&) { setGlobalNumber("gUp", globalNumber("gUp") + 10); };
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const std::vector<qcos::COSValue> in{o.value(), qcos::COSValue(u.get())};
    for (int i = 0; i < 2; ++i) {
        qcos::COSValue out[1];
        int nOut = 1;
        nondirectCallOutputImpl(nOut, out, 2, in.data());
        qxDestroyArray(out[0].array());
        int none = 0;
        nondirectCallUpdateImpl(none, nullptr, 2, in.data());
    }
    EXPECT_EQ(seenByOutput, (std::set<std::string>{"gOut", "gUp"}))
        << "the block's record lists both globals";
    EXPECT_EQ(kept("gOut"), 2.0);
    EXPECT_EQ(kept("gUp"), 20.0);
    EXPECT_EQ(globalNameSet(), (std::set<std::string>{"h"}));
    EXPECT_EQ(globalNumber("h"), 7.0);
}

TEST_F(NondirectGlobals, AFailingHalfIsCheckedAndRestored) {
    const Object o(kDelay);
    intoTheBlock(o);
    script()["updateImpl"] = [](Call&) {
        const matrix::unique_array changed(qxCreateLogicalScalar(true));
        inAssignInDesiredWS(globalWS(), "gUp", changed.get());
        sysObjHandleError(resource_core::BaseMsgID("t:nd", "authorFailed"), true);
    };
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const std::vector<qcos::COSValue> in{o.value(), qcos::COSValue(u.get())};
    const resource_core::BaseMsgID msg = raisedWithoutLeak([&] {
        int none = 0;
        nondirectCallUpdateImpl(none, nullptr, 2, in.data());
    });
    EXPECT_EQ(msg.id(), "QUARN:system:globalTypeChangedDetailed");
    EXPECT_EQ(msg.arguments, (Args{str("gUp"), str("double"), str("boolean")}));
    EXPECT_EQ(globalNameSet(), (std::set<std::string>{"h"}));
    EXPECT_EQ(inGetNumberOfVariables(o.sysObj().getTempWSPointer()), 0U);
    EXPECT_EQ(o.sysObj().inImplCall, 0);
}

} // namespace
} // namespace soqcos::nondirect_test
