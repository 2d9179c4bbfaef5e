// Saved source-set data must fit the object's class and be well formed: an entry for a property
// that is no paired property, of a kind its source set does not allow, or naming another method
// than its source set's, and a damaged field are refused as saved data that cannot be loaded,
// with the cache unchanged and no author method run.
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

// Builds saved source-set data in two layouts, the struct "SourceSet" and the older list
// "SourceSetMap", and loads them into objects of two classes defined once for the suite. Helpers
// start from data that fit and replace one list or one value, so each refused case differs from a
// loadable one in a known place. The tests compare the object's source-set struct before and after
// a load, and the shared counter methodCalls shows whether a counted method ran. The last test
// passes damaged structs directly to the parser.
constexpr const char* kFit = "t.sourceset.fit.Gain";
constexpr const char* kEnabled = "t.sourceset.fit.EnabledGain";
int methodCalls = 0; // calls of the class's own methods

class SourceSetSavedDataFit : public ::testing::Test {
protected:
    // The first chain adds Scale and the two methods; Gain, Offset and Bias with their source
    // sets, which the saved data name, come from gainClass.
    static void SetUpTestSuite() {
        // Scale can be disabled (a PropertyOnly set); "secret" is a private method.
        gainClass(kFit)
            .property(Prop("Scale").defaultValue(qxCreateDoubleScalar(1)))
            .property(sourceSetProperty("ScaleSet", {"PropertyOnly", "ScaleEnabled"}))
            .property(controlProperty("ScaleEnabled", true))
            .method(Method("computeOffset").in("obj").out("offset").body([](Call& c) {
                ++methodCalls;
                c.setOut(0, qxCreateDoubleScalar(7));
            }))
            .method(Method("secret")
                        .in("obj")
                        .out("value")
                        .access(qcos::kAccessPrivate)
                        .body([](Call& c) {
                            // The method exists, has a usable signature and returns -1 where
                            // computeOffset returns 7, so a wrong call shows both in the counter
                            // and in the value read.
                            ++methodCalls;
                            c.setOut(0, qxCreateDoubleScalar(-1));
                        }))
            .define();
        // Gain has an enable control of its own, so it can be disabled.
        ClassDef(kEnabled)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(
                sourceSetProperty("GainSet", {"PropertyOrInput", "GainFromInput", "GainEnabled"}))
            .property(controlProperty("GainFromInput", false))
            .property(controlProperty("GainEnabled", true))
            .define();
    }
    void SetUp() override { methodCalls = 0; }
};

const std::vector<std::string> kInputFields = {"TargetProp", "UseInput", "Index"};
const std::vector<std::string> kMethodFields = {"TargetProp", "UseMethod", "MethodName",
                                                "WasRetrieved"};

// A saved "SourceSet" that fits kFit: Gain by input 1, Offset by computeOffset, Bias plain and
// Scale disabled.
matrix::unique_array fittingInfo() {
    // The four lists are always present, and each property stands in just one of them. Cases that
    // replace a list rely on the other three still fitting kFit.
    matrix::unique_array info(qxCreateStructMatrix(
        1, 1, {"PropertyOrInput", "PropertyOrMethod", "PropertyOnly", "Disabled"}));
    qxSetField(info.get(), 0, "PropertyOrInput",
               structList(kInputFields, {{text("Gain"), flag(true), number(1)}}));
    qxSetField(info.get(), 0, "PropertyOrMethod",
               structList(kMethodFields,
                          {{text("Offset"), flag(true), text("computeOffset"), flag(false)}}));
    qxSetField(info.get(), 0, "PropertyOnly", structList({"TargetProp"}, {{text("Bias")}}));
    qxSetField(info.get(), 0, "Disabled", structList({"TargetProp"}, {{text("Scale")}}));
    return info;
}

// `info` with its list `list` replaced by `value` (taken over; null removes the list).
matrix::unique_array withList(matrix::unique_array info, const char* list, qxArray* value) {
    // A missing field is another case than an empty list, so the struct is rebuilt without the
    // name. The names here must stay in step with those in fittingInfo.
    if (value == nullptr) {
        matrix::unique_array without(qxCreateStructMatrix(1, 1, {}));
        for (const char* name :
             {"PropertyOrInput", "PropertyOrMethod", "PropertyOnly", "Disabled"}) {
            if (std::string(name) != list) {
                qxAddField(without.get(), name);
                // Copied because `info` still owns its fields and frees them when it goes out of
                // scope.
                qxSetField(without.get(), 0, name,
                           qxDuplicateArray(qxGetField(info.get(), 0, name)));
            }
        }
        return without;
    }
    qxSetField(info.get(), 0, list, value);
    return info;
}

// Takes over `value`, which is why callers pass released pointers. The field's name selects the
// layout that the loader reads.
matrix::unique_array savedWith(const char* field, qxArray* value) {
    matrix::unique_array s(qxCreateStructMatrix(1, 1, {field}));
    qxSetField(s.get(), 0, field, value);
    return s;
}

// An older "SourceSetMap" that fits kFit, with element 2 (Offset) naming `method` and element 4
// (Scale, disabled) naming `disabled`, and Gain coded `gainCode`.
qxArray* legacyMap(const char* method = "computeOffset", const char* disabled = "Scale",
                   double gainCode = 1) {
    // One list holds all kinds, told apart by InputIndex: 1 feeds Gain from input 1, -1 means a
    // method, -2 a plain property and -3 a disabled one. With gainCode -2, Gain claims to be
    // plain, which its source set does not allow.
    return structList(
        {"PairedPropertyName", "InputIndex", "UseDefault", "MethodName", "IsNonTunedPair"},
        {{text("Gain"), number(gainCode), flag(true), nullptr, nullptr},
         {text("Offset"), number(-1), flag(false), text(method), flag(false)},
         {text("Bias"), number(-2), flag(false), nullptr, nullptr},
         {text(disabled), number(-3), flag(false), nullptr, nullptr}});
}

qxArray* oneTarget(qxArray* target) { return structList({"TargetProp"}, {{target}}); }

// `method` is an array and not a text, so that a case can also pass a value of the wrong shape as
// the method's name.
qxArray* methodEntry(const char* target, bool useMethod, qxArray* method) {
    return structList(kMethodFields, {{text(target), flag(useMethod), method, flag(false)}});
}

// Both elements are real properties of kFit, and Bias alone would fit PropertyOnly. The refusal
// must therefore come from the 1x2 shape; a reader that took just the first element would wrongly
// accept it.
qxArray* stringRow() {
    qxArray* s = qxCreateStringArray(1, 2);
    qxSetStringElement(s, 0, u"Bias");
    qxSetStringElement(s, 1, u"Scale");
    return s;
}

struct Unfit {
    const char* label;
    // A function, so that the arrays are made and freed inside the test, between its two counts of
    // live arrays.
    std::function<matrix::unique_array()> save; // the saved system data
    // The path that the refusal must name, with elements counted from 1. It ends in the field when
    // a value is wrong, as in "SourceSet.Disabled(1).TargetProp" for an unknown name, and at the
    // element when the property is known but not allowed that kind.
    const char* field;
};

const Unfit kUnfit[] = {
    // Entries that do not fit the class.
    {"a private method",
     [] {
         return savedWith("SourceSet", withList(fittingInfo(), "PropertyOrMethod",
                                                methodEntry("Offset", true, text("secret")))
                                           .release());
     },
     "SourceSet.PropertyOrMethod(1).MethodName"},
    {"a life-cycle method",
     [] {
         return savedWith("SourceSet", withList(fittingInfo(), "PropertyOrMethod",
                                                methodEntry("Offset", true, text("release")))
                                           .release());
     },
     "SourceSet.PropertyOrMethod(1).MethodName"},
    {"another method while the method is off",
     [] {
         // The name is checked even while the method is off; an empty name is accepted then, as
         // the loading test shows.
         return savedWith("SourceSet", withList(fittingInfo(), "PropertyOrMethod",
                                                methodEntry("Offset", false, text("secret")))
                                           .release());
     },
     "SourceSet.PropertyOrMethod(1).MethodName"},
    {"no property of the class",
     [] {
         return savedWith("SourceSet",
                          withList(fittingInfo(), "Disabled", oneTarget(text("Other"))).release());
     },
     "SourceSet.Disabled(1).TargetProp"},
    {"a control property",
     [] {
         return savedWith(
             "SourceSet",
             withList(fittingInfo(), "PropertyOnly", oneTarget(text("BiasEnabled"))).release());
     },
     "SourceSet.PropertyOnly(1).TargetProp"},
    {"an input-fed property as PropertyOnly",
     [] {
         // Gain is a valid target, so the path stops at the element. Its source set offers an
         // input, not the plain kind.
         return savedWith(
             "SourceSet",
             withList(fittingInfo(), "PropertyOnly", oneTarget(text("Gain"))).release());
     },
     "SourceSet.PropertyOnly(1)"},
    {"disabled without an enable control",
     [] {
         // Offset is a paired property, but its set names no enable control; Gain of kEnabled has
         // one and may be disabled.
         return savedWith("SourceSet",
                          withList(fittingInfo(), "Disabled", oneTarget(text("Offset"))).release());
     },
     "SourceSet.Disabled(1)"},
    {"an input-fed property computed by a method",
     [] {
         return savedWith("SourceSet", withList(fittingInfo(), "PropertyOrMethod",
                                                methodEntry("Gain", true, text("computeOffset")))
                                           .release());
     },
     "SourceSet.PropertyOrMethod(1)"},
    {"older map: a life-cycle method",
     [] { return savedWith("SourceSetMap", legacyMap("release")); }, "SourceSetMap(2).MethodName"},
    {"older map: no property of the class",
     [] { return savedWith("SourceSetMap", legacyMap("computeOffset", "Other")); },
     "SourceSetMap(4).PairedPropertyName"},
    {"older map: an input-fed property as PropertyOnly",
     [] { return savedWith("SourceSetMap", legacyMap("computeOffset", "Scale", -2)); },
     "SourceSetMap(1).InputIndex"},
    // Damaged data.
    {"an element without its target",
     [] {
         return savedWith("SourceSet", withList(fittingInfo(), "PropertyOnly",
                                                structList({"Name"}, {{text("Bias")}}))
                                           .release());
     },
     "SourceSet.PropertyOnly(1).TargetProp"},
    {"a 1x2 string as the target",
     [] {
         return savedWith(
             "SourceSet",
             withList(fittingInfo(), "PropertyOnly", oneTarget(stringRow())).release());
     },
     "SourceSet.PropertyOnly(1).TargetProp"},
    {"a 1x2 string as the method",
     [] {
         return savedWith("SourceSet", withList(fittingInfo(), "PropertyOrMethod",
                                                methodEntry("Offset", true, stringRow()))
                                           .release());
     },
     "SourceSet.PropertyOrMethod(1).MethodName"},
    {"a list missing",
     [] { return savedWith("SourceSet", withList(fittingInfo(), "Disabled", nullptr).release()); },
     "SourceSet.Disabled"},
    {"a list of numbers",
     [] {
         return savedWith("SourceSet",
                          withList(fittingInfo(), "PropertyOnly", number(1)).release());
     },
     "SourceSet.PropertyOnly"},
    {"no struct", [] { return savedWith("SourceSet", number(1)); }, "SourceSet"},
    {"older map: no struct", [] { return savedWith("SourceSetMap", number(1)); }, "SourceSetMap"},
    {"older map: a text", [] { return savedWith("SourceSetMap", text("Gain")); }, "SourceSetMap"},
};

// Both layouts must give the same four lists, so the codes of the older map are checked against
// the newer struct.
TEST_F(SourceSetSavedDataFit, FittingSavedDataLoadEveryKind) {
    for (const char* field : {"SourceSet", "SourceSetMap"}) {
        SCOPED_TRACE(field);
        Object obj(kFit);
        const matrix::unique_array save = std::string(field) == "SourceSet"
                                              ? savedWith(field, fittingInfo().release())
                                              : savedWith(field, legacyMap());
        soqcos::loadSourceSetData(obj.impl(), save.get());
        EXPECT_EQ(targetsOf(obj, "PropertyOrInput"), (std::vector<std::string>{"Gain"}));
        EXPECT_EQ(targetsOf(obj, "PropertyOrMethod"), (std::vector<std::string>{"Offset"}));
        EXPECT_EQ(targetsOf(obj, "PropertyOnly"), (std::vector<std::string>{"Bias"}));
        EXPECT_EQ(targetsOf(obj, "Disabled"), (std::vector<std::string>{"Scale"}));
    }
    // A set with an enable control of its own may be disabled; the method's name may be empty
    // while the method is off.
    Object enabled(kEnabled);
    matrix::unique_array info = fittingInfo();
    // kEnabled has no Offset, Bias or Scale, so the other lists are emptied. They stay as 0x1
    // structs with their fields, because a list that is missing altogether is refused.
    qxSetField(info.get(), 0, "PropertyOrInput", qxCreateStructMatrix(0, 1, kInputFields));
    qxSetField(info.get(), 0, "PropertyOrMethod", qxCreateStructMatrix(0, 1, kMethodFields));
    qxSetField(info.get(), 0, "PropertyOnly", qxCreateStructMatrix(0, 1, {"TargetProp"}));
    qxSetField(info.get(), 0, "Disabled", oneTarget(text("Gain")));
    soqcos::loadSourceSetData(enabled.impl(), savedWith("SourceSet", info.release()).get());
    EXPECT_EQ(targetsOf(enabled, "Disabled"), (std::vector<std::string>{"Gain"}));
    Object off(kFit);
    soqcos::loadSourceSetData(
        off.impl(), savedWith("SourceSet", withList(fittingInfo(), "PropertyOrMethod",
                                                    methodEntry("Offset", false, text("")))
                                               .release())
                        .get());
    EXPECT_EQ(targetsOf(off, "PropertyOrMethod"), (std::vector<std::string>{"Offset"}));
}

// The cases run one after another on one object that is set up and locked. Each must leave the
// struct equal to the snapshot, so a change let through by one case would show in those after it
// too.
TEST_F(SourceSetSavedDataFit, UnfitOrDamagedSavedDataAreRefusedAndChangeNothing) {
    const std::int64_t liveBefore = qxLiveArrayCount();
    {
        Object obj(kFit);
        obj.set("OffsetComputed", logical(true).get());
        // Setup comes before the snapshot: an object that was never set up has no source-set
        // struct, and the assertion below would stop the test.
        callObjectOnly(obj, "setup");
        // Reset again so that calls made during setup do not count.
        methodCalls = 0;
        const matrix::unique_array before = soqcos::buildSourceSetStruct(obj.impl());
        ASSERT_TRUE(before);
        for (const Unfit& c : kUnfit) {
            const matrix::unique_array save = c.save();
            expectSavedDataRefused([&] { soqcos::loadSourceSetData(obj.impl(), save.get()); },
                                   c.field, c.label);
            const matrix::unique_array after = soqcos::buildSourceSetStruct(obj.impl());
            EXPECT_TRUE(qxAreMatricesEqualNanOptional(after.get(), before.get(), false)) << c.label;
            // The cases built on fittingInfo still feed Gain from input 1, so a load that took
            // effect before it was refused could raise this count to 1.
            EXPECT_EQ(obj.sysObj().numParamInputs, 0) << c.label;
        }
        // A read runs the class's own method, never the one a refused file named.
        EXPECT_EQ(read(obj, "Offset"), 7.0);
        // The single call is the read just above. A refused load that ran computeOffset or secret
        // would make it larger.
        EXPECT_EQ(methodCalls, 1);
        EXPECT_TRUE(obj.sysObj().isLocked());
        callObjectOnly(obj, "release");
    }
    // Compared outside the block, when the object, the snapshot and the saved data are gone; an
    // array left over by a refused load would raise the count.
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

// Damaged host answers are the framework's own fault: an internal error.
TEST_F(SourceSetSavedDataFit, DamagedHostAnswersAreInternalErrors) {
    // The same three kinds of damage as in the table above, but as bare structs without the
    // "SourceSet" wrapper. The source of the data decides the error: saved data are refused as
    // such, a host's answer raises an internal error.
    const std::function<matrix::unique_array()> damaged[] = {
        [] {
            return withList(fittingInfo(), "PropertyOnly", structList({"Name"}, {{text("Bias")}}));
        },
        [] { return withList(fittingInfo(), "PropertyOnly", oneTarget(stringRow())); },
        [] {
            return withList(fittingInfo(), "PropertyOrMethod",
                            methodEntry("Offset", true, stringRow()));
        },
    };
    Object obj(kFit);
    for (const auto& make : damaged) {
        const matrix::unique_array info = make();
        EXPECT_THROW(soqcos::parseSourceSetInfo(obj.impl(), info.get()),
                     foundation::core::except::InternalError);
    }
    // The object was never set up, so null shows that no failed parse left a partial result in it.
    EXPECT_EQ(soqcos::buildSourceSetStruct(obj.impl()), nullptr);
}

} // namespace
