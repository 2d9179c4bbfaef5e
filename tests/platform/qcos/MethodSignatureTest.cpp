// What a method signature knows of its arguments from their declarations.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <qcos/COSMethod.hpp>

namespace {

struct RawScalarOutputCase {
    std::vector<const char*> outputTypes;
    bool varargout;
    bool expected;
};

TEST(MethodSignature, KnowsWhetherAnyOutputIsARawScalar) {
    const RawScalarOutputCase cases[] = {
        {{}, false, false},
        {{"any"}, false, false},
        {{"any", "PositiveInteger"}, false, false},
        {{"double scalar"}, false, true},
        {{"any", "logical scalar"}, false, true},
        {{"logical scalar", "any"}, false, true},
        {{"any", "double scalar"}, true, true},
    };
    for (const RawScalarOutputCase& c : cases) {
        std::unique_ptr<qcos::COSMethodSignature> sig(
            qcos::COSMethodSignature::createMethodSignature());
        // Inputs never count.
        sig->addInput("double scalar", "u");
        for (const char* type : c.outputTypes) {
            sig->addOutput(type, "y");
        }
        if (c.varargout) {
            sig->setLastOutputVarargout();
        }
        EXPECT_EQ(sig->hasRawScalarOutput(), c.expected)
            << c.outputTypes.size() << " outputs, varargout " << c.varargout;
    }
}

TEST(MethodSignature, OutputsAddedWithoutANameCountAsWell) {
    std::unique_ptr<qcos::COSMethodSignature> sig(
        qcos::COSMethodSignature::createMethodSignature());
    sig->addOutput("any");
    EXPECT_FALSE(sig->hasRawScalarOutput());
    sig->addOutput("double scalar");
    EXPECT_TRUE(sig->hasRawScalarOutput());
}

} // namespace
