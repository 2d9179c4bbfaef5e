// "quarn.system.SampleTimeSpecification": its defaults, construction from name-value pairs,
// the class kept for single times, and the values it refuses on construction and on a set.
#include <cstdint>
#include <functional>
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

constexpr const char* kSpecClass = "quarn.system.SampleTimeSpecification";

class SampleTimeSpecification : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host::initialize(); }
};

// Owns the arrays a test passes to the constructor.
struct Arguments {
    std::vector<matrix::unique_array> owned;
    Arguments& text(const char* t) {
        owned.emplace_back(qxCreateString(t));
        return *this;
    }
    Arguments& value(qxArray* v) {
        owned.emplace_back(v);
        return *this;
    }
    // The arguments built so far, moved out of a chain of calls.
    Arguments taken() { return std::move(*this); }
    std::vector<qxArray*> raw() const {
        std::vector<qxArray*> r;
        for (const auto& a : owned) {
            r.push_back(a.get());
        }
        return r;
    }
};

matrix::unique_array construct(const Arguments& args) {
    std::vector<qxArray*> in = args.raw();
    return matrix::unique_array(
        host::construct(kSpecClass, static_cast<int>(in.size()), in.data()));
}

matrix::unique_array property(const qxArray* spec, const char* name) {
    return matrix::unique_array(qxGetPropertyShared(spec, 0, name));
}

std::string textProperty(const qxArray* spec, const char* name) {
    return qxArrayToUTF8(property(spec, name).get());
}

qxArray* singleScalar(float v) {
    qxArray* a = qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS);
    *static_cast<float*>(qxGetData(a)) = v;
    return a;
}

TEST_F(SampleTimeSpecification, DefaultsStateAnInheritedSampleTime) {
    const matrix::unique_array spec = construct(Arguments());
    ASSERT_NE(spec, nullptr);
    EXPECT_TRUE(qxIsA(spec.get(), kSpecClass));
    EXPECT_EQ(textProperty(spec.get(), "Type"), "Inherited");
    EXPECT_EQ(qxGetScalar(property(spec.get(), "SampleTime").get()), -1.0);
    EXPECT_EQ(qxGetScalar(property(spec.get(), "OffsetTime").get()), 0.0);
    EXPECT_EQ(qxGetScalar(property(spec.get(), "TickTime").get()), 1.0);
    EXPECT_EQ(textProperty(spec.get(), "Disallow"), "<missing>");
}

TEST_F(SampleTimeSpecification, NameValuePairsSetTheirPropertiesAndKeepTheClassOfTimes) {
    const matrix::unique_array spec = construct(Arguments()
                                                    .text("Type")
                                                    .text("Discrete")
                                                    .text("SampleTime")
                                                    .value(singleScalar(0.25f))
                                                    .text("OffsetTime")
                                                    .value(qxCreateDoubleScalar(0.5)));
    EXPECT_EQ(textProperty(spec.get(), "Type"), "Discrete");
    const matrix::unique_array sampleTime = property(spec.get(), "SampleTime");
    EXPECT_EQ(qxGetClassID(sampleTime.get()), qxSINGLE_CLASS);
    EXPECT_EQ(qxGetScalar(sampleTime.get()), 0.25);
    const matrix::unique_array offsetTime = property(spec.get(), "OffsetTime");
    EXPECT_EQ(qxGetClassID(offsetTime.get()), qxDOUBLE_CLASS);
    EXPECT_EQ(qxGetScalar(offsetTime.get()), 0.5);

    // Every kind the class knows is accepted; a string scalar is kept as a char row vector.
    for (const char* kind : {"Inherited", "Fixed In Minor Step", "Discrete", "Controllable",
                             "Discrete Periodic", "Discrete Variable"}) {
        const matrix::unique_array ofKind =
            construct(Arguments()
                          .value(qxCreateStringScalar(u"Type"))
                          .value(qxCreateStringScalar(
                              std::u16string(kind, kind + std::char_traits<char>::length(kind)))));
        const matrix::unique_array type = property(ofKind.get(), "Type");
        EXPECT_TRUE(qxIsChar(type.get())) << kind;
        EXPECT_EQ(qxArrayToUTF8(type.get()), kind);
    }

    matrix::unique_array cell(qxCreateCellMatrix(1, 2));
    qxSetCell(cell.get(), 0, qxCreateString("Controllable"));
    qxSetCell(cell.get(), 1, qxCreateString("Discrete Variable"));
    const matrix::unique_array withCell =
        construct(Arguments().text("Disallow").value(qxDuplicateArray(cell.get())));
    EXPECT_TRUE(qxIsIdentical(property(withCell.get(), "Disallow").get(), cell.get()));
}

struct Refusal {
    const char* what;
    std::function<Arguments()> arguments;
    const char* key;
    Args args;
};

TEST_F(SampleTimeSpecification, RefusesWhatIsNotASampleTimeBeforeAnythingIsKept) {
    const auto pair = [](const char* name, const std::function<qxArray*()>& value) {
        return [name, value] { return Arguments().text(name).value(value()).taken(); };
    };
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
        const Arguments args = r.arguments();
        const std::int64_t live = qxLiveArrayCount();
        const resource_core::BaseMsgID msg = raisedMessage([&] { construct(args); });
        EXPECT_EQ(msg.id(), std::string("quarnhost:cos:") + r.key) << r.what;
        EXPECT_EQ(msg.arguments, r.args) << r.what;
        EXPECT_EQ(qxLiveArrayCount(), live) << r.what;
    }
}

TEST_F(SampleTimeSpecification, ASetAfterConstructionIsCheckedAndARefusalKeepsTheValue) {
    const matrix::unique_array spec = construct(Arguments()
                                                    .text("Type")
                                                    .text("Controllable")
                                                    .text("TickTime")
                                                    .value(qxCreateDoubleScalar(3)));
    qcos::COSInterface* object = omGetLiveArrayElement(spec.get(), 0);
    const matrix::unique_array bad(qxCreateString("Sometimes"));
    EXPECT_EQ(raisedMessage([&] { object->setPropertyArray("Type", bad.get()); }).id(),
              "quarnhost:cos:invalidValueForType");
    const matrix::unique_array notATime(qxCreateLogicalScalar(true));
    EXPECT_EQ(raisedMessage([&] { object->setPropertyArray("TickTime", notATime.get()); }).id(),
              "quarnhost:cos:invalidValueForType");
    EXPECT_EQ(textProperty(spec.get(), "Type"), "Controllable");
    EXPECT_EQ(qxGetScalar(property(spec.get(), "TickTime").get()), 3.0);

    const matrix::unique_array periodic(qxCreateString("Discrete Periodic"));
    object->setPropertyArray("Type", periodic.get());
    EXPECT_EQ(textProperty(spec.get(), "Type"), "Discrete Periodic");
}

} // namespace
