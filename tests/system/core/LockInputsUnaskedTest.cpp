// Inputs that the per-input mutability pass records without asking the author (a negative
// input count asks none): they are recorded as unable to change, sizes only while the input
// count stays below the total.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImplCallsTestSupport.hpp"
#include "core/LockMode.hpp"

namespace {

using namespace implcalls_test::names;

constexpr const char* kClass = "t.lockunasked.AllMutable";

void defineAllMutable() {
    ClassDef def(kClass);
    def.inherits("quarn.System");
    for (const char* name :
         {"isInputSizeMutableImpl", "isInputComplexityMutableImpl", "isInputDataTypeMutableImpl"}) {
        const std::string method = name;
        def.method(implMethod(name).in("obj").in("i").out("flag").body([method](Call& c) {
            implcalls_test::callLog().push_back(method);
            c.setOut(0, qxCreateLogicalScalar(true));
        }));
    }
    def.define();
}

using LockPass = std::function<void(TestObject&, int)>;
using MutableQuery = std::function<bool(const sysobj::SysObj&, int)>;

struct Pass {
    const char* what;
    LockPass lock;
    MutableQuery isMutable;
};

const Pass kPasses[] = {
    {"size", [](TestObject& o, int n) { soqcos::impl::lockInputSize(o.impl(), o.obj(), n); },
     [](const sysobj::SysObj& s, int i) { return s.isInputSizeMutable(i); }},
    {"complexity",
     [](TestObject& o, int n) { soqcos::impl::lockInputComplexity(o.impl(), o.obj(), n); },
     [](const sysobj::SysObj& s, int i) { return s.isInputComplexityMutable(i); }},
    {"data type",
     [](TestObject& o, int n) { soqcos::impl::lockInputDataType(o.impl(), o.obj(), n); },
     [](const sysobj::SysObj& s, int i) { return s.isInputDataTypeMutable(i); }},
};

TEST(LockInputsUnasked, InputsNotAskedAreRecordedAsUnableToChange) {
    defineAllMutable();
    struct Case {
        const char* what;
        std::int32_t fixed;
        int count;
        std::vector<bool> expectSize;  // inputs 0, 1, 2
        std::vector<bool> expectOther; // complexity and data type
    };
    const Case cases[] = {
        // Three fixed inputs: two recorded, both below the total of three.
        {"fixed 3, count -2", 3, -2, {false, false, true}, {false, false, true}},
        // Not fixed: the total bounds nothing, so the sizes are left alone.
        {"not fixed, count -2",
         sysobj::SysObj::kNotFixed,
         -2,
         {true, true, true},
         {false, false, true}},
    };
    for (const Case& c : cases) {
        for (const Pass& pass : kPasses) {
            SCOPED_TRACE(std::string(c.what) + ", " + pass.what);
            TestObject o(kClass);
            o.sys().numFixedInputs = c.fixed;
            o.sys().initSpecLockingFlags(0, 0, false); // unrecorded inputs may change
            implcalls_test::callLog().clear();
            pass.lock(o, c.count);
            EXPECT_TRUE(implcalls_test::callLog().empty()) << "no input is asked";
            const std::vector<bool>& expect =
                std::string(pass.what) == "size" ? c.expectSize : c.expectOther;
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(pass.isMutable(o.sys(), i), expect[static_cast<std::size_t>(i)])
                    << "input " << i;
            }
            EXPECT_EQ(o.sys().inQueryCall, 0);
        }
    }
}

} // namespace
