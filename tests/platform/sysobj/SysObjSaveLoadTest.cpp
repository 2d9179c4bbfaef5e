// The state library's saved data: what saveAsqxArray writes, the checked restore, and the
// fixed-point data-type override.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

#include "MessageAssertions.hpp"

namespace {

using testing_support::raisedMessage;
using testing_support::str;

// A SysObj that a set-up left locked, with two recorded input formats.
void setUpLocked(sysobj::SysObj& s) {
    s.setLocked(true);
    s.setupStage = 8;
    s.cacheNumFixedInputs(2);
    s.cacheNumParamInputs(1);
    s.cacheNumOutputs(1);
    s.cacheInputsAreVarargin(false);
    s.cacheOutputsAreVarargout(true);
    const matrix::unique_array u(qxCreateDoubleMatrix(2, 3, qxCOMPLEX));
    const matrix::unique_array v(qxCreateString("ab"));
    const qcos::COSValue in[3] = {qcos::COSValue(), qcos::COSValue(u.get()),
                                  qcos::COSValue(v.get())};
    s.cacheInputSpecs(in, 3, 2);
}

matrix::unique_array savedOf(const sysobj::SysObj& s) {
    return matrix::unique_array(s.saveAsqxArray());
}

TEST(SysObjSaveLoad, SavedFieldsDescribeTheRunState) {
    sysobj::SysObj s;
    setUpLocked(s);
    const matrix::unique_array saved = savedOf(s);
    ASSERT_TRUE(qxIsStruct(saved.get()));
    EXPECT_EQ(qxGetNumberOfElements(saved.get()), 1u);
    EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(saved.get(), 0, "Locked")));
    EXPECT_EQ(qxGetScalar(qxGetField(saved.get(), 0, "SetupStage")), 8);
    EXPECT_EQ(qxGetScalar(qxGetField(saved.get(), 0, "NumFixedInputs")), 2);
    EXPECT_EQ(qxGetScalar(qxGetField(saved.get(), 0, "NumParamInputs")), 1);
    EXPECT_EQ(qxGetScalar(qxGetField(saved.get(), 0, "NumOutputs")), 1);
    EXPECT_FALSE(qxIsLogicalScalarTrue(qxGetField(saved.get(), 0, "InputsAreVarargin")));
    EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(saved.get(), 0, "OutputsAreVarargout")));
    const qxArray* specs = qxGetField(saved.get(), 0, "InputSpecs");
    ASSERT_EQ(qxGetNumberOfElements(specs), 2u);
    EXPECT_EQ(qxArrayToUTF8(qxGetField(specs, 0, "ClassName")), "double");
    EXPECT_EQ(qxArrayToUTF8(qxGetField(specs, 1, "ClassName")), "char");
    const qxArray* dims = qxGetField(specs, 0, "Dims");
    ASSERT_EQ(qxGetNumberOfElements(dims), 2u);
    EXPECT_EQ(qxGetElementAsDouble(dims, 0), 2);
    EXPECT_EQ(qxGetElementAsDouble(dims, 1), 3);
    EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(specs, 0, "Complex")));
    EXPECT_FALSE(qxIsLogicalScalarTrue(qxGetField(specs, 1, "Complex")));
}

TEST(SysObjSaveLoad, RestoreGivesAFreshStateLibraryTheSavedRunState) {
    sysobj::SysObj from;
    setUpLocked(from);
    const matrix::unique_array saved = savedOf(from);
    sysobj::SysObj to;
    to.restoreFromqxArray(saved.get());
    EXPECT_TRUE(to.isLocked());
    EXPECT_EQ(to.setupStage, 8);
    EXPECT_EQ(to.numFixedInputs, 2);
    EXPECT_EQ(to.numParamInputs, 1);
    EXPECT_EQ(to.numOutputs, 1);
    EXPECT_EQ(to.inputsAreVarargin, 0);
    EXPECT_EQ(to.outputsAreVarargout, 1);
    ASSERT_EQ(to.getNumCachedInputSpecs(), 2);
    EXPECT_EQ(*to.getCachedInputSpec(0), *from.getCachedInputSpec(0));
    EXPECT_EQ(*to.getCachedInputSpec(1), *from.getCachedInputSpec(1));

    // The restored formats decide as the saved ones would: the same inputs need no set-up, an
    // input of another class does once the formats are fixed.
    to.initSpecLockingFlags(2, 1, true);
    const matrix::unique_array u(qxCreateDoubleMatrix(2, 3, qxCOMPLEX));
    const matrix::unique_array v(qxCreateString("ab"));
    const matrix::unique_array other(qxCreateNumericMatrix(2, 3, qxINT8_CLASS, qxCOMPLEX));
    const qcos::COSValue same[3] = {qcos::COSValue(), qcos::COSValue(u.get()),
                                    qcos::COSValue(v.get())};
    const qcos::COSValue changed[3] = {qcos::COSValue(), qcos::COSValue(other.get()),
                                       qcos::COSValue(v.get())};
    EXPECT_FALSE(to.isSetupNeeded(same, 3, nullptr, false));
    EXPECT_TRUE(to.isSetupNeeded(changed, 3, nullptr, false));
}

TEST(SysObjSaveLoad, NothingSavedRestoresNothing) {
    sysobj::SysObj s;
    setUpLocked(s);
    s.restoreFromqxArray(nullptr);
    const matrix::unique_array empty(qxCreateDoubleMatrix(0, 0));
    s.restoreFromqxArray(empty.get());
    EXPECT_TRUE(s.isLocked());
    EXPECT_EQ(s.getNumCachedInputSpecs(), 2);
}

// ---- corrupt saved data ----

struct Corruption {
    const char* label;
    std::function<void(qxArray* saved)> corrupt;
    std::string field;
};

qxArray* specsOf(qxArray* saved) { return qxGetField(saved, 0, "InputSpecs"); }

TEST(SysObjSaveLoad, CorruptSavedDataIsRefusedAndChangesNothing) {
    const std::vector<Corruption> cases = {
        {"Locked is a double",
         [](qxArray* s) { qxSetField(s, 0, "Locked", qxCreateDoubleScalar(1)); }, "Locked"},
        {"SetupStage is missing", [](qxArray* s) { qxSetField(s, 0, "SetupStage", nullptr); },
         "SetupStage"},
        {"SetupStage is negative",
         [](qxArray* s) { qxSetField(s, 0, "SetupStage", qxCreateDoubleScalar(-1)); },
         "SetupStage"},
        {"SetupStage is a fraction",
         [](qxArray* s) { qxSetField(s, 0, "SetupStage", qxCreateDoubleScalar(2.5)); },
         "SetupStage"},
        {"NumFixedInputs is beyond int32",
         [](qxArray* s) { qxSetField(s, 0, "NumFixedInputs", qxCreateDoubleScalar(3e9)); },
         "NumFixedInputs"},
        {"NumOutputs is NaN",
         [](qxArray* s) {
             qxSetField(s, 0, "NumOutputs",
                        qxCreateDoubleScalar(std::numeric_limits<double>::quiet_NaN()));
         },
         "NumOutputs"},
        {"NumParamInputs is a char",
         [](qxArray* s) { qxSetField(s, 0, "NumParamInputs", qxCreateString("1")); },
         "NumParamInputs"},
        {"OutputsAreVarargout is a 1-by-2 logical",
         [](qxArray* s) { qxSetField(s, 0, "OutputsAreVarargout", qxCreateLogicalMatrix(1, 2)); },
         "OutputsAreVarargout"},
        {"InputSpecs is a cell",
         [](qxArray* s) { qxSetField(s, 0, "InputSpecs", qxCreateCellMatrix(1, 1)); },
         "InputSpecs"},
        {"a class name is a number",
         [](qxArray* s) { qxSetField(specsOf(s), 1, "ClassName", qxCreateDoubleScalar(4)); },
         "InputSpecs(2).ClassName"},
        {"a dimension is negative",
         [](qxArray* s) {
             qxArray* dims = qxCreateDoubleMatrix(1, 2);
             qxGetPr(dims)[0] = -2;
             qxSetField(specsOf(s), 0, "Dims", dims);
         },
         "InputSpecs(1).Dims"},
        {"a format has one dimension",
         [](qxArray* s) { qxSetField(specsOf(s), 0, "Dims", qxCreateDoubleScalar(3)); },
         "InputSpecs(1).Dims"},
        {"a complexity is missing",
         [](qxArray* s) { qxSetField(specsOf(s), 1, "Complex", nullptr); },
         "InputSpecs(2).Complex"},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.label);
        sysobj::SysObj from;
        setUpLocked(from);
        const matrix::unique_array saved = savedOf(from);
        c.corrupt(saved.get());
        sysobj::SysObj to;
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { to.restoreFromqxArray(saved.get()); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidSavedData");
        ASSERT_FALSE(msg.arguments.empty());
        EXPECT_EQ(msg.arguments[0], str(c.field));
        EXPECT_FALSE(to.isLocked()) << "nothing was restored";
        EXPECT_EQ(to.setupStage, 0);
        EXPECT_EQ(to.numFixedInputs, sysobj::SysObj::kNotFixed);
        EXPECT_EQ(to.getNumCachedInputSpecs(), 0);
    }
}

TEST(SysObjSaveLoad, SavedDataThatIsNoScalarStructIsRefused) {
    for (qxArray* raw : {qxCreateDoubleScalar(1), qxCreateStructMatrix(1, 2, {"Locked"})}) {
        const matrix::unique_array saved(raw);
        sysobj::SysObj s;
        EXPECT_EQ(raisedMessage([&] { s.restoreFromqxArray(saved.get()); }).id(),
                  "quarnhost:sysobj:invalidSavedData");
    }
}

// ---- port counts against the class's limits ----

TEST(SysObjSaveLoad, CountsOutsideTheGivenRangesAreRefusedWithNothingRestored) {
    using Range = sysobj::SysObj::PortCountRange;
    constexpr std::int32_t kNotFixed = sysobj::SysObj::kNotFixed;
    struct Case {
        const char* label = nullptr;
        Range inputs;
        Range outputs;
        const char* refused = nullptr; // the field refused, or null
    };
    // The saved object has 2 fixed inputs and 1 output.
    const Case cases[] = {
        {"within both", {2, 2}, {kNotFixed, 1}, nullptr},
        {"inputs other than the class's", {3, 3}, {}, "NumFixedInputs"},
        {"outputs above the class's", {}, {kNotFixed, 0}, "NumOutputs"},
        {"outputs below the class's", {}, {2, 2}, "NumOutputs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sysobj::SysObj from;
        setUpLocked(from);
        const matrix::unique_array saved = savedOf(from);
        sysobj::SysObj to;
        if (c.refused == nullptr) {
            to.restoreFromqxArray(saved.get(), c.inputs, c.outputs);
            EXPECT_TRUE(to.isLocked());
            continue;
        }
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { to.restoreFromqxArray(saved.get(), c.inputs, c.outputs); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidSavedData");
        ASSERT_EQ(msg.arguments.size(), 2u);
        EXPECT_EQ(msg.arguments[0], str(c.refused));
        EXPECT_FALSE(to.isLocked()) << "nothing was restored";
        EXPECT_EQ(to.numFixedInputs, kNotFixed);
        EXPECT_EQ(to.numOutputs, kNotFixed);
    }
    // A count that is not fixed fits every range.
    sysobj::SysObj from;
    const matrix::unique_array unfixed = savedOf(from);
    sysobj::SysObj to;
    to.restoreFromqxArray(unfixed.get(), Range{1, 1}, Range{1, 1});
    EXPECT_EQ(to.numFixedInputs, kNotFixed);
}

TEST(SysObjSaveLoad, RestoredCountsAreForgottenAtCleanupUnlessCachedSince) {
    sysobj::SysObj from;
    setUpLocked(from);
    const matrix::unique_array saved = savedOf(from);
    {
        sysobj::SysObj to;
        to.restoreFromqxArray(saved.get());
        EXPECT_TRUE(to.portCountsToForget().inputs);
        EXPECT_TRUE(to.portCountsToForget().outputs);
        to.cleanup();
        EXPECT_EQ(to.numFixedInputs, sysobj::SysObj::kNotFixed);
        EXPECT_EQ(to.numOutputs, sysobj::SysObj::kNotFixed);
        EXPECT_EQ(to.numParamInputs, 1) << "only the two port counts go";
    }
    {
        sysobj::SysObj to;
        to.restoreFromqxArray(saved.get());
        to.cacheNumOutputs(4);
        to.forgetMarkedPortCounts();
        EXPECT_EQ(to.numFixedInputs, sysobj::SysObj::kNotFixed);
        EXPECT_EQ(to.numOutputs, 4) << "a count cached after the restore stays";
        EXPECT_FALSE(to.portCountsToForget().outputs);
    }
    {
        sysobj::SysObj plain;
        setUpLocked(plain);
        plain.cleanup();
        EXPECT_EQ(plain.numFixedInputs, 2) << "counts that no load brought stay";
        EXPECT_EQ(plain.numOutputs, 1);
    }
}

// ---- the fixed-point data-type override ----

TEST(SysObjSaveLoad, OverrideDataTypeFollowsTheSetting) {
    host::initialize();
    const matrix::unique_array type(host::construct("embedded.numerictype"));
    sysobj::SysObj s;
    EXPECT_EQ(s.getFixptDataTypeOverride(), 0);
    EXPECT_EQ(s.getFixptDataTypeOverrideAppliesTo(), 0);
    struct Case {
        std::int32_t setting;
        const char* expected; // null: a copy of the type
    };
    for (const Case& c : {Case{0, nullptr}, Case{1, "double"}, Case{2, "single"}, Case{3, nullptr},
                          Case{-7, nullptr}}) {
        s.setFixptDataTypeOverride(c.setting);
        const matrix::unique_array result(s.overrideDataType(type.get()));
        if (c.expected != nullptr) {
            EXPECT_EQ(qxArrayToUTF8(result.get()), c.expected) << c.setting;
        } else {
            EXPECT_EQ(qxGetClassName(result.get()), "embedded.numerictype") << c.setting;
        }
    }
    s.setFixptDataTypeOverrideAppliesTo(2);
    EXPECT_EQ(s.getFixptDataTypeOverrideAppliesTo(), 2);
}

} // namespace
