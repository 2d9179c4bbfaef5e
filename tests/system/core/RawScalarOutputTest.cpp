// Tests of how an output declared with a raw scalar type is recognised and turned into an array,
// the rule shared by the Impl callers and the port-count calls.
#include <cstdint>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>

#include "core/ImplCallSupport.hpp"
#include "core/MethodInfo.hpp"

namespace {

using soqcos::impl::detail::isRawScalarOutput;
using soqcos::impl::detail::rawScalarAsArray;

// A method info with the signature given, whose body does nothing.
class DeclaredOutputsMI final : public soqcos::CommonMIBase {
public:
    explicit DeclaredOutputsMI(std::unique_ptr<qcos::COSMethodSignature> signature)
        : CommonMIBase("answerImpl", nullptr) {
        setSignature(std::move(signature));
    }
    void invoke(const qcos::COSClient*, int&, qcos::COSValue*, int,
                const qcos::COSValue*) const override {}
};

std::unique_ptr<DeclaredOutputsMI> methodWithOutputs(const char* first, const char* second,
                                                     bool lastIsVarargout) {
    std::unique_ptr<qcos::COSMethodSignature> signature = soqcos::createObjectOnlySignature();
    signature->addOutput(first, "first");
    signature->addOutput(second, "second");
    if (lastIsVarargout) {
        signature->setLastOutputVarargout();
    }
    return std::make_unique<DeclaredOutputsMI>(std::move(signature));
}

TEST(RawScalarOutput, IsRecognisedByTheDeclaredTypeOfEachOutput) {
    struct Case {
        const char* what;
        bool lastIsVarargout;
        int index;
        bool expected;
    };
    // Outputs: "double scalar", then "logical scalar" or the variable list of them.
    const Case cases[] = {
        {"a double scalar output", false, 0, true},
        {"a logical scalar output", false, 1, true},
        {"past the declared outputs", false, 2, false},
        {"a negative index", false, -1, false},
        {"the variable list's entries take its type", true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto method = methodWithOutputs("double scalar", "logical scalar", c.lastIsVarargout);
        EXPECT_EQ(isRawScalarOutput(method.get(), c.index), c.expected);
    }
}

TEST(RawScalarOutput, ArrayTypesAMethodWithoutSignatureAndNoMethodAreNotRaw) {
    const auto arrays = methodWithOutputs("double", "any", true);
    EXPECT_FALSE(isRawScalarOutput(arrays.get(), 0));
    EXPECT_FALSE(isRawScalarOutput(arrays.get(), 3)) << "a variable list of arrays";

    const auto withoutSignature = std::make_unique<DeclaredOutputsMI>(nullptr);
    EXPECT_FALSE(isRawScalarOutput(withoutSignature.get(), 0));
    EXPECT_FALSE(isRawScalarOutput(nullptr, 0));
}

TEST(RawScalarOutput, BecomesANewArrayOfItsDeclaredType) {
    const auto method = methodWithOutputs("double scalar", "logical scalar", true);
    const std::int64_t before = qxLiveArrayCount();
    {
        const matrix::unique_array number(
            rawScalarAsArray(method.get(), 0, qcos::COSValue::fromDouble(2.5)));
        ASSERT_EQ(qxGetClassID(number.get()), qxDOUBLE_CLASS);
        EXPECT_EQ(qxGetScalar(number.get()), 2.5);

        const matrix::unique_array flag(
            rawScalarAsArray(method.get(), 4, qcos::COSValue::fromBool(true)));
        ASSERT_TRUE(qxIsLogicalScalar(flag.get()));
        EXPECT_TRUE(qxIsLogicalScalarTrue(flag.get()));
    }
    EXPECT_EQ(qxLiveArrayCount(), before);
}

} // namespace
