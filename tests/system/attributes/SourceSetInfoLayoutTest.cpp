// The layout of source-set policy data as it may come from the host or from a save: the fields of
// a list in any order, an info that is not one struct, and input indices past the number of
// input-fed entries (in the info and in the older "SourceSetMap").
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <qx/qxArray.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "SourceSetTestSupport.hpp"
#include "attributes/SourceSets.hpp"

namespace {

using namespace propertyset_test::names;
using namespace sourceset_test;

constexpr const char* kLayout = "t.sourceset.layout.Gain";

class SourceSetInfoLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Scale, like Gain, can take an input.
        gainClass(kLayout)
            .property(Prop("Scale").defaultValue(qxCreateDoubleScalar(1)))
            .property(sourceSetProperty("ScaleSet", {"PropertyOrInput", "ScaleFromInput"}))
            .property(controlProperty("ScaleFromInput", false))
            .method(Method("computeOffset").in("obj").out("offset").body([](Call& c) {
                c.setOut(0, qxCreateDoubleScalar(7));
            }))
            .define();
    }
};

// Fills element `i` of the info struct `info`: the input list given, the other lists empty.
void fillInfo(qxArray* info, std::size_t i, qxArray* inputList) {
    qxSetField(info, i, "PropertyOrInput", inputList);
    qxSetField(
        info, i, "PropertyOrMethod",
        qxCreateStructMatrix(0, 1, {"TargetProp", "UseMethod", "MethodName", "WasRetrieved"}));
    qxSetField(info, i, "PropertyOnly", qxCreateStructMatrix(0, 1, {"TargetProp"}));
    qxSetField(info, i, "Disabled", qxCreateStructMatrix(0, 1, {"TargetProp"}));
}

const std::vector<std::string> kInfoLists = {"PropertyOrInput", "PropertyOrMethod", "PropertyOnly",
                                             "Disabled"};

// An info of `elements` elements; each has Gain fed by input 1, listed with `fields` in that
// order.
matrix::unique_array gainByInputInfo(const std::vector<std::string>& fields,
                                     std::size_t elements = 1) {
    matrix::unique_array info(qxCreateStructMatrix(1, elements, kInfoLists));
    for (std::size_t i = 0; i < elements; ++i) {
        std::vector<qxArray*> row;
        for (const std::string& f : fields) {
            row.push_back(f == "TargetProp" ? text("Gain")
                          : f == "UseInput" ? flag(true)
                                            : number(1));
        }
        fillInfo(info.get(), i, structList(fields, {row}));
    }
    return info;
}

// Runs `f`, which must raise an internal error naming `field` (any text when `field` is empty).
void expectRefusedNaming(const std::function<void()>& f, const std::string& field,
                         const std::string& label) {
    try {
        f();
        ADD_FAILURE() << label << ": nothing was raised";
    } catch (const foundation::core::except::InternalError& e) {
        if (!field.empty()) {
            EXPECT_NE(std::string(e.what()).find("\"" + field + "\""), std::string::npos)
                << label << ": " << e.what();
        }
    }
}

TEST_F(SourceSetInfoLayout, TheFieldsOfAnInputListMayComeInAnyOrder) {
    const std::vector<std::vector<std::string>> orders = {
        {"TargetProp", "UseInput", "Index"},
        {"UseInput", "TargetProp", "Index"},
        {"Index", "TargetProp", "UseInput"},
    };
    for (const std::vector<std::string>& order : orders) {
        const std::string label = order[0] + "," + order[1] + "," + order[2];
        Object obj(kLayout);
        soqcos::parseSourceSetInfo(obj.impl(), gainByInputInfo(order).get());
        EXPECT_EQ(targetsOf(obj, "PropertyOrInput"), (std::vector<std::string>{"Gain"})) << label;
        const matrix::unique_array policies = soqcos::buildSourceSetStruct(obj.impl());
        const qxArray* inputs = qxGetField(policies.get(), 0, "PropertyOrInput");
        EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(inputs, 0, "UseInput"))) << label;
        EXPECT_EQ(obj.sysObj().numParamInputs, 1) << label;
    }
}

struct MalformedInfo {
    const char* label;
    std::function<matrix::unique_array()> make;
};

TEST_F(SourceSetInfoLayout, AnInfoThatIsNotOneStructIsRefusedAndChangesNothing) {
    const std::vector<std::string> fields = {"TargetProp", "UseInput", "Index"};
    const MalformedInfo cases[] = {
        {"two elements", [&] { return gainByInputInfo(fields, 2); }},
        {"no elements",
         [] { return matrix::unique_array(qxCreateStructMatrix(0, 0, kInfoLists)); }},
        {"a number", [] { return matrix::unique_array(number(1)); }},
    };
    const std::int64_t liveBefore = qxLiveArrayCount();
    {
        Object obj(kLayout);
        soqcos::parseSourceSetInfo(obj.impl(), gainByInputInfo(fields).get());
        const matrix::unique_array before = soqcos::buildSourceSetStruct(obj.impl());
        for (const MalformedInfo& c : cases) {
            const matrix::unique_array info = c.make();
            expectRefusedNaming([&] { soqcos::parseSourceSetInfo(obj.impl(), info.get()); }, "",
                                c.label);
            const matrix::unique_array after = soqcos::buildSourceSetStruct(obj.impl());
            EXPECT_TRUE(qxAreMatricesEqualNanOptional(after.get(), before.get(), false)) << c.label;
            EXPECT_EQ(obj.sysObj().numParamInputs, 1) << c.label;
        }
    }
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

// An older save with Gain and Scale: Gain input-fed with `gainIndex`, Scale input-fed at index
// 1 when `scaleByInput` and else a plain property ("UseDefault" false, at `scaleIndex`).
matrix::unique_array legacySave(double gainIndex, bool scaleByInput, double scaleIndex = 0) {
    matrix::unique_array s(qxCreateStructMatrix(1, 1, {"SourceSetMap"}));
    qxSetField(
        s.get(), 0, "SourceSetMap",
        structList({"PairedPropertyName", "InputIndex", "UseDefault"},
                   {{text("Gain"), number(gainIndex), flag(true)},
                    {text("Scale"), number(scaleByInput ? 1 : scaleIndex), flag(scaleByInput)}}));
    return s;
}

TEST_F(SourceSetInfoLayout, AnInputIndexPastTheInputFedEntriesIsRefused) {
    const std::int64_t liveBefore = qxLiveArrayCount();
    {
        // Two input-fed entries of the older map: index 2 names the second input.
        Object two(kLayout);
        soqcos::loadSourceSetData(two.impl(), legacySave(2, true).get());
        EXPECT_EQ(targetsOf(two, "PropertyOrInput").size(), 2u);

        // One input-fed entry: index 2 is within the list but past the inputs.
        Object one(kLayout);
        soqcos::parseSourceSetInfo(one.impl(),
                                   gainByInputInfo({"TargetProp", "UseInput", "Index"}).get());
        const matrix::unique_array before = soqcos::buildSourceSetStruct(one.impl());
        const matrix::unique_array legacy = legacySave(2, false);
        expectSavedDataRefused([&] { soqcos::loadSourceSetData(one.impl(), legacy.get()); },
                               "SourceSetMap(1).InputIndex", "older map");
        // A positive index without "UseDefault" names no input: it is not counted.
        const matrix::unique_array unfed = legacySave(2, false, 1);
        expectSavedDataRefused([&] { soqcos::loadSourceSetData(one.impl(), unfed.get()); },
                               "SourceSetMap(1).InputIndex", "older map, index without input");

        matrix::unique_array info(qxCreateStructMatrix(1, 1, kInfoLists));
        fillInfo(info.get(), 0,
                 structList({"TargetProp", "UseInput", "Index"},
                            {{text("Gain"), flag(true), number(2)},
                             {text("Scale"), flag(false), number(0)}}));
        expectRefusedNaming([&] { soqcos::parseSourceSetInfo(one.impl(), info.get()); }, "Index",
                            "info");
        const matrix::unique_array after = soqcos::buildSourceSetStruct(one.impl());
        EXPECT_TRUE(qxAreMatricesEqualNanOptional(after.get(), before.get(), false));
    }
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

} // namespace
