// "quarn.system.SampleTimeSpecification": its defaults, construction from name-value pairs,
// the class kept for single times, and the values it refuses on construction and on a set.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

namespace {

using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;

// Runs the class through the host's construct call and through setPropertyArray, then reads the
// outcome back with shared property reads. Arguments collects and owns the name-value arrays,
// construct() lends them to the host as raw pointers, and raisedMessage captures the message of a
// refused call. The tests of refused constructions also compare the count of live arrays around
// the call, so a leak fails them as a wrong message does. The host must be initialized before a
// test body runs, which the fixture does once for the suite.
constexpr const char* kSpecClass = "quarn.system.SampleTimeSpecification";

class SampleTimeSpecification : public ::testing::Test {
protected:
    // gtest calls this once before the first test of the suite, so the tests share one host and
    // must not rely on a fresh one.
    static void SetUpTestSuite() { host::initialize(); }
};

// Owns the arrays a test passes to the constructor.
struct Arguments {
    // Order matters: the arrays reach the constructor in the order added, so a name has to be
    // followed directly by its value.
    std::vector<matrix::unique_array> owned;
    // Returns the object itself so that pairs can be written as one chain. The same call serves
    // for names and for text values.
    Arguments& text(const char* t) {
        owned.emplace_back(qxCreateString(t));
        return *this;
    }
    // Takes ownership of v: the caller must not destroy it afterwards. A test that still needs its
    // array passes a duplicate, as the Disallow cell below does.
    Arguments& value(qxArray* v) {
        owned.emplace_back(v);
        return *this;
    }
    // The arguments built so far, moved out of a chain of calls.
    Arguments taken() { return std::move(*this); }
    // The pointers are borrowed. They stay usable only while this object lives, so the result must
    // not outlast it.
    std::vector<qxArray*> raw() const {
        std::vector<qxArray*> r;
        for (const auto& a : owned) {
            r.push_back(a.get());
        }
        return r;
    }
};

// A temporary passed as args lives until the caller's full expression ends, which covers the host
// call. An empty Arguments gives a count of 0, the form without arguments. The new object is owned
// by the returned holder, so a result that a caller drops is destroyed at once.
matrix::unique_array construct(const Arguments& args) {
    std::vector<qxArray*> in = args.raw();
    return matrix::unique_array(
        host::construct(kSpecClass, static_cast<int>(in.size()), in.data()));
}

// Reads element 0, as the tests build scalar objects. The array that comes back is owned here and
// freed with the holder.
matrix::unique_array property(const qxArray* spec, const char* name) {
    return matrix::unique_array(qxGetPropertyShared(spec, 0, name));
}

// The holder from property() lives until the conversion has finished, and the returned string is a
// copy that does not depend on it.
std::string textProperty(const qxArray* spec, const char* name) {
    return qxArrayToUTF8(property(spec, name).get());
}

// Hands an unowned array to the caller, usually straight into Arguments::value. The values used,
// 0.25 and 0.5, have exact float forms, so they can be compared with double literals without a
// tolerance.
qxArray* singleScalar(float v) {
    qxArray* a = qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS);
    *static_cast<float*>(qxGetData(a)) = v;
    return a;
}

TEST_F(SampleTimeSpecification, DefaultsStateAnInheritedSampleTime) {
    const matrix::unique_array spec = construct(Arguments());
    // Fatal, because the checks below dereference the object.
    ASSERT_NE(spec, nullptr);
    EXPECT_TRUE(qxIsA(spec.get(), kSpecClass));
    EXPECT_EQ(textProperty(spec.get(), "Type"), "Inherited");
    EXPECT_EQ(qxGetScalar(property(spec.get(), "SampleTime").get()), -1.0);
    EXPECT_EQ(qxGetScalar(property(spec.get(), "OffsetTime").get()), 0.0);
    EXPECT_EQ(qxGetScalar(property(spec.get(), "TickTime").get()), 1.0);
    // Disallow has no default text: the unset value converts to "<missing>", which differs from an
    // empty string.
    EXPECT_EQ(textProperty(spec.get(), "Disallow"), "<missing>");
}

TEST_F(SampleTimeSpecification, NameValuePairsSetTheirPropertiesAndKeepTheClassOfTimes) {
    // The argument arrays are gone once this statement ends, so the reads below see what the
    // object itself holds. 0.25 and 0.125 are powers of two, which makes the exact comparisons
    // valid.
    const matrix::unique_array spec = construct(Arguments()
                                                    .text("Type")
                                                    .text("Discrete")
                                                    .text("SampleTime")
                                                    .value(singleScalar(0.25f))
                                                    .text("OffsetTime")
                                                    .value(qxCreateDoubleScalar(0.125)));
    EXPECT_EQ(textProperty(spec.get(), "Type"), "Discrete");
    const matrix::unique_array sampleTime = property(spec.get(), "SampleTime");
    // The value alone would not reveal a conversion to double, since qxGetScalar returns a double
    // for either class. The class is therefore checked separately.
    EXPECT_EQ(qxGetClassID(sampleTime.get()), qxSINGLE_CLASS);
    EXPECT_EQ(qxGetScalar(sampleTime.get()), 0.25);
    const matrix::unique_array offsetTime = property(spec.get(), "OffsetTime");
    EXPECT_EQ(qxGetClassID(offsetTime.get()), qxDOUBLE_CLASS);
    EXPECT_EQ(qxGetScalar(offsetTime.get()), 0.125);

    // Every kind the class knows is accepted (with a sample time a "Discrete" one takes); a
    // string scalar is kept as a char row vector.
    for (const char* kind : {"Inherited", "Fixed In Minor Step", "Discrete", "Controllable",
                             "Discrete Periodic", "Discrete Variable"}) {
        // Both the name and the kind go in as string scalars here, while the pairs above used char
        // vectors. Widening char by char to UTF-16 is enough because the kinds are plain ASCII.
        // The sample time 0.1 with the default offset 0 fits "Discrete", and the default tick 1
        // fits "Controllable".
        const matrix::unique_array ofKind =
            construct(Arguments()
                          .value(qxCreateStringScalar(u"Type"))
                          .value(qxCreateStringScalar(
                              std::u16string(kind, kind + std::char_traits<char>::length(kind))))
                          .text("SampleTime")
                          .value(qxCreateDoubleScalar(0.1)));
        const matrix::unique_array type = property(ofKind.get(), "Type");
        EXPECT_TRUE(qxIsChar(type.get())) << kind;
        EXPECT_EQ(qxArrayToUTF8(type.get()), kind);
    }

    // The cell takes over the two strings set into it. A duplicate goes to the constructor, so the
    // original remains as the reference for the comparison.
    matrix::unique_array cell(qxCreateCellMatrix(1, 2));
    qxSetCell(cell.get(), 0, qxCreateString("Controllable"));
    qxSetCell(cell.get(), 1, qxCreateString("Discrete Variable"));
    const matrix::unique_array withCell =
        construct(Arguments().text("Disallow").value(qxDuplicateArray(cell.get())));
    EXPECT_TRUE(qxIsIdentical(property(withCell.get(), "Disallow").get(), cell.get()));
}

struct Refusal {
    // Label printed with a failed check, to tell the rows apart.
    const char* what;
    // A factory rather than ready arrays: each row's arrays are made when its turn comes and freed
    // before the next row.
    std::function<Arguments()> arguments;
    // Last part of the message id; the loop puts "quarnhost:cos:" in front.
    const char* key;
    // The complete list of message arguments, compared in order and in number.
    Args args;
};

TEST_F(SampleTimeSpecification, RefusesWhatIsNotASampleTimeBeforeAnythingIsKept) {
    // Returns a factory and creates no array yet. The value function is captured by copy because
    // the parameter refers to a temporary that is gone when the returned factory is called.
    const auto pair = [](const char* name, const std::function<qxArray*()>& value) {
        return [name, value] { return Arguments().text(name).value(value()).taken(); };
    };
    // Type, class and shape errors name just the property. For a broken pair the message carries
    // the number 1 in both rows, and its last argument tells whether the name or the value was at
    // fault. An unknown name is reported with the class name after it.
    const std::vector<Refusal> refusals = {
        {"unknown kind",
         pair("Type", [] { return qxCreateString("Periodic"); }),
         "invalidValueForType",
         {str("Type")}},
        {"kind in other case",
         pair("Type", [] { return qxCreateString("discrete"); }),
         "invalidValueForType",
         {str("Type")}},
        {"numeric kind",
         pair("Type", [] { return qxCreateDoubleScalar(1); }),
         "invalidValueForType",
         {str("Type")}},
        {"int32 time",
         pair("SampleTime", [] { return qxCreateNumericMatrix(1, 1, qxINT32_CLASS); }),
         "invalidValueForType",
         {str("SampleTime")}},
        {"complex time",
         pair("OffsetTime", [] { return qxCreateDoubleMatrix(1, 1, qxCOMPLEX); }),
         "invalidValueForType",
         {str("OffsetTime")}},
        {"two times",
         pair("TickTime", [] { return qxCreateDoubleMatrix(1, 2); }),
         "invalidValueForType",
         {str("TickTime")}},
        {"text time",
         pair("SampleTime", [] { return qxCreateString("0.1"); }),
         "invalidValueForType",
         {str("SampleTime")}},
        {"numeric exclusion",
         pair("Disallow", [] { return qxCreateDoubleScalar(0); }),
         "invalidValueForType",
         {str("Disallow")}},
        {"cell with a number",
         pair("Disallow",
              [] {
                  // The first element is acceptable and the second is not, so a check that stopped
                  // at the first element would let this cell through.
                  qxArray* c = qxCreateCellMatrix(1, 2);
                  qxSetCell(c, 0, qxCreateString("Controllable"));
                  qxSetCell(c, 1, qxCreateDoubleScalar(1));
                  return c;
              }),
         "invalidValueForType",
         {str("Disallow")}},
        {"string exclusion",
         pair("Disallow", [] { return qxCreateStringScalar(u"Controllable"); }),
         "invalidValueForType",
         {str("Disallow")}},
        {"name without value",
         [] { return Arguments().text("Type").taken(); },
         "invalidArgumentType",
         {str("SampleTimeSpecification"), num(1), str("property value")}},
        {"name that is not text",
         [] { return Arguments().value(qxCreateDoubleScalar(1)).text("Discrete").taken(); },
         "invalidArgumentType",
         {str("SampleTimeSpecification"), num(1), str("property name")}},
        {"unknown name",
         pair("Kind", [] { return qxCreateString("Discrete"); }),
         "noSuchProperty",
         {str("Kind"), str(kSpecClass)}},
    };
    for (const Refusal& r : refusals) {
        // Built before the count is taken, and alive until the end of the iteration, so the
        // arguments weigh equally on both sides of the comparison.
        const Arguments args = r.arguments();
        const std::int64_t live = qxLiveArrayCount();
        // The result is dropped on purpose; should the call succeed, the temporary holder still
        // frees the object.
        const resource_core::BaseMsgID msg = raisedMessage([&] { construct(args); });
        EXPECT_EQ(msg.id(), std::string("quarnhost:cos:") + r.key) << r.what;
        EXPECT_EQ(msg.arguments, r.args) << r.what;
        // An equal count means that the failed construction released the partly built object and
        // whatever it had copied.
        EXPECT_EQ(qxLiveArrayCount(), live) << r.what;
    }
}

TEST_F(SampleTimeSpecification, ASetAfterConstructionIsCheckedAndARefusalKeepsTheValue) {
    const matrix::unique_array spec = construct(Arguments()
                                                    .text("Type")
                                                    .text("Controllable")
                                                    .text("TickTime")
                                                    .value(qxCreateDoubleScalar(3)));
    // Points into spec and owns nothing, so spec must stay alive while it is used.
    qcos::COSInterface* object = omGetLiveArrayElement(spec.get(), 0);
    const matrix::unique_array bad(qxCreateString("Sometimes"));
    EXPECT_EQ(raisedMessage([&] { object->setPropertyArray("Type", bad.get()); }).id(),
              "quarnhost:cos:invalidValueForType");
    // A logical true would read as the number 1, a fitting tick, yet its class is refused.
    const matrix::unique_array notATime(qxCreateLogicalScalar(true));
    EXPECT_EQ(raisedMessage([&] { object->setPropertyArray("TickTime", notATime.get()); }).id(),
              "quarnhost:cos:invalidValueForType");
    // Checked before the next set replaces Type: both refusals must have left the constructed
    // values "Controllable" and 3 in place.
    EXPECT_EQ(textProperty(spec.get(), "Type"), "Controllable");
    EXPECT_EQ(qxGetScalar(property(spec.get(), "TickTime").get()), 3.0);

    // A refused set must not block later ones, so a valid kind is set on the same object.
    const matrix::unique_array periodic(qxCreateString("Discrete Periodic"));
    object->setPropertyArray("Type", periodic.get());
    EXPECT_EQ(textProperty(spec.get(), "Type"), "Discrete Periodic");
}

// The times a kind asks for, checked once the constructor has set every pair.
struct KindRuleCase {
    const char* what;
    std::vector<std::pair<const char*, double>> times; // in the order given, after the Type
    const char* type;
    // When several times could be at fault, this is the one the message must name, as its sole
    // argument.
    const char* refused; // the property named; null: accepted
};

// NaN compares false with any number, so a check such as "value < 0" does not catch it. The tables
// therefore try it for each of the three times.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(SampleTimeSpecification, TimesMustFitTheKindWhateverTheOrderOfThePairs) {
    // "Discrete" needs a finite sample time above 0 and an offset from 0 up to, but not including,
    // the sample time: with 1, an offset of 0.5 passes while 1 and 1.5 are refused. Without a
    // sample time the default -1 applies, so SampleTime is named. "Controllable" needs a finite
    // tick above 0, which the default 1 meets. The other kinds tried here accept negative, zero or
    // too large times and refuse NaN.
    const KindRuleCase cases[] = {
        {"discrete", {{"SampleTime", 0.1}}, "Discrete", nullptr},
        {"discrete with an offset", {{"SampleTime", 1}, {"OffsetTime", 0.5}}, "Discrete", nullptr},
        {"discrete, no sample time given", {}, "Discrete", "SampleTime"},
        {"discrete, negative", {{"SampleTime", -0.5}}, "Discrete", "SampleTime"},
        {"discrete, zero", {{"SampleTime", 0}}, "Discrete", "SampleTime"},
        {"discrete, Inf", {{"SampleTime", kInf}}, "Discrete", "SampleTime"},
        {"discrete, NaN", {{"SampleTime", kNaN}}, "Discrete", "SampleTime"},
        {"offset at the sample time",
         {{"SampleTime", 1}, {"OffsetTime", 1}},
         "Discrete",
         "OffsetTime"},
        {"offset above", {{"SampleTime", 1}, {"OffsetTime", 1.5}}, "Discrete", "OffsetTime"},
        {"negative offset", {{"SampleTime", 1}, {"OffsetTime", -0.1}}, "Discrete", "OffsetTime"},
        {"offset -Inf", {{"SampleTime", 1}, {"OffsetTime", -kInf}}, "Discrete", "OffsetTime"},
        {"offset NaN", {{"SampleTime", 1}, {"OffsetTime", kNaN}}, "Discrete", "OffsetTime"},
        {"controllable", {{"TickTime", 3}}, "Controllable", nullptr},
        {"controllable, default tick", {}, "Controllable", nullptr},
        {"controllable, -1", {{"TickTime", -1}}, "Controllable", "TickTime"},
        {"controllable, zero", {{"TickTime", 0}}, "Controllable", "TickTime"},
        {"controllable, Inf", {{"TickTime", kInf}}, "Controllable", "TickTime"},
        {"controllable, NaN", {{"TickTime", kNaN}}, "Controllable", "TickTime"},
        {"inherited, odd times", {{"SampleTime", -3}, {"OffsetTime", 5}}, "Inherited", nullptr},
        {"inherited, NaN", {{"OffsetTime", kNaN}}, "Inherited", "OffsetTime"},
        {"periodic, negative",
         {{"SampleTime", -0.5}, {"OffsetTime", 2}},
         "Discrete Periodic",
         nullptr},
        {"variable, zero tick", {{"TickTime", 0}}, "Discrete Variable", nullptr},
        {"variable, NaN tick", {{"TickTime", kNaN}}, "Discrete Variable", "TickTime"},
        {"fixed in minor step, NaN", {{"SampleTime", kNaN}}, "Fixed In Minor Step", "SampleTime"},
    };
    for (const KindRuleCase& c : cases) {
        // The kind first and the kind last: the rules wait for the last pair.
        for (const bool typeFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (typeFirst ? ", type first" : ", type last"));
            Arguments args;
            // Either order passes through a state that does not fit. With the type first,
            // "Discrete" is set while SampleTime is still -1; a check after each pair would refuse
            // even the valid rows.
            if (typeFirst) {
                args.text("Type").text(c.type);
            }
            for (const auto& [name, value] : c.times) {
                args.text(name).value(qxCreateDoubleScalar(value));
            }
            if (!typeFirst) {
                args.text("Type").text(c.type);
            }
            // Accepted rows end here. Reading Type back shows that the constructor kept the kind
            // given, in both orders.
            if (c.refused == nullptr) {
                const matrix::unique_array spec = construct(args);
                EXPECT_EQ(textProperty(spec.get(), "Type"), c.type);
                continue;
            }
            // Taken after the arguments are built, so they do not count as a leak.
            const std::int64_t live = qxLiveArrayCount();
            const resource_core::BaseMsgID msg = raisedMessage([&] { construct(args); });
            EXPECT_EQ(msg.id(), "quarnhost:cos:invalidValueForType");
            // The outer parentheses keep the macro from splitting the braced list at its commas.
            EXPECT_EQ(msg.arguments, (Args{str(c.refused)}));
            EXPECT_EQ(qxLiveArrayCount(), live);
        }
    }
    // A single time is compared by its value.
    const matrix::unique_array single = construct(
        Arguments().text("Type").text("Discrete").text("SampleTime").value(singleScalar(0.5f)));
    // The rule reads 0.5 as a number greater than 0, and the check must not convert the stored
    // time to double.
    EXPECT_EQ(qxGetClassID(property(single.get(), "SampleTime").get()), qxSINGLE_CLASS);
}

// A later set, of a time or of the kind, is refused when it would leave the times unfit; the
// time that does not fit is named and every property keeps its value.
TEST_F(SampleTimeSpecification, ASetThatWouldBreakTheKindsRulesIsRefused) {
    // Local to this test; the rows share one object, unlike the constructor tables above.
    struct SetCase {
        const char* property;
        std::function<qxArray*()> value;
        const char* refused; // null: accepted
    };
    // Rows depend on their order, since an accepted set changes the object for those after it.
    // From sample time 1 and offset 0.75, a sample time of 0.5 is refused and names OffsetTime, as
    // 0.75 is not below 0.5. A tick of -1 is accepted because "Discrete" does not use it, and this
    // is why the change to "Controllable" then fails on TickTime. Once the offset is 0, the sample
    // time 0.5 refused at first is accepted.
    const SetCase sets[] = {
        {"SampleTime", [] { return qxCreateDoubleScalar(0.5); }, "OffsetTime"},
        {"SampleTime", [] { return qxCreateDoubleScalar(-1); }, "SampleTime"},
        {"SampleTime", [] { return qxCreateDoubleScalar(kNaN); }, "SampleTime"},
        {"OffsetTime", [] { return qxCreateDoubleScalar(2); }, "OffsetTime"},
        {"OffsetTime", [] { return qxCreateDoubleScalar(-0.25); }, "OffsetTime"},
        {"TickTime", [] { return qxCreateDoubleScalar(-1); }, nullptr},
        {"Type", [] { return qxCreateString("Controllable"); }, "TickTime"},
        {"OffsetTime", [] { return qxCreateDoubleScalar(0); }, nullptr},
        {"SampleTime", [] { return qxCreateDoubleScalar(0.5); }, nullptr},
    };
    const matrix::unique_array spec = construct(Arguments()
                                                    .text("Type")
                                                    .text("Discrete")
                                                    .text("SampleTime")
                                                    .value(qxCreateDoubleScalar(1))
                                                    .text("OffsetTime")
                                                    .value(qxCreateDoubleScalar(0.75)));
    qcos::COSInterface* object = omGetLiveArrayElement(spec.get(), 0);
    for (const SetCase& set : sets) {
        SCOPED_TRACE(std::string(set.property) + (set.refused ? " refused" : " accepted"));
        // Snapshots are taken anew for each row, because earlier accepted rows may have changed
        // the values.
        const double sampleTime = qxGetScalar(property(spec.get(), "SampleTime").get());
        const double offsetTime = qxGetScalar(property(spec.get(), "OffsetTime").get());
        const std::string type = textProperty(spec.get(), "Type");
        // The test keeps ownership through the set, so the array can be compared afterwards and is
        // freed here even when the set raises.
        const matrix::unique_array value(set.value());
        if (set.refused == nullptr) {
            object->setPropertyArray(set.property, value.get());
            // Compares the whole array, not just its number, so a change of class or shape would
            // show.
            EXPECT_TRUE(qxIsIdentical(property(spec.get(), set.property).get(), value.get()));
            continue;
        }
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { object->setPropertyArray(set.property, value.get()); });
        EXPECT_EQ(msg.id(), "quarnhost:cos:invalidValueForType");
        EXPECT_EQ(msg.arguments, (Args{str(set.refused)}));
        // The time named can differ from the property being set, so both times and the kind are
        // read again.
        EXPECT_EQ(qxGetScalar(property(spec.get(), "SampleTime").get()), sampleTime);
        EXPECT_EQ(qxGetScalar(property(spec.get(), "OffsetTime").get()), offsetTime);
        EXPECT_EQ(textProperty(spec.get(), "Type"), type);
    }

    // From a kind without rules, the kind is changed once its times fit.
    const matrix::unique_array inherited = construct(Arguments());
    qcos::COSInterface* plain = omGetLiveArrayElement(inherited.get(), 0);
    const matrix::unique_array discrete(qxCreateString("Discrete"));
    EXPECT_EQ(raisedMessage([&] { plain->setPropertyArray("Type", discrete.get()); }).arguments,
              (Args{str("SampleTime")}));
    EXPECT_EQ(textProperty(inherited.get(), "Type"), "Inherited");
    const matrix::unique_array tenth(qxCreateDoubleScalar(0.1));
    // The time has to come first: 0.1 is allowed under "Inherited", and with offset 0 it then
    // satisfies "Discrete". The reverse order is the refusal just checked.
    plain->setPropertyArray("SampleTime", tenth.get());
    plain->setPropertyArray("Type", discrete.get());
    EXPECT_EQ(textProperty(inherited.get(), "Type"), "Discrete");
}

} // namespace
