// The propagated port values as the author's Impl methods read them, with the block playing
// its part through the SysObj's setters, and the exported calls it makes.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PropagatesTestSupport.hpp"

namespace soqcos::propagates_test {
namespace {

// Reads the protected propagated methods of PropagatesCore on an object whose SysObj the test
// fills through its cache setters, then checks what comes back. propagated finds the method info,
// read invokes it directly, and isNotKnown recognises the 0-by-0 double given for a value that was
// not cached. Later tests go the other way: the propCall exports run scripted author methods,
// which may themselves read propagated values. Ports count from 1 in the methods but from 0 in the
// setters, so cacheInputDataType(1, "int8") is read back with index 2.
const qcos::COSMethodInfo* propagated(const char* name) {
    const qcos::COSClass* cls =
        qcos::COSClass::getClassInterface("quarn.system.mixin.PropagatesCore");
    for (qcos::COSInterface* member : cls->getOwnMethods()) {
        const qcos::COSMethodInfo* info = qcos::cosiToMethod(member);
        if (std::strcmp(info->getName(), name) == 0) {
            return info;
        }
    }
    // ADD_FAILURE only records the failure and the null still goes back to the caller, which
    // dereferences it, so the name must be one that the class itself declares.
    ADD_FAILURE() << name;
    return nullptr;
}

// The value the author reads with `method`(obj, index) (1-based), owned.
matrix::unique_array read(const Object& o, const char* method, double index) {
    // i owns the index array and the COSValue in the input list only refers to it, so i has to
    // outlive the invoke.
    const matrix::unique_array i(qxCreateDoubleScalar(index));
    const qcos::COSValue in[2] = {o.value(), qcos::COSValue(i.get())};
    qcos::COSValue out[1];
    // No output is asked for, yet the method still gives its first one and raises nOut from 0 to
    // 1.
    int nOut = 0;
    propagated(method)->invoke(qcos::COSGetPublicClient(), nOut, out, 2, in);
    EXPECT_EQ(nOut, 1);
    return matrix::unique_array(out[0].array());
}

// Class and both dimensions are checked, so an empty char array or a 1-by-0 double does not pass
// for an unknown value.
bool isNotKnown(const qxArray* a) {
    return a != nullptr && qxGetClassID(a) == qxDOUBLE_CLASS && qxGetM(a) == 0 && qxGetN(a) == 0;
}

class PropagatedValuesTest : public PropagatesTest {
protected:
    // The counts are set after the base SetUp, so nothing it does can overwrite them. With two
    // ports on each side, index 3 is the first one out of range.
    void SetUp() override {
        PropagatesTest::SetUp();
        numInputs() = 2;
        numOutputs() = 2;
    }
};

TEST_F(PropagatedValuesTest, NothingPropagatedYetReadsAsEmpty) {
    const Object o(kBlock);
    // With the counts cached, index 1 is within range, so an empty answer means that the port has
    // no value yet, not that the port does not exist.
    o.sysObj().cacheNumFixedInputs(2);
    o.sysObj().cacheNumOutputs(2);
    for (const char* method :
         {"propagatedInputSize", "propagatedOutputSize", "propagatedInputFixedSize",
          "propagatedOutputFixedSize", "propagatedInputDataType", "propagatedOutputDataType",
          "propagatedInputComplexity", "propagatedOutputComplexity"}) {
        SCOPED_TRACE(method);
        EXPECT_TRUE(isNotKnown(read(o, method, 1).get()));
    }
}

TEST_F(PropagatedValuesTest, ValuesTheBlockCachedAreReadBack) {
    const Object o(kBlock);
    sysobj::SysObj& block = o.sysObj();
    block.cacheNumFixedInputs(2);
    block.cacheNumOutputs(2);
    block.cacheOutputSize(0, {3, 4});
    // The block's name "boolean" comes back to the author as "logical", while "int8" and "uint16"
    // come back unchanged.
    block.cacheInputDataType(0, "boolean");
    block.cacheInputDataType(1, "int8");
    block.cacheOutputDataType(1, "uint16");
    // A type can also be given as an object along with its class name. The author then reads an
    // embedded.fi object instead of a type name.
    const matrix::unique_array fi(host::construct("embedded.fi"));
    block.cacheOutputDataType(0, "embedded.fi", fi.get());
    block.cacheInputComplexity(1, true);
    block.cacheOutputComplexity(0, false);

    EXPECT_EQ(valuesOf(read(o, "propagatedOutputSize", 1).get()), (std::vector<double>{3, 4}));
    // Only output 1 was given a size. Output 2 must stay unknown and not take over its neighbour's
    // [3 4].
    EXPECT_TRUE(isNotKnown(read(o, "propagatedOutputSize", 2).get()));
    EXPECT_EQ(qxArrayToUTF8(read(o, "propagatedInputDataType", 1).get()), "logical");
    EXPECT_EQ(qxArrayToUTF8(read(o, "propagatedInputDataType", 2).get()), "int8");
    EXPECT_EQ(qxArrayToUTF8(read(o, "propagatedOutputDataType", 2).get()), "uint16");
    const matrix::unique_array type = read(o, "propagatedOutputDataType", 1);
    EXPECT_TRUE(qxIsA(type.get(), "embedded.fi"));
    const matrix::unique_array complexity = read(o, "propagatedInputComplexity", 2);
    EXPECT_TRUE(qxIsLogicalScalarTrue(complexity.get()));
    const matrix::unique_array real = read(o, "propagatedOutputComplexity", 1);
    // The logical check comes first because qxIsLogicalScalarTrue is also false for the empty
    // double of an unknown value, which would otherwise pass as "real".
    ASSERT_TRUE(qxIsLogicalScalar(real.get()));
    EXPECT_FALSE(qxIsLogicalScalarTrue(real.get()));
}

TEST_F(PropagatedValuesTest, FixedSizeFollowsTheDimsMode) {
    const Object o(kBlock);
    sysobj::SysObj& block = o.sysObj();
    block.cacheNumFixedInputs(2);
    block.cacheNumOutputs(2);
    block.initDimsModeFlags(2, 2);
    // Once the flags are initialised, and before variable sizes are allowed, the input has to read
    // as fixed.
    const matrix::unique_array fixed = read(o, "propagatedInputFixedSize", 1);
    ASSERT_TRUE(qxIsLogicalScalar(fixed.get()));
    EXPECT_TRUE(qxIsLogicalScalarTrue(fixed.get()));
    block.setVarSizeAllowedStatus(true);
    block.setDimsModeFlags(2, 2);
    // The expected answers come from the block's own modes: port 0 here is index 1 below, and the
    // methods must answer true exactly when the mode is 0.
    const int inputMode = block.getInputDimsMode(0);
    const int outputMode = block.getOutputDimsMode(0);
    const matrix::unique_array input = read(o, "propagatedInputFixedSize", 1);
    const matrix::unique_array output = read(o, "propagatedOutputFixedSize", 1);
    EXPECT_EQ(qxIsLogicalScalarTrue(input.get()), inputMode == 0);
    EXPECT_EQ(qxIsLogicalScalarTrue(output.get()), outputMode == 0);
}

TEST_F(PropagatedValuesTest, IndexBeyondThePortsIsTheStateLibrarysError) {
    const Object o(kBlock);
    o.sysObj().cacheNumFixedInputs(2);
    o.sysObj().cacheNumOutputs(2);
    // Index 3 with two outputs must raise an error that carries the index asked for and the port
    // count, here 3 and 2.
    const resource_core::BaseMsgID output =
        raisedWithoutLeak([&] { read(o, "propagatedOutputSize", 3); });
    EXPECT_EQ(output.id(), "quarnhost:sysobj:invalidOutputIndex");
    EXPECT_EQ(output.arguments, (Args{num(3), num(2)}));
    const resource_core::BaseMsgID input =
        raisedWithoutLeak([&] { read(o, "propagatedInputDataType", 3); });
    EXPECT_EQ(input.id(), "quarnhost:sysobj:invalidInputIndex");
    // read always builds a numeric index, so the char index needs an invoke of its own. It is
    // refused with a different error from the one for a number beyond the ports.
    const resource_core::BaseMsgID index = raisedWithoutLeak([&] {
        const matrix::unique_array notAnIndex(qxCreateString("a"));
        const qcos::COSValue in[2] = {o.value(), qcos::COSValue(notAnIndex.get())};
        qcos::COSValue out[1];
        int nOut = 1;
        propagated("propagatedInputSize")->invoke(qcos::COSGetPublicClient(), nOut, out, 2, in);
    });
    EXPECT_EQ(index.id(), "QUARN:system:invalidIdxInput");
}

TEST_F(PropagatedValuesTest, UnknownPortCountIsAskedOfTheObjectFirst) {
    const Object o(kBlock);
    // No input count has been cached, so the range check of the index has to get the count from
    // the author's method first.
    ASSERT_EQ(o.sysObj().numFixedInputs, sysobj::SysObj::kNotFixed);
    // Drops whatever was counted while the object was built, so that the counts below come from
    // the reads alone.
    authorCalls().clear();
    EXPECT_TRUE(isNotKnown(read(o, "propagatedInputComplexity", 2).get()));
    EXPECT_EQ(authorCalls()["getNumInputsImpl"], 1);
    // A question about an input must not ask for the output count. That call comes only with the
    // first question about an output.
    EXPECT_EQ(authorCalls()["getNumOutputsImpl"], 0);
    EXPECT_TRUE(isNotKnown(read(o, "propagatedOutputComplexity", 2).get()));
    EXPECT_EQ(authorCalls()["getNumOutputsImpl"], 1);
}

// The block asks, the author answers from what the block propagated.
TEST_F(PropagatedValuesTest, BlockAsksSizesAndTypesTheAuthorDerivesFromItsInputs) {
    // Output 1 takes the propagated size of input 1, and output 2 is given as the plain number 1.
    script()["getOutputSizeImpl"] = [](Call& c) {
        matrix::unique_array index(qxCreateDoubleScalar(1));
        qxArray* in[2] = {c.in(0), index.get()};
        qxArray* out[1] = {nullptr};
        // propagatedInputSize is protected, so the call by name passes on the context of the class
        // that defines the running method.
        host::callMethod("propagatedInputSize", 1, out, 2, in, c.definitionContext());
        c.setOut(0, out[0]);
        c.setOut(1, qxCreateDoubleScalar(1));
    };
    // Output 1 takes its type from input 2, so a mix-up of the two ports would show.
    script()["getOutputDataTypeImpl"] = [](Call& c) {
        matrix::unique_array index(qxCreateDoubleScalar(2));
        qxArray* in[2] = {c.in(0), index.get()};
        qxArray* out[1] = {nullptr};
        host::callMethod("propagatedInputDataType", 1, out, 2, in, c.definitionContext());
        c.setOut(0, out[0]);
        c.setOut(1, qxCreateString("double"));
    };
    const Object o(kBlock);
    o.sysObj().cacheNumFixedInputs(2);
    o.sysObj().cacheInputDataType(1, "int8");
    const matrix::unique_array u(qxCreateDoubleMatrix(5, 2));
    // The list is laid out as for a step call, object first, so u is input 1 and its 5-by-2 size
    // is what the size script reads.
    const qcos::COSValue step[2] = {o.value(), qcos::COSValue(u.get())};
    o.sysObj().cacheInputSpecs(step, 2, 1);
    const Outputs sizes = ask(propCallGetOutputSize, o, 2);
    EXPECT_EQ(valuesOf(sizes[0]), (std::vector<double>{5, 2}));
    // A scalar size n reaches the block as [n 1], so the author's 1 becomes [1 1].
    EXPECT_EQ(valuesOf(sizes[1]), (std::vector<double>{1, 1}));
    int n = 2;
    std::vector<qcos::COSValue> types(2);
    const qcos::COSValue in[1] = {o.value()};
    propCallGetOutputDataType(&o.impl(), n, types.data(), 1, in);
    EXPECT_EQ(qxArrayToUTF8(types[0].array()), "int8");
    EXPECT_EQ(qxArrayToUTF8(types[1].array()), "double");
    // This export was called with a plain vector instead of through ask, so the arrays it handed
    // out have to be destroyed by hand.
    for (qcos::COSValue v : types) {
        qxDestroyArray(v.array());
    }
    script()["isOutputFixedSizeImpl"] = [](Call& c) {
        c.setOut(0, qxCreateLogicalScalar(true));
        c.setOut(1, qxCreateDoubleScalar(0));
    };
    const Outputs fixed = ask(propCallIsOutputFixedSize, o, 2);
    EXPECT_TRUE(qxIsLogicalScalarTrue(fixed[0]));
    EXPECT_FALSE(qxIsLogicalScalarTrue(fixed[1]));
}

TEST_F(PropagatedValuesTest, ExportsWithoutSystemDataAreInternalErrors) {
    // A null instance with no inputs gives the export no system data to work on. It has to throw,
    // not return with its outputs unset.
    int n = 1;
    qcos::COSValue out[1];
    EXPECT_THROW(propCallGetOutputSize(static_cast<Instance*>(nullptr), n, out, 0, nullptr),
                 foundation::core::except::InternalError);
    EXPECT_THROW(propCallGetOutputDataTypeImpl(nullptr, n, out, 0, nullptr),
                 foundation::core::except::InternalError);
}

// An author whose data-type answers are declared "double scalar" (a number the block cannot use
// as a type, but the calls hand it on unchecked).
constexpr const char* kScalarTypes = "t.prop.ScalarTypes";

void defineScalarTypes() {
    // The class is defined once per process, since defining it again under the same name would be
    // a redefinition.
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    // name and value are captured by copy because the body runs long after this helper has
    // returned.
    const auto answering = [](const char* name, double value) {
        return Method(name)
            .in("obj")
            .out("type", "double scalar")
            .access(qcos::kAccessProtected)
            .body([name, value](Call& c) {
                ++authorCalls()[name];
                c.setOut(0, qxCreateDoubleScalar(value));
            });
    };
    // The two answers differ, 7 for outputs and 3 for inputs, so a call that reached the wrong
    // method would show in the value.
    ClassDef(kScalarTypes)
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Propagates")
        .method(answering("getOutputDataTypeImpl", 7))
        .method(answering("getInputDataTypeImpl", 3))
        .define();
}

// The block owns what the calls hand out: an answer declared "double scalar" reaches it as a
// double array of that value, which it can destroy.
TEST_F(PropagatesTest, AuthorDataTypeCallsHandOutArraysOfScalarAnswers) {
    defineScalarTypes();
    const Object o(kScalarTypes);
    const struct {
        const char* name;
        Export call;
        double value;
    } cases[] = {{"output", propCallGetOutputDataTypeImpl, 7},
                 {"input", propCallGetInputDataTypeImpl, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One answer is expected whether none or one is requested, as type.n shows.
        for (const int request : {0, 1}) {
            // Counted before the inner scope opens. When type goes out of scope its array is
            // destroyed, so an equal count afterwards shows that nothing leaked.
            const std::int64_t before = qxLiveArrayCount();
            {
                const Outputs type = ask(c.call, o, request);
                ASSERT_EQ(type.n, 1);
                ASSERT_NE(type[0], nullptr);
                EXPECT_EQ(qxGetClassID(type[0]), qxDOUBLE_CLASS);
                EXPECT_EQ(qxGetScalar(type[0]), c.value);
            }
            EXPECT_EQ(qxLiveArrayCount(), before);
        }
    }
}

// Each call asks its own method: the input's question is not the output's.
TEST_F(PropagatesTest, AuthorDataTypeCallsAskTheirOwnPort) {
    script()["getOutputDataTypeImpl"] = [](Call& c) { c.setOut(0, qxCreateString("uint16")); };
    script()["getInputDataTypeImpl"] = [](Call& c) { c.setOut(0, qxCreateString("int8")); };
    const Object o(kBlock);
    const Outputs input = ask(propCallGetInputDataTypeImpl, o, 1);
    EXPECT_EQ(qxArrayToUTF8(input[0]), "int8");
    EXPECT_EQ(authorCalls()["getInputDataTypeImpl"], 1);
    // count is used because operator[] would insert an entry for a method that was not called.
    EXPECT_EQ(authorCalls().count("getOutputDataTypeImpl"), 0u);
    const Outputs output = ask(propCallGetOutputDataTypeImpl, o, 1);
    EXPECT_EQ(qxArrayToUTF8(output[0]), "uint16");
    EXPECT_EQ(authorCalls()["getOutputDataTypeImpl"], 1);
    // Still 1 after the output's question, so that question did not run the input's method again.
    EXPECT_EQ(authorCalls()["getInputDataTypeImpl"], 1);
}

} // namespace
} // namespace soqcos::propagates_test
