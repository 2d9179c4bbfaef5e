// Specifications as the block diagram reads and the mixin rebuilds them: the kind of a Type
// text and of cached times, the decoded kind and times, the exclusions, and the round trip
// through the builder.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SampleTimeTestSupport.hpp"
#include "mixins/SampleTime.hpp"

namespace soqcos::sampletime_test {
namespace {

TEST(SampleTimeKinds, TypeTextsAndCachedTimesName) {
    // The match is exact and case-sensitive: "Discrete" gives kStsDiscrete, while "discrete" falls
    // through to kStsInherited, the result for a text that names no kind.
    const std::vector<std::pair<const char*, SysObjStsType>> texts = {
        {"Fixed In Minor Step", kStsFixedInMinorStep},
        {"Discrete", kStsDiscrete},
        {"Controllable", kStsControllable},
        {"Discrete Periodic", kStsDiscretePeriodic},
        {"Discrete Variable", kStsDiscreteVariable},
        {"Inherited", kStsInherited},
        {"discrete", kStsInherited},
        {"", kStsInherited},
    };
    for (const auto& [text, kind] : texts) {
        EXPECT_EQ(parseSampleTimeType(text), kind) << text;
    }
    struct Times {
        double sampleTime;
        double offsetTime;
        SysObjStsType kind;
    };
    // The offset decides first: at 0.1 an offset of -20 gives controllable but -19.5 still gives
    // discrete, and -25 gives controllable even with a sample time of -1. Without such an offset,
    // a sample time of -1 or -3 means inherited and 0 means fixed in minor step.
    for (const Times& t : {Times{0.1, -20, kStsControllable}, Times{0.1, -19.5, kStsDiscrete},
                           Times{0, 0, kStsFixedInMinorStep}, Times{-1, 0, kStsInherited},
                           Times{-3, 0, kStsInherited}, Times{-1, -25, kStsControllable}}) {
        EXPECT_EQ(sampleTimeKindFromTimes(t.sampleTime, t.offsetTime), t.kind)
            << t.sampleTime << " " << t.offsetTime;
    }
}

class SampleTimeSpecificationReading : public SampleTimeTest {};

TEST_F(SampleTimeSpecificationReading, DecodesEveryKind) {
    struct Case {
        const char* what;
        // A callable rather than ready Pairs: the vector's initializer list copies its elements,
        // and a function can be copied without sharing or duplicating the arrays it will create.
        // Each case builds its arrays when it runs.
        std::function<Pairs()> pairs;
        SysObjStsType kind;
        double sampleTime;
        double offsetTime;
        qxClassID valueClass;
    };
    // Preloaded into both time outputs. The controllable cases expect it back as the offset, which
    // shows that the reader leaves offsetTime untouched for that kind.
    constexpr double kUnwritten = 99;
    // The expected kind is the decoded one, which can differ from the text: "Discrete Periodic"
    // reads as kStsDiscrete and "Discrete Variable" as kStsControllable.
    const std::vector<Case> cases = {
        {"fixed", [] { return std::move(Pairs().text("Type").text("Fixed In Minor Step")); },
         kStsFixedInMinorStep, 0, 1, qxDOUBLE_CLASS},
        {"discrete",
         [] {
             // text() and value() return an lvalue reference to the temporary, so std::move is
             // what hands its arrays to the returned Pairs before the temporary dies.
             return std::move(Pairs()
                                  .text("Type")
                                  .text("Discrete")
                                  .text("SampleTime")
                                  .value(qxCreateDoubleScalar(0.5))
                                  .text("OffsetTime")
                                  .value(qxCreateDoubleScalar(0.25)));
         },
         kStsDiscrete, 0.5, 0.25, qxDOUBLE_CLASS},
        {"periodic, single offset",
         [] {
             // The two times differ in class here: a double 2 with a single 0.5 must report
             // qxSINGLE_CLASS, so one single time is enough.
             return std::move(Pairs()
                                  .text("Type")
                                  .text("Discrete Periodic")
                                  .text("SampleTime")
                                  .value(qxCreateDoubleScalar(2))
                                  .text("OffsetTime")
                                  .value(singleScalar(0.5)));
         },
         kStsDiscrete, 2, 0.5, qxSINGLE_CLASS},
        {"controllable",
         [] {
             // TickTime comes back through the sampleTime output. 0.125 is exact in single
             // precision, so the comparison with the double needs no tolerance.
             return std::move(Pairs()
                                  .text("Type")
                                  .text("Controllable")
                                  .text("TickTime")
                                  .value(singleScalar(0.125)));
         },
         kStsControllable, 0.125, kUnwritten, qxSINGLE_CLASS},
        {"variable", [] { return std::move(Pairs().text("Type").text("Discrete Variable")); },
         kStsControllable, 1, kUnwritten, qxDOUBLE_CLASS},
        {"inherited", [] { return Pairs(); }, kStsInherited, -1, -1, qxDOUBLE_CLASS},
    };
    for (const Case& c : cases) {
        const matrix::unique_array spec(makeSpec(c.pairs()));
        qcos::COSValue value(spec.get());
        // No case expects this kind, nor qxINT8_CLASS below, so an output the reader fails to
        // write shows up as a mismatch.
        SysObjStsType kind = kStsDiscreteVariable;
        double sampleTime = kUnwritten;
        double offsetTime = kUnwritten;
        qxClassID valueClass = qxINT8_CLASS;
        getSampleAndOffsetTimeFromSTS(value, kind, sampleTime, offsetTime, valueClass);
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(sampleTime, c.sampleTime) << c.what;
        EXPECT_EQ(offsetTime, c.offsetTime) << c.what;
        EXPECT_EQ(valueClass, c.valueClass) << c.what;
    }

    // A plain number must raise an error, not decode as inherited the way a specification built
    // without pairs does.
    const matrix::unique_array notAnObject(qxCreateDoubleScalar(1));
    qcos::COSValue value(notAnObject.get());
    SysObjStsType kind{};
    double sampleTime = 0;
    double offsetTime = 0;
    qxClassID valueClass{};
    EXPECT_EQ(raisedWithoutLeak([&] {
                  getSampleAndOffsetTimeFromSTS(value, kind, sampleTime, offsetTime, valueClass);
              }).id(),
              "quarnhost:qx:invalidIndex");
}

TEST_F(SampleTimeSpecificationReading, ExclusionsAreAppended) {
    // Takes ownership of spec and destroys it after reading, so callers pass a fresh object each
    // time. The list starts with one entry to tell appending from replacing.
    const auto exclusionsOf = [](qxArray* spec) {
        std::vector<sysobj::SysObj::StsDisallowST> found = {sysobj::SysObj::kDisallowControllable};
        qcos::COSValue value(spec);
        getExclusionsFromSTS(value, found);
        qxDestroyArray(spec);
        // Had the reader cleared the list, one name found would give 1 - 1 = 0 instead of 1, and
        // none found would wrap the unsigned size to a huge number.
        return found.size() - 1; // the one entry there before stays
    };
    matrix::unique_array three(qxCreateCellMatrix(1, 3));
    qxSetCell(three.get(), 0, qxCreateString("Controllable"));
    qxSetCell(three.get(), 1, qxCreateString("Discrete Variable"));
    qxSetCell(three.get(), 2, qxCreateString("Other"));
    // Pairs owns what it is given, so it gets a duplicate while three keeps its own cell. "Other"
    // is skipped without an error, leaving two of the three names.
    EXPECT_EQ(exclusionsOf(makeSpec(Pairs().text("Disallow").value(qxDuplicateArray(three.get())))),
              2u);
    EXPECT_EQ(exclusionsOf(makeSpec(Pairs().text("Disallow").text("Discrete Variable"))), 1u);
    EXPECT_EQ(exclusionsOf(makeSpec(Pairs().text("Disallow").text("controllable"))), 0u);
    EXPECT_EQ(exclusionsOf(makeSpec(Pairs())), 0u) << "'<missing>'";
    EXPECT_EQ(exclusionsOf(makeSpec(Pairs().text("Disallow").value(qxCreateCellMatrix(0, 0)))), 0u);

    // Any object with a Disallow property is read; a string array names nothing.
    ClassDef("t.sampletime.OtherSpec")
        .inherits("handle")
        .property(
            host::authoring::Prop("Disallow").defaultValue(qxCreateStringScalar(u"Controllable")))
        .define();
    EXPECT_EQ(exclusionsOf(host::construct("t.sampletime.OtherSpec")), 0u);
}

TEST_F(SampleTimeSpecificationReading, BuilderStatesEachKindAndRoundTrips) {
    using Exclusions = std::vector<sysobj::SysObj::StsDisallowST>;
    const auto zero = sysobj::SysObj::kDisallowControllable;
    struct Case {
        SysObjStsType kind;
        Exclusions exclusions;
        const char* type;
        const char* disallow; // null: not checked
    };
    // Disallow is written for a list of exactly one entry: two equal entries are not merged and
    // give "<missing>", as an empty list does.
    for (const Case& c : {Case{kStsInherited, {zero}, "Inherited", "Controllable"},
                          Case{kStsInherited, {zero, zero}, "Inherited", "<missing>"},
                          Case{kStsInherited, {}, "Inherited", "<missing>"},
                          Case{kStsFixedInMinorStep, {}, "Fixed In Minor Step", nullptr},
                          Case{kStsDiscretePeriodic, {}, "Discrete", nullptr},
                          Case{kStsDiscreteVariable, {}, "Controllable", nullptr}}) {
        const matrix::unique_array spec(
            buildSampleTimeSpecification(c.kind, qxDOUBLE_CLASS, 0.5, 0.25, c.exclusions));
        // Fatal on purpose, because the reads below go through this pointer.
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(textOf(spec.get(), "Type"), c.type) << c.kind;
        // Comparing a std::string with a null C string is undefined, so the null cases must not
        // reach the check.
        if (c.disallow != nullptr) {
            EXPECT_EQ(textOf(spec.get(), "Disallow"), c.disallow) << c.exclusions.size();
        }
    }
    EXPECT_EQ(buildSampleTimeSpecification(static_cast<SysObjStsType>(5), qxDOUBLE_CLASS, 1, 0, {}),
              nullptr);

    // Built, read back, and built again from what was read: the same kind and times.
    for (qxClassID valueClass : {qxDOUBLE_CLASS, qxSINGLE_CLASS}) {
        // Only kinds that keep their identity belong here; a periodic or variable kind would come
        // back as discrete or controllable and fail the readKind check.
        for (SysObjStsType kind : {kStsDiscrete, kStsControllable, kStsFixedInMinorStep}) {
            const matrix::unique_array first(
                buildSampleTimeSpecification(kind, valueClass, 0.5, 0.25, {}));
            qcos::COSValue value(first.get());
            SysObjStsType readKind{};
            double sampleTime = 0;
            // Starts at the expected value because the reader does not write the offset for a
            // controllable kind; starting at 0 would fail the offset check below.
            double offsetTime = 0.25;
            qxClassID readClass{};
            getSampleAndOffsetTimeFromSTS(value, readKind, sampleTime, offsetTime, readClass);
            EXPECT_EQ(readKind, kind);
            // Fixed in minor step reads back as 0 and 1 in double, whatever times and class it was
            // built with.
            if (kind != kStsFixedInMinorStep) {
                EXPECT_EQ(sampleTime, 0.5);
                EXPECT_EQ(offsetTime, 0.25);
                EXPECT_EQ(readClass, valueClass);
            }
            const matrix::unique_array second(
                buildSampleTimeSpecification(readKind, readClass, sampleTime, offsetTime, {}));
            EXPECT_EQ(textOf(second.get(), "Type"), textOf(first.get(), "Type"));
            // Times that the kind does not use are compared too, so both builds must leave them at
            // the same value and class.
            for (const char* time : {"SampleTime", "OffsetTime", "TickTime"}) {
                EXPECT_EQ(numberOf(second.get(), time), numberOf(first.get(), time)) << time;
                EXPECT_EQ(classOf(second.get(), time), classOf(first.get(), time)) << time;
            }
        }
    }
}

} // namespace
} // namespace soqcos::sampletime_test
