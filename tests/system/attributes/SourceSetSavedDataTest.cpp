// The saved source-set policies: a round trip of all four kinds, the older "SourceSetMap", and
// malformed policy data (from the host or from a save) refused with nothing changed.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qx/qxArray.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "SourceSetTestSupport.hpp"
#include "attributes/SourceSets.hpp"

namespace host::framework {
// Feeds source-set policies to objects of two test classes along three routes (the host's info
// struct, the current save field and the older map) and reads them back as a struct to compare.
// Builder functions make the well-formed input, and the refusal tests put malformed parts into it
// and check that the policies held before are still there. Two tests replace or remove the
// registered host function that answers the info struct. They register the function declared here
// again afterwards, because the registry outlives a single test and later calls ask the host
// again.
void getSourceSetInfo(int nOut, qxArray** out, int nIn, qxArray* const* in);
} // namespace host::framework

namespace {

using namespace propertyset_test::names;
using namespace sourceset_test;

constexpr const char* kSaved = "t.sourceset.saved.Gain";
constexpr const char* kNontunable = "t.sourceset.saved.NontunableOffset";
// Counts the runs of the Nontunable class's computeOffset. It sits at namespace scope because the
// method body is a lambda without captures, stored with the class and not with a test. A test must
// reset it before the calls it wants to count.
int computeCalls = 0;

class SourceSetSavedData : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so each class name is defined a single time.
    // Tests share the classes but make their own objects, and so no policies pass from one test to
    // another.
    static void SetUpTestSuite() {
        // Scale can be disabled (a PropertyOnly set).
        gainClass(kSaved)
            .property(Prop("Scale").defaultValue(qxCreateDoubleScalar(1)))
            .property(sourceSetProperty("ScaleSet", {"PropertyOnly", "ScaleEnabled"}))
            .property(controlProperty("ScaleEnabled", true))
            .method(Method("computeOffset").in("obj").out("offset").body([](Call& c) {
                c.setOut(0, qxCreateDoubleScalar(7));
            }))
            .method(propertyset_test::copyingStep())
            .define();
        // Offset is Nontunable: its method value is computed once after locking.
        ClassDef(kNontunable)
            .inherits("quarn.System")
            .property(Prop("Offset").defaultValue(qxCreateDoubleScalar(0)).attr("Nontunable"))
            .property(sourceSetProperty("OffsetSet",
                                        {"PropertyOrMethod", "OffsetComputed", "computeOffset"}))
            .property(controlProperty("OffsetComputed", true))
            .method(Method("computeOffset").in("obj").out("offset").body([](Call& c) {
                // The result 7 differs from the property's default 0, so a read shows whether the
                // method supplied the value, and the counter shows how often it ran.
                ++computeCalls;
                c.setOut(0, qxCreateDoubleScalar(7));
            }))
            .define();
    }
};

// An info struct with one policy of each kind (Gain by input 1, Offset by its method, Bias
// plain, and a disabled Gain duplicate that must lose to the first entry).
matrix::unique_array infoOfEveryKind(qxArray* index = nullptr) {
    // The parser expects all four lists to be present; a struct without one of them is refused, as
    // the list case further down shows.
    matrix::unique_array info(qxCreateStructMatrix(
        1, 1, {"PropertyOrInput", "PropertyOrMethod", "PropertyOnly", "Disabled"}));
    // The struct takes over the index array, so the caller must not free it or use it for a second
    // info. With a null index a new scalar 1 is made.
    qxSetField(info.get(), 0, "PropertyOrInput",
               structList({"TargetProp", "UseInput", "Index"},
                          {{text("Gain"), flag(true), index != nullptr ? index : number(1)}}));
    qxSetField(info.get(), 0, "PropertyOrMethod",
               structList({"TargetProp", "UseMethod", "MethodName", "WasRetrieved"},
                          {{text("Offset"), flag(true), text("computeOffset"), flag(true)}}));
    qxSetField(info.get(), 0, "PropertyOnly", structList({"TargetProp"}, {{text("Bias")}}));
    // Gain already has an input policy above, so after parsing, the Disabled list comes out empty.
    qxSetField(info.get(), 0, "Disabled", structList({"TargetProp"}, {{text("Gain")}}));
    return info;
}

// Starts from a struct without fields, so the presence of SourceSet afterwards shows that the save
// wrote it.
matrix::unique_array saved(const Object& obj) {
    matrix::unique_array s(qxCreateStructMatrix(1, 1, {}));
    soqcos::saveSourceSetData(obj.impl(), s.get());
    return s;
}

TEST_F(SourceSetSavedData, EveryKindSurvivesASaveAndALoad) {
    // The count is taken outside the inner block, so every object and array made inside is gone by
    // the second count. A difference then means that parsing, saving or loading kept or lost an
    // array.
    const std::int64_t liveBefore = qxLiveArrayCount();
    {
        Object first(kSaved);
        // The temporary info lives until the end of this statement, which covers the whole call.
        // Nothing later may rely on it, so the checks below also show that the policies outlive
        // it.
        soqcos::parseSourceSetInfo(first.impl(), infoOfEveryKind().get());
        const matrix::unique_array written = saved(first);
        const qxArray* field = qxGetField(written.get(), 0, "SourceSet");
        ASSERT_TRUE(qxIsStruct(field));
        const qxArray* inputs = qxGetField(field, 0, "PropertyOrInput");
        // The info gave the index as a double, and the save holds it as uint32. Loading must
        // therefore accept that type as well as the double.
        EXPECT_EQ(qxGetClassID(qxGetField(inputs, 0, "Index")), qxUINT32_CLASS);
        EXPECT_EQ(qxGetScalar(qxGetField(inputs, 0, "Index")), 1.0);

        Object second(kSaved);
        soqcos::loadSourceSetData(second.impl(), written.get());
        // Saves the second object again and compares it with what it was loaded from, so a field
        // dropped or altered by either the save or the load shows up here.
        EXPECT_TRUE(qxAreMatricesEqualNanOptional(saved(second).get(), written.get(), false));
        EXPECT_EQ(targetsOf(second, "PropertyOrInput"), (std::vector<std::string>{"Gain"}));
        EXPECT_EQ(targetsOf(second, "PropertyOrMethod"), (std::vector<std::string>{"Offset"}));
        EXPECT_EQ(targetsOf(second, "PropertyOnly"), (std::vector<std::string>{"Bias"}));
        EXPECT_TRUE(targetsOf(second, "Disabled").empty()); // the duplicate lost
        // The loaded cache is current: it counts the input without asking the host (whose
        // answer, with GainFromInput false, would count none).
        EXPECT_EQ(second.sysObj().numParamInputs, 1);
        // The fresh object has no cache and must ask the host, which counts no input for Gain. It
        // reports 1, as the tests below expect for this class, and the loaded object reports 2.
        Object fresh(kSaved);
        EXPECT_EQ(numInputs(second), numInputs(fresh) + 1);
    }
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

// Follows one object through the three states of its cache: absent, current and stale. The save
// must write the field in the second state alone, since stale policies may no longer match the
// object.
TEST_F(SourceSetSavedData, OnlyACurrentCacheIsSaved) {
    Object obj(kSaved);
    // A field number of -1 means that the struct has no such field.
    EXPECT_EQ(qxGetFieldNumber(saved(obj).get(), "SourceSet"), -1); // no cache yet
    soqcos::parseSourceSetInfo(obj.impl(), infoOfEveryKind().get());
    EXPECT_GE(qxGetFieldNumber(saved(obj).get(), "SourceSet"), 0);
    soqcos::invalidateSourceSetPolicyCache(obj.impl());
    EXPECT_EQ(qxGetFieldNumber(saved(obj).get(), "SourceSet"), -1);
}

// An older save: "SourceSetMap" with the kind coded in "InputIndex".
matrix::unique_array legacySave(qxArray* gainIndex, bool gainUseDefault = true) {
    // InputIndex holds either an input number or a code: -1 loads as a method policy, -2 as
    // property only and -3 as disabled. The values 0 and above belong to input policies. The
    // struct takes over gainIndex, so each call needs a new array.
    matrix::unique_array s(qxCreateStructMatrix(1, 1, {"SourceSetMap"}));
    qxSetField(
        s.get(), 0, "SourceSetMap",
        structList(
            {"PairedPropertyName", "InputIndex", "UseDefault", "MethodName", "IsNonTunedPair"},
            {{text("Gain"), gainIndex, flag(gainUseDefault), nullptr, nullptr},
             {text("Offset"), number(-1), flag(false), text("computeOffset"), flag(true)},
             {text("Bias"), number(-2), flag(false), nullptr, nullptr},
             {text("Scale"), number(-3), flag(false), nullptr, nullptr}}));
    return s;
}

TEST_F(SourceSetSavedData, TheOlderMapLoadsEveryKindAndLeavesTheCacheStale) {
    Object obj(kSaved);
    soqcos::loadSourceSetData(obj.impl(), legacySave(number(1)).get());
    EXPECT_EQ(targetsOf(obj, "PropertyOrInput"), (std::vector<std::string>{"Gain"}));
    EXPECT_EQ(targetsOf(obj, "PropertyOrMethod"), (std::vector<std::string>{"Offset"}));
    EXPECT_EQ(targetsOf(obj, "PropertyOnly"), (std::vector<std::string>{"Bias"}));
    EXPECT_EQ(targetsOf(obj, "Disabled"), (std::vector<std::string>{"Scale"}));
    // The built struct shows the policies even while the cache is stale, which is why they can be
    // checked here although the save below leaves them out.
    const matrix::unique_array policies = soqcos::buildSourceSetStruct(obj.impl());
    const qxArray* method = qxGetField(policies.get(), 0, "PropertyOrMethod");
    EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(method, 0, "UseMethod")));
    // Comes from IsNonTunedPair, which is true in the Offset row. The older field thus carries
    // over the fact that the value was already computed.
    EXPECT_TRUE(qxIsLogicalScalarTrue(qxGetField(method, 0, "WasRetrieved")));
    EXPECT_EQ(qxGetFieldNumber(saved(obj).get(), "SourceSet"), -1); // stale: not saved

    // "InputIndex" 0 with "UseDefault" true: an input policy that takes no input.
    Object zero(kSaved);
    soqcos::loadSourceSetData(zero.impl(), legacySave(number(0)).get());
    const matrix::unique_array zeroPolicies = soqcos::buildSourceSetStruct(zero.impl());
    const qxArray* input = qxGetField(zeroPolicies.get(), 0, "PropertyOrInput");
    EXPECT_FALSE(qxIsLogicalScalarTrue(qxGetField(input, 0, "UseInput")));

    // An empty map, and a save without either field, load no cache.
    Object none(kSaved);
    matrix::unique_array empty(qxCreateStructMatrix(1, 1, {"SourceSetMap"}));
    qxSetField(empty.get(), 0, "SourceSetMap", qxCreateStructMatrix(0, 0, {}));
    soqcos::loadSourceSetData(none.impl(), empty.get());
    const matrix::unique_array nothing(qxCreateStructMatrix(1, 1, {}));
    soqcos::loadSourceSetData(none.impl(), nothing.get());
    // Null means that the object has no policies at all, unlike a struct whose lists are empty.
    EXPECT_EQ(soqcos::buildSourceSetStruct(none.impl()), nullptr);
}

// Runs `f`, which must raise an internal error naming `field` (a fault of the host's answer).
void expectRefusedNaming(const std::function<void()>& f, const std::string& field,
                         const std::string& label) {
    // Only an internal error is caught. An exception of another type leaves this function and
    // fails the test, so a refusal of the wrong kind cannot pass.
    try {
        f();
        ADD_FAILURE() << label << ": nothing was raised";
    } catch (const foundation::core::except::InternalError& e) {
        // The name is searched for with its quotes, so a message about "InputIndex" does not
        // satisfy a check for "Index".
        EXPECT_NE(std::string(e.what()).find("\"" + field + "\""), std::string::npos)
            << label << ": " << e.what();
    }
}

struct MalformedIndex {
    const char* label;
    // A function and not an array, because the struct built from it takes ownership. A case may
    // need two arrays, one for the info and one for the older map.
    std::function<qxArray*()> make;
};

const MalformedIndex kMalformedIndices[] = {
    {"zero", [] { return number(0); }},
    {"negative", [] { return number(-7); }},
    {"NaN", [] { return number(std::numeric_limits<double>::quiet_NaN()); }},
    {"huge", [] { return number(1e12); }},
    {"fraction", [] { return number(1.5); }},
    {"text", [] { return text("1"); }},
    {"two elements", [] { return qxCreateDoubleMatrix(1, 2); }},
};

TEST_F(SourceSetSavedData, AMalformedIndexIsRefusedAndChangesNothing) {
    const std::int64_t liveBefore = qxLiveArrayCount();
    {
        Object obj(kSaved);
        soqcos::parseSourceSetInfo(obj.impl(), infoOfEveryKind().get());
        // Taken once, before any malformed input. The same object goes through all the cases, and
        // comparing after each one ties a change to the label of the case that caused it.
        const matrix::unique_array before = soqcos::buildSourceSetStruct(obj.impl());
        for (const MalformedIndex& c : kMalformedIndices) {
            const matrix::unique_array info = infoOfEveryKind(c.make());
            expectRefusedNaming([&] { soqcos::parseSourceSetInfo(obj.impl(), info.get()); },
                                "Index", c.label);
            matrix::unique_array save(qxCreateStructMatrix(1, 1, {"SourceSet"}));
            // Duplicated because info still owns its struct; handing over the original would free
            // it twice.
            qxSetField(save.get(), 0, "SourceSet", qxDuplicateArray(info.get()));
            // Saved data are the user's: refused as such, naming the field.
            expectSavedDataRefused([&] { soqcos::loadSourceSetData(obj.impl(), save.get()); },
                                   "SourceSet.PropertyOrInput(1).Index", c.label);
            // In the older map 0 is allowed: an input policy that takes no input.
            if (std::string(c.label) != "zero") {
                // Gain is the first row of the map, hence the element number 1 in the expected
                // field path.
                const matrix::unique_array legacy = legacySave(c.make());
                expectSavedDataRefused([&] { soqcos::loadSourceSetData(obj.impl(), legacy.get()); },
                                       "SourceSetMap(1).InputIndex", c.label);
            }
            const matrix::unique_array after = soqcos::buildSourceSetStruct(obj.impl());
            EXPECT_TRUE(qxAreMatricesEqualNanOptional(after.get(), before.get(), false)) << c.label;
        }
        // A missing field, a target that is no text and two entries on one input.
        matrix::unique_array missing = infoOfEveryKind();
        qxSetField(missing.get(), 0, "PropertyOrInput",
                   structList({"TargetProp", "UseInput"}, {{text("Gain"), flag(true)}}));
        expectRefusedNaming([&] { soqcos::parseSourceSetInfo(obj.impl(), missing.get()); }, "Index",
                            "missing");
        matrix::unique_array noText = infoOfEveryKind();
        qxSetField(noText.get(), 0, "PropertyOnly", structList({"TargetProp"}, {{number(3)}}));
        expectRefusedNaming([&] { soqcos::parseSourceSetInfo(obj.impl(), noText.get()); },
                            "TargetProp", "target");
        // PropertyOrInput exists here but holds no value, and the error names the next list, which
        // is absent altogether.
        matrix::unique_array noList(qxCreateStructMatrix(1, 1, {"PropertyOrInput"}));
        expectRefusedNaming([&] { soqcos::parseSourceSetInfo(obj.impl(), noList.get()); },
                            "PropertyOrMethod", "list");
        // Each of the two entries would be valid alone. They clash because both claim input 1, so
        // the check has to look across entries.
        matrix::unique_array twice = infoOfEveryKind();
        qxSetField(twice.get(), 0, "PropertyOrInput",
                   structList({"TargetProp", "UseInput", "Index"},
                              {{text("Gain"), flag(true), number(1)},
                               {text("Offset"), flag(true), number(1)}}));
        EXPECT_THROW(soqcos::parseSourceSetInfo(obj.impl(), twice.get()),
                     foundation::core::except::InternalError);
        const matrix::unique_array after = soqcos::buildSourceSetStruct(obj.impl());
        EXPECT_TRUE(qxAreMatricesEqualNanOptional(after.get(), before.get(), false));
    }
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

// Answers an info whose input has index 0.
void badSourceSetInfo(int, qxArray** out, int, qxArray* const*) {
    // The caller of a host function owns its outputs, so the struct is released and not freed
    // here.
    out[0] = infoOfEveryKind(number(0)).release();
}

TEST_F(SourceSetSavedData, AHostAnswerWithABadIndexRaisesAndLeavesTheCacheStale) {
    Object obj(kSaved);
    // Replaces the function for the whole process. EXPECT_THROW carries on after a failure, so the
    // registration below is reached even if the call raises nothing.
    host::registerFunction("quarn.system.internal.getSourceSetInfo", badSourceSetInfo);
    qxArray* in[1] = {const_cast<qxArray*>(obj.array())};
    qxArray* out[1] = {nullptr};
    EXPECT_THROW(host::callMethod("getNumInputs", 1, out, 1, in),
                 foundation::core::except::InternalError);
    host::registerFunction("quarn.system.internal.getSourceSetInfo",
                           host::framework::getSourceSetInfo);
    EXPECT_EQ(qxGetFieldNumber(saved(obj).get(), "SourceSet"), -1);
    // With the real function back, the same object asks again and gets a count. The field then
    // appears in the save, which shows that the failed attempt did not block a later refresh.
    EXPECT_EQ(numInputs(obj), 1);
    EXPECT_GE(qxGetFieldNumber(saved(obj).get(), "SourceSet"), 0);
}

TEST_F(SourceSetSavedData, AMissingHostFunctionRaisesAndLeavesTheCacheStale) {
    Object obj(kSaved);
    host::unregisterFunction("quarn.system.internal.getSourceSetInfo");
    EXPECT_EQ(raisedID([&] { numInputs(obj); }), "QUARN:system:methodNotFound");
    host::registerFunction("quarn.system.internal.getSourceSetInfo",
                           host::framework::getSourceSetInfo);
    // The call failed before any answer existed, so there are no policies to show, not even stale
    // ones.
    EXPECT_EQ(soqcos::buildSourceSetStruct(obj.impl()), nullptr);
    EXPECT_EQ(numInputs(obj), 1);
}

// An info whose only policy computes Offset, with "WasRetrieved" as given.
matrix::unique_array methodInfo(bool wasRetrieved) {
    matrix::unique_array info(qxCreateStructMatrix(
        1, 1, {"PropertyOrInput", "PropertyOrMethod", "PropertyOnly", "Disabled"}));
    // The lists without policies have no rows but keep their field names, so they are well formed
    // and simply empty.
    qxSetField(info.get(), 0, "PropertyOrInput",
               qxCreateStructMatrix(0, 1, {"TargetProp", "UseInput", "Index"}));
    qxSetField(
        info.get(), 0, "PropertyOrMethod",
        structList({"TargetProp", "UseMethod", "MethodName", "WasRetrieved"},
                   {{text("Offset"), flag(true), text("computeOffset"), flag(wasRetrieved)}}));
    qxSetField(info.get(), 0, "PropertyOnly", qxCreateStructMatrix(0, 1, {"TargetProp"}));
    qxSetField(info.get(), 0, "Disabled", qxCreateStructMatrix(0, 1, {"TargetProp"}));
    return info;
}

TEST_F(SourceSetSavedData, ANontunableValueRetrievedBeforeTheSaveIsNotComputedAgain) {
    for (const bool wasRetrieved : {true, false}) {
        computeCalls = 0;
        Object obj(kNontunable);
        // Setup comes before the load, so the loaded policy meets an object that is already
        // locked, the state in which a Nontunable method value is computed just once.
        callObjectOnly(obj, "setup");
        matrix::unique_array save(qxCreateStructMatrix(1, 1, {"SourceSet"}));
        qxSetField(save.get(), 0, "SourceSet", methodInfo(wasRetrieved).release());
        // Reset again because setup may itself have run the method; from here on the count covers
        // just the load and the two reads.
        computeCalls = 0;
        soqcos::loadSourceSetData(obj.impl(), save.get());
        // With WasRetrieved true the read gives the stored 0 and the method stays unused. With
        // false the first read runs it and gives 7.
        EXPECT_EQ(read(obj, "Offset"), wasRetrieved ? 0.0 : 7.0) << wasRetrieved;
        // The second read must give the same value without another run, which the count of 1 below
        // confirms.
        EXPECT_EQ(read(obj, "Offset"), wasRetrieved ? 0.0 : 7.0) << wasRetrieved;
        EXPECT_EQ(computeCalls, wasRetrieved ? 0 : 1) << wasRetrieved;
        callObjectOnly(obj, "release");
    }
}

} // namespace
