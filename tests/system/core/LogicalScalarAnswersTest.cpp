// Author answers to the per-index logical queries declared "logical scalar": the scalar itself
// is the answer, handed back as a logical scalar array that the caller owns.
#include <string>

#include <gtest/gtest.h>

#include "ImplCallsTestSupport.hpp"
#include "core/ImplCalls.hpp"

namespace {

using namespace implcalls_test::names;

TEST(LogicalScalarAnswers, DeclaredScalarAnswerIsReadAsTheScalar) {
    ClassDef("t.logicalscalar.Answers")
        .inherits("quarn.System")
        .method(implMethod("isInputDataTypeMutableImpl")
                    .in("obj")
                    .in("i")
                    .out("flag", "logical scalar")
                    .body([](Call& c) {
                        // Input 1 may change its data type, input 2 may not.
                        c.setOut(0, qxCreateLogicalScalar(qxGetScalar(c.in(1)) == 1.0));
                    }))
        .define();
    TestObject o("t.logicalscalar.Answers");
    for (double index : {1.0, 2.0}) {
        SCOPED_TRACE(index);
        const matrix::unique_array indexArray(qxCreateDoubleScalar(index));
        const qcos::COSValue in[] = {o.obj(), indexArray.get()};
        // Room for a second output that stays empty: only the first one is the answer.
        qcos::COSValue out[2];
        int nOut = 1;
        soqcos::impl::callIsInputDataTypeMutableImpl(o.impl(), nOut, out, 2, in);
        const matrix::unique_array answer(out[0].array());
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(nOut, 1);
        EXPECT_TRUE(qxIsLogical(answer.get()));
        EXPECT_EQ(qxIsLogicalScalarTrue(answer.get()), index == 1.0);
        EXPECT_EQ(out[1].array(), nullptr);
    }
}

} // namespace
