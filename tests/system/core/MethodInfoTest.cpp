// Tests of the method-info bases, the ready-made signatures and the index and logical helpers.
#include "core/MethodInfo.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>

#include "MessageAssertions.hpp"

namespace soqcos {
namespace {

using testing_support::raisedMessage;
using testing_support::str;

// The size of T must equal the element size of the class, since the bytes are copied as they are:
// a larger T would write past the element and a smaller one leave part of it unset. The caller
// owns the array.
template <class T> qxArray* numericScalar(qxClassID cls, T value) {
    qxArray* a = qxCreateNumericMatrix(1, 1, cls);
    std::memcpy(qxGetData(a), &value, sizeof value);
    return a;
}

// The array is a plain pointer that the loop hands to an owner when it reaches the case.
struct IndexCase {
    const char* what;
    qxArray* array;
    int expected;
};

TEST(MethodInfo, GetIndexFromCOSValueConvertsEveryNumericClass) {
    // The result is the value less one, turning a one-based index into a zero-based one. Fractions
    // are cut toward zero: -2.9 becomes -2 and gives -3, where rounding down would give -4.
    // Integer classes are reduced to 32 bits without a range check: 2^32+5 keeps 5 and gives 4,
    // and the int32 minimum wraps to the maximum. Zero gives -1 with no error, so callers check
    // the lower bound themselves.
    const IndexCase cases[] = {
        {"double 1", qxCreateDoubleScalar(1), 0},
        {"double 2.9", qxCreateDoubleScalar(2.9), 1},
        {"double -2.9", qxCreateDoubleScalar(-2.9), -3},
        {"double 2147483647", qxCreateDoubleScalar(2147483647.0), 2147483646},
        {"single 3.5", numericScalar<float>(qxSINGLE_CLASS, 3.5f), 2},
        {"int8 -1", numericScalar<std::int8_t>(qxINT8_CLASS, -1), -2},
        {"uint8 255", numericScalar<std::uint8_t>(qxUINT8_CLASS, 255), 254},
        {"int16 -300", numericScalar<std::int16_t>(qxINT16_CLASS, -300), -301},
        {"uint16 65535", numericScalar<std::uint16_t>(qxUINT16_CLASS, 65535), 65534},
        {"int32 7", numericScalar<std::int32_t>(qxINT32_CLASS, 7), 6},
        {"int32 min wraps", numericScalar<std::int32_t>(qxINT32_CLASS, INT32_MIN), INT32_MAX},
        {"uint32 1", numericScalar<std::uint32_t>(qxUINT32_CLASS, 1), 0},
        {"uint32 0", numericScalar<std::uint32_t>(qxUINT32_CLASS, 0), -1},
        {"int64 2^32+5 (low 32 bits)",
         numericScalar<std::int64_t>(qxINT64_CLASS, (std::int64_t{1} << 32) + 5), 4},
        {"uint64 3", numericScalar<std::uint64_t>(qxUINT64_CLASS, 3), 2},
    };
    for (const IndexCase& c : cases) {
        // Taking ownership inside the loop destroys each array at the end of its own pass.
        const matrix::unique_array owned(c.array);
        EXPECT_EQ(getIndexFromCOSValue(qcos::COSValue(c.array)), c.expected) << c.what;
    }
}

TEST(MethodInfo, GetIndexFromCOSValueRefusesNonIndices) {
    struct Case {
        const char* what;
        qxArray* array;
    };
    // The refusals fall into groups: not exactly one element, not a numeric class, no array, not
    // finite, or outside the 32-bit range. The upper limit is exact for doubles, as 2147483647 is
    // accepted in the test above and 2147483648 is refused here.
    const Case cases[] = {
        {"1x2 double", qxCreateDoubleMatrix(1, 2)},
        {"0x0 double", qxCreateEmptyOfClass(qxDOUBLE_CLASS)},
        {"logical", qxCreateLogicalScalar(true)},
        {"char", qxCreateString("1")},
        {"null", nullptr},
        {"NaN", qxCreateDoubleScalar(std::numeric_limits<double>::quiet_NaN())},
        {"Inf", qxCreateDoubleScalar(std::numeric_limits<double>::infinity())},
        {"-Inf", qxCreateDoubleScalar(-std::numeric_limits<double>::infinity())},
        {"2147483648", qxCreateDoubleScalar(2147483648.0)},
        {"-2147483649", qxCreateDoubleScalar(-2147483649.0)},
        {"single 1e10", numericScalar<float>(qxSINGLE_CLASS, 1e10f)},
    };
    for (const Case& c : cases) {
        const matrix::unique_array owned(c.array);
        // The call is wrapped in a lambda so that the helper can run it and hand back the message
        // that it raised.
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { getIndexFromCOSValue(qcos::COSValue(c.array)); });
        EXPECT_EQ(msg.id(), "QUARN:system:invalidIdxInput") << c.what;
        EXPECT_TRUE(msg.arguments.empty()) << c.what;
    }
}

TEST(MethodInfo, ConvertToLogicalScalar) {
    struct Case {
        const char* what;
        qxArray* array;
        bool expected;
    };
    qxArray* twoElements = qxCreateDoubleMatrix(1, 2);
    // Only the first element is non-zero, so true shows that the first element decides; a test
    // that all elements are non-zero would give false.
    qxGetPr(twoElements)[0] = 3;
    const Case cases[] = {
        {"double 0", qxCreateDoubleScalar(0), false},
        {"double 5", qxCreateDoubleScalar(5), true},
        {"logical true", qxCreateLogicalScalar(true), true},
        {"logical false", qxCreateLogicalScalar(false), false},
        {"[3 0]: the first element", twoElements, true},
    };
    for (const Case& c : cases) {
        const matrix::unique_array owned(c.array);
        // Counted after the case's own array exists, so a difference afterwards can only come from
        // the temporary array of the conversion.
        const std::int64_t before = qxLiveArrayCount();
        EXPECT_EQ(convertToLogicalScalar(c.array, "answerImpl"), c.expected) << c.what;
        EXPECT_EQ(qxLiveArrayCount(), before) << c.what << ": the converted copy is destroyed";
    }
}

// The exported form takes the value alone, as code built against the interface calls it.
TEST(MethodInfo, ExportedConvertToLogicalScalarTakesTheValueAlone) {
    // The type of this pointer selects the overload with one argument. If that exact signature
    // changed, the test would no longer compile.
    bool (*const exported)(qxArray*) = &convertToLogicalScalar;
    struct Case {
        const char* what;
        qxArray* array;
        bool expected;
    };
    const Case cases[] = {
        {"double 0", qxCreateDoubleScalar(0), false},
        {"double 5", qxCreateDoubleScalar(5), true},
        {"logical true", qxCreateLogicalScalar(true), true},
        {"int8 -1", numericScalar<std::int8_t>(qxINT8_CLASS, -1), true},
    };
    for (const Case& c : cases) {
        const matrix::unique_array owned(c.array);
        const std::int64_t before = qxLiveArrayCount();
        EXPECT_EQ(exported(c.array), c.expected) << c.what;
        EXPECT_EQ(qxLiveArrayCount(), before) << c.what << ": the converted copy is destroyed";
    }
    // No element to read: the caller broke the contract, which no build leaves unchecked.
    const matrix::unique_array empty(qxCreateEmptyOfClass(qxDOUBLE_CLASS));
    // Without the name of a source there is nothing to put into a message, so empty and null raise
    // InternalError here, while the form with two arguments raises invalidLogicalReturn.
    EXPECT_THROW(exported(empty.get()), foundation::core::except::InternalError);
    EXPECT_THROW(exported(nullptr), foundation::core::except::InternalError);
    // NaN has an element to read but no logical value, so it passes the emptiness check and fails
    // in the conversion itself.
    const matrix::unique_array nan(qxCreateDoubleScalar(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_THROW(exported(nan.get()), foundation::core::except::IException)
        << "conversion errors of the array library pass on";
}

TEST(MethodInfo, ConvertToLogicalScalarOfAnEmptyValueRaisesNamingItsSource) {
    const matrix::unique_array empty(qxCreateEmptyOfClass(qxDOUBLE_CLASS));
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { convertToLogicalScalar(empty.get(), "canAccelerateImpl"); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidLogicalReturn");
    // The second parameter of the conversion comes back as the single message argument, which
    // tells the user which method returned the unusable value.
    EXPECT_EQ(msg.arguments, std::vector<resource_core::MessageArgument>{str("canAccelerateImpl")});
    // Null is handled like an empty array and leads to the same message.
    const resource_core::BaseMsgID fromNull =
        raisedMessage([] { convertToLogicalScalar(nullptr, "isInputDirectFeedthroughImpl"); });
    EXPECT_EQ(fromNull.id(), "QUARN:system:invalidLogicalReturn");
    EXPECT_EQ(fromNull.arguments,
              std::vector<resource_core::MessageArgument>{str("isInputDirectFeedthroughImpl")});
}

TEST(MethodInfo, ConvertToLogicalScalarPassesConversionErrorsOn) {
    const matrix::unique_array nan(qxCreateDoubleScalar(std::numeric_limits<double>::quiet_NaN()));
    // Taken after the array is made, so the comparison at the end shows that the path through the
    // exception leaves no array behind either.
    const std::int64_t before = qxLiveArrayCount();
    EXPECT_THROW(convertToLogicalScalar(nan.get(), "answerImpl"),
                 foundation::core::except::IException);
    EXPECT_EQ(qxLiveArrayCount(), before);
}

TEST(MethodInfo, VarArgSignatures) {
    // The create functions return a plain pointer that the caller owns, so each result goes
    // straight into a unique_ptr.
    const std::unique_ptr<qcos::COSMethodSignature> in(createVarArgInSignature());
    // Fatal, because the following lines index the inputs. The variable list counts as one input,
    // so object and inputs make 2.
    ASSERT_EQ(in->getNumInputs(), 2);
    EXPECT_EQ(in->inputs()[0].type, "quarn.system.SystemImpl scalar");
    EXPECT_EQ(in->inputs()[0].name, "object");
    EXPECT_EQ(in->inputs()[1].type, "any");
    EXPECT_EQ(in->inputs()[1].name, "inputs");
    EXPECT_TRUE(in->endsInVarargin());
    EXPECT_EQ(in->getNumOutputs(), 0);
    EXPECT_FALSE(in->endsInVarargout());

    const std::unique_ptr<qcos::COSMethodSignature> inOut(createVarArgInOutSignature());
    ASSERT_EQ(inOut->getNumInputs(), 2);
    EXPECT_EQ(inOut->inputs()[0].type, "quarn.system.SystemImpl scalar");
    // The one difference in the inputs from the signature above, where the object is named. Code
    // that finds the object by its name cannot use both.
    EXPECT_EQ(inOut->inputs()[0].name, "") << "the object is unnamed here";
    EXPECT_EQ(inOut->inputs()[1].name, "inputs");
    EXPECT_TRUE(inOut->endsInVarargin());
    ASSERT_EQ(inOut->getNumOutputs(), 1);
    EXPECT_EQ(inOut->outputs()[0].type, "any");
    EXPECT_EQ(inOut->outputs()[0].name, "outputs");
    EXPECT_TRUE(inOut->endsInVarargout());

    const std::unique_ptr<qcos::COSMethodSignature> out(createVarArgOutSignature());
    // This signature does not list the object at all, so the first input of the other two has no
    // counterpart here.
    EXPECT_EQ(out->getNumInputs(), 0);
    ASSERT_EQ(out->getNumOutputs(), 1);
    EXPECT_EQ(out->outputs()[0].name, "outputs");
    EXPECT_TRUE(out->endsInVarargout());
}

// The smallest concrete method info: a name, no description and a ready-made signature. What the
// test below reads is otherwise answered by the base class.
class ReleaseMI final : public CommonMIBase {
public:
    // The null description makes the base build a text of its own from the name.
    ReleaseMI() : CommonMIBase("release", nullptr) { setSignature(createVarArgInSignature()); }
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue*, int,
                const qcos::COSValue*) const override {
        // The count is both input and output, so setting it to 0 tells the caller that no output
        // was produced.
        nOutArgs = 0;
    }
};

TEST(MethodInfo, BaseAnswers) {
    const std::unique_ptr<ReleaseMI> mi(new ReleaseMI());
    EXPECT_STREQ(mi->getName(), "release");
    // No description was given, so the text is the name followed by the word method.
    EXPECT_STREQ(mi->getDescription(), "release method");
    ASSERT_NE(mi->getSignature(), nullptr);
    EXPECT_TRUE(mi->getSignature()->endsInVarargin());
    EXPECT_TRUE(mi->isExternallyCallable());
    EXPECT_EQ(mi->getMemberAccess(), qcos::kAccessPublic);
    // The object was never added to a class, so there is no defining class to report.
    EXPECT_EQ(mi->definingClass(), nullptr);
}

TEST(MethodInfoHost, IsDtEnumAsksTheElementsClass) {
    using namespace host::authoring;
    ClassDef("t.methodinfo.Color").enumMember("Red", 1).enumMember("Green", 2).define();
    const matrix::unique_array red(omGetEnumerationMember("t.methodinfo.Color", "Red"));
    EXPECT_TRUE(isDtEnum(red.get()));

    const matrix::unique_array number(qxCreateDoubleScalar(1));
    EXPECT_FALSE(isDtEnum(number.get()));
    // Null is answered with false and no exception, so callers need no check of their own.
    EXPECT_FALSE(isDtEnum(nullptr));

    // There is no element to look at, so the answer has to come from the class of the array.
    const matrix::unique_array empty(omCreateQCOSEmpty("t.methodinfo.Color"));
    EXPECT_TRUE(isDtEnum(empty.get())) << "an empty enumeration array answers by its class";
}

TEST(MethodInfoHost, FindMemberInfosByExactName) {
    using namespace host::authoring;
    ClassDef("t.methodinfo.Members")
        .inherits("handle")
        .property(Prop("Gain"))
        .property(Prop("GainSet"))
        .method(Method("run").in("obj").body([](Call&) {}))
        .define();
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface("t.methodinfo.Members");
    ASSERT_NE(cls, nullptr);

    const qcos::COSInterfacePtr run = findMethodInfoByName(cls, "run");
    ASSERT_TRUE(run);
    EXPECT_STREQ(qcos::cosiToMethod(run.get())->getName(), "run");
    // One name is a beginning of run and the other starts with run. Both must miss, so the
    // comparison covers the full length in both directions.
    EXPECT_FALSE(findMethodInfoByName(cls, "ru")) << "names match exactly";
    EXPECT_FALSE(findMethodInfoByName(cls, "runner"));

    // GainSet starts with Gain, so the check of the returned name shows that the search did not
    // stop at a partial match.
    const qcos::COSInterfacePtr gain = findPropertyInfoByName(cls, "Gain");
    ASSERT_TRUE(gain);
    EXPECT_STREQ(qcos::cosiToProp(gain.get())->getName(), "Gain");
    // The same search through the overload that takes a name ID; the other calls pass plain text.
    const qcos::COSInterfacePtr gainSet = findPropertyInfoByName(cls, qcos::COSNameID("GainSet"));
    ASSERT_TRUE(gainSet);
    EXPECT_STREQ(qcos::cosiToProp(gainSet.get())->getName(), "GainSet");
    EXPECT_FALSE(findPropertyInfoByName(cls, "gain")) << "case-sensitive";
}

} // namespace
} // namespace soqcos
