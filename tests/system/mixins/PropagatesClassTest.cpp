// The PropagatesCore class: its method table, the per-object cache and the default bodies.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PropagatesTestSupport.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos::propagates_test {
namespace {

// Pins down the PropagatesCore class: its declared methods are compared row by row with kMethods,
// the slots of an object's cache are followed through first use, reuse and redefinition of the
// class, and the default bodies are invoked directly. ownMethods supplies the method infos for the
// table check and for the direct invocations. The cache tests first ask a question through a
// propCall export, because that call is what fills the slots they then inspect. Scripts stand in
// for the author's answers where a test needs particular values.
struct MethodExpectation {
    const char* name;
    bool isProtected;
    bool isAbstract;
    bool isSealed;
    bool isHidden;
    // The inputs after the object and the outputs, as name:type; "..." marks a variable list.
    const char* signature;
};

// Rows follow declaration order, because row i is compared with the i-th own method, so a method
// added or moved in the class needs its row at the same place. The protected Impl methods come
// first and are the only ones left unsealed for authors, then the public but hidden questions,
// then the protected propagated readers. An Impl marked as not abstract has a default body.
const MethodExpectation kMethods[] = {
    {"getOutputSizeImpl", true, true, false, false, "-> outputs:any..."},
    {"isOutputFixedSizeImpl", true, true, false, false, "-> outputs:any..."},
    {"outputSizeNeedsInputSizeOnlyImpl", true, false, false, false,
     "index:PositiveInteger -> flag:any"},
    {"getOutputDataTypeImpl", true, true, false, false, "-> outputs:any..."},
    {"getInputDataTypeImpl", true, true, false, false, "-> outputs:any..."},
    {"isOutputComplexImpl", true, true, false, false, "-> outputs:any..."},
    {"getDiscreteStateSpecificationImpl", true, false, false, false,
     "prop:asciiString -> size:any, type:any, cplx:any"},
    {"getContinuousStateSizeImpl", true, false, false, false, "prop:asciiString -> size:any"},
    {"getTunablePropertiesSpecificationImpl", true, false, false, false,
     "prop:asciiString -> type:any"},
    {"getOutputSize", false, false, true, true, "-> outputs:any..."},
    {"isOutputFixedSize", false, false, true, true, "-> outputs:any..."},
    {"outputSizeNeedsInputSizeOnly", false, false, true, true, "index:PositiveInteger -> flag:any"},
    {"getOutputDataType", false, false, true, true, "-> outputs:any..."},
    {"getInputDataType", false, false, true, true, "-> outputs:any..."},
    {"isOutputComplex", false, false, true, true, "-> outputs:any..."},
    {"getDiscreteStateSpecification", false, false, true, true,
     "prop:asciiString -> size:any, type:any, cplx:any"},
    {"getContinuousStateSize", false, false, true, true, "prop:asciiString -> size:any"},
    {"getTunablePropertiesSpecification", false, false, true, true, "prop:asciiString -> type:any"},
    {"propagatedInputSize", true, false, true, false, "index:PositiveInteger -> size:any"},
    {"propagatedOutputSize", true, false, true, false, "index:PositiveInteger -> size:any"},
    {"propagatedInputFixedSize", true, false, true, false, "index:PositiveInteger -> flag:any"},
    {"propagatedOutputFixedSize", true, false, true, false, "index:PositiveInteger -> flag:any"},
    {"propagatedInputDataType", true, false, true, false, "index:PositiveInteger -> datatype:any"},
    {"propagatedOutputDataType", true, false, true, false, "index:PositiveInteger -> datatype:any"},
    {"propagatedInputComplexity", true, false, true, false, "index:PositiveInteger -> flag:any"},
    {"propagatedOutputComplexity", true, false, true, false, "index:PositiveInteger -> flag:any"},
};

// Gives only the methods that the class itself declares, in declaration order. The table check
// relies on both.
std::vector<const qcos::COSMethodInfo*> ownMethods() {
    const qcos::COSClass* cls =
        qcos::COSClass::getClassInterface("quarn.system.mixin.PropagatesCore");
    std::vector<const qcos::COSMethodInfo*> methods;
    for (qcos::COSInterface* member : cls->getOwnMethods()) {
        methods.push_back(qcos::cosiToMethod(member));
    }
    return methods;
}

// "index:PositiveInteger -> flag:any" for a signature; the object, its first input, left out.
std::string signatureText(const qcos::COSMethodSignature& sig) {
    // Joins name:type pairs with commas, starting at first. The dots of a variable list go on the
    // last pair, so one output named outputs of type any becomes "outputs:any...".
    const auto list = [](const std::vector<qcos::COSMethodSignature::Argument>& arguments,
                         std::size_t first, bool variable) {
        std::string text;
        for (std::size_t i = first; i < arguments.size(); ++i) {
            text += (i > first ? ", " : "") + arguments[i].name + ":" + arguments[i].type;
        }
        return variable ? text + "..." : text;
    };
    // Starting at 1 skips the object. If nothing else is left, the text begins with the arrow and
    // has no leading space, as in "-> outputs:any...".
    const std::string inputs = list(sig.inputs(), 1, sig.endsInVarargin());
    return (inputs.empty() ? "" : inputs + " ") + "-> " +
           list(sig.outputs(), 0, sig.endsInVarargout());
}

TEST_F(PropagatesTest, ClassDeclaresItsMethodsInOrderWithTheirAttributes) {
    const std::vector<const qcos::COSMethodInfo*> methods = ownMethods();
    // Has to stop the test on a mismatch, since the loop indexes kMethods with positions from
    // methods.
    ASSERT_EQ(methods.size(), std::size(kMethods));
    for (std::size_t i = 0; i < methods.size(); ++i) {
        const MethodExpectation& e = kMethods[i];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(methods[i]->getName(), e.name);
        EXPECT_EQ(methods[i]->getMemberAccess() == qcos::kAccessProtected, e.isProtected);
        EXPECT_EQ(methods[i]->isAbstract(), e.isAbstract);
        EXPECT_EQ(methods[i]->isSealed(), e.isSealed);
        EXPECT_EQ(!methods[i]->isVisible(), e.isHidden);
        const qcos::COSMethodSignature* sig = methods[i]->getSignature();
        // These two assertions guard the reads of inputs()[0] and of the signature text below.
        ASSERT_NE(sig, nullptr);
        ASSERT_GE(sig->getNumInputs(), 1) << "the object comes first";
        EXPECT_EQ(sig->inputs()[0].type, "quarn.system.SystemImpl scalar");
        EXPECT_EQ(signatureText(*sig), e.signature);
    }
    const qcos::COSClass* cls =
        qcos::COSClass::getClassInterface("quarn.system.mixin.PropagatesCore");
    EXPECT_TRUE(cls->derivesFrom(qcos::COSNameID("handle")));
    EXPECT_EQ(getPropagatesClassID(), qcos::COSNameID("quarn.system.mixin.PropagatesCore"));
}

// The public port questions take as many outputs as the caller asks through the host's call.
TEST_F(PropagatesTest, PortQuestionsGiveOneAnswerPerOutputAskedThroughTheHost) {
    numOutputs() = 2;
    // One answer is a scalar and the other a full size, to show that both forms go through the
    // same call.
    script()["getOutputSizeImpl"] = [](Call& c) {
        c.setOut(0, qxCreateDoubleScalar(3));
        c.setOut(1, row({2, 4}));
    };
    const Object o(kBlock);
    qxArray* out[2] = {nullptr, nullptr};
    qxArray* in[1] = {o.array.get()};
    host::callMethod("getOutputSize", 2, out, 1, in);
    // The host's call leaves its outputs to the caller, so they get owners before any check is
    // made.
    const matrix::unique_array first(out[0]);
    const matrix::unique_array second(out[1]);
    // The scalar 3 is completed to [3 1], while [2 4] is passed on as it is.
    EXPECT_EQ(valuesOf(first.get()), (std::vector<double>{3, 1}));
    EXPECT_EQ(valuesOf(second.get()), (std::vector<double>{2, 4}));
}

TEST_F(PropagatesTest, CacheIsFilledByTheFirstCallAndReusedByTheNext) {
    script()["getOutputSizeImpl"] = [](Call& c) { c.setOut(0, qxCreateDoubleScalar(3)); };
    const Object o(kBlock);
    // Building the object must not look up any method, so the slots start out null.
    for (const qcos::COSMethodInfo* slot : o.cache().slots) {
        EXPECT_EQ(slot, nullptr);
    }
    { const Outputs first = ask(propCallGetOutputSize, o, 1); }
    // One question fills two slots: the public method that was called and the author's method it
    // forwards to.
    const qcos::COSMethodInfo* outer = o.cache()[PropagatesSlot::getOutputSize];
    const qcos::COSMethodInfo* author = o.cache()[PropagatesSlot::getOutputSizeImpl];
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(author, nullptr);
    EXPECT_STREQ(outer->getName(), "getOutputSize");
    EXPECT_STREQ(author->getName(), "getOutputSizeImpl");
    { const Outputs second = ask(propCallGetOutputSize, o, 1); }
    // The same pointers mean that the lookups were reused. The call count of 2 below shows that
    // only the lookup is cached and the author is asked again each time.
    EXPECT_EQ(o.cache()[PropagatesSlot::getOutputSize], outer);
    EXPECT_EQ(o.cache()[PropagatesSlot::getOutputSizeImpl], author);
    EXPECT_EQ(authorCalls()["getOutputSizeImpl"], 2);
}

TEST_F(PropagatesTest, RedefinitionEmptiesTheCache) {
    // Used twice under the same class name, so the second call redefines the class while o still
    // exists.
    const auto define = [] {
        ClassDef("t.prop.Redefined")
            .inherits("quarn.System")
            .inherits("quarn.system.mixin.Propagates")
            .method(Method("getOutputSizeImpl")
                        .in("obj")
                        .varargout()
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(2)); }))
            .define();
    };
    define();
    const Object o("t.prop.Redefined");
    { const Outputs size = ask(propCallGetOutputSize, o, 1); }
    // Makes sure there is something to empty. Without a filled slot the check after the
    // redefinition would prove nothing.
    EXPECT_NE(o.cache()[PropagatesSlot::getOutputSize], nullptr);
    define();
    // The cached infos belong to the old definition, so none of them may survive in the object's
    // cache.
    for (const qcos::COSMethodInfo* slot : o.cache().slots) {
        EXPECT_EQ(slot, nullptr);
    }
    // The existing object has to fill its slots again from the new definition and still answer,
    // with 2 completed to [2 1].
    const Outputs again = ask(propCallGetOutputSize, o, 1);
    EXPECT_EQ(valuesOf(again[0]), (std::vector<double>{2, 1}));
}

TEST_F(PropagatesTest, ObjectThatGainsTheMixinByRedefinitionHasItsCache) {
    ClassDef("t.prop.GainsMixin").inherits("quarn.System").define();
    // The object is built while its class is still a plain system, so its cache cannot depend on
    // the mixin having been there at construction.
    const Object o("t.prop.GainsMixin");
    ClassDef("t.prop.GainsMixin")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Propagates")
        .define();
    for (const qcos::COSMethodInfo* slot : o.cache().slots) {
        EXPECT_EQ(slot, nullptr);
    }
}

TEST_F(PropagatesTest, MethodBodyOnAnObjectWithoutSystemDataIsAnInternalError) {
    // Deriving from the mixin alone gives an object without a SysObj, which the method bodies
    // need.
    ClassDef("t.prop.NotASystem").inherits("quarn.system.mixin.Propagates").define();
    const matrix::unique_array object(host::construct("t.prop.NotASystem"));
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    // One name from each group of the table: a public question, a propagated reader and a default
    // Impl body.
    for (const char* name :
         {"getOutputSize", "propagatedInputSize", "getDiscreteStateSpecificationImpl"}) {
        SCOPED_TRACE(name);
        const qcos::COSMethodInfo* method = nullptr;
        for (const qcos::COSMethodInfo* m : ownMethods()) {
            if (std::strcmp(m->getName(), name) == 0) {
                method = m;
            }
        }
        ASSERT_NE(method, nullptr);
        // Room for three, the most outputs that one of these methods declares.
        qcos::COSValue out[3];
        int nOut = 1;
        // All three methods get the same two inputs, although getOutputSize declares no index and
        // the state specification declares a property name. The missing system data must still be
        // what is reported.
        const qcos::COSValue in[2] = {qcos::COSValue(object.get()), qcos::COSValue(index.get())};
        EXPECT_THROW(method->invoke(qcos::COSGetPublicClient(), nOut, out, 2, in),
                     foundation::core::except::InternalError);
    }
}

// ---- default bodies ----

const qcos::COSMethodInfo* mixinMethod(const char* name) {
    for (const qcos::COSMethodInfo* m : ownMethods()) {
        if (std::strcmp(m->getName(), name) == 0) {
            return m;
        }
    }
    // The failure is only recorded and the caller goes on to dereference the null, so the name has
    // to be in the table.
    ADD_FAILURE() << name;
    return nullptr;
}

// Invokes the mixin's own method info, so an override in the object's class would not be
// consulted. The property name goes in as second input for every method, including the one that
// declares an index there. The invoke updates out.n to the number of outputs given.
Outputs invokeDefault(const char* name, const Object& o, int nOut) {
    Outputs out;
    out.n = nOut;
    const matrix::unique_array prop(qxCreateString("Ds"));
    const qcos::COSValue in[2] = {o.value(), qcos::COSValue(prop.get())};
    mixinMethod(name)->invoke(qcos::COSGetPublicClient(), out.n, out.values.data(), 2, in);
    return out;
}

TEST_F(PropagatesTest, DefaultBodiesAnswerTheirFirstOutputEvenWhenNoneIsAsked) {
    const Object o(kDefaults);
    // A request for no output has to behave like a request for one: the first answer is written
    // either way.
    for (const int asked : {0, 1}) {
        SCOPED_TRACE(asked);
        const Outputs needs = invokeDefault("outputSizeNeedsInputSizeOnlyImpl", o, asked);
        EXPECT_EQ(needs.n, 1);
        // Checked first because the next line would also hold for something that is not a logical
        // at all.
        EXPECT_TRUE(qxIsLogicalScalar(needs[0]));
        EXPECT_FALSE(qxIsLogicalScalarTrue(needs[0]));
        const Outputs continuous = invokeDefault("getContinuousStateSizeImpl", o, asked);
        EXPECT_EQ(valuesOf(continuous[0]), (std::vector<double>{1, 1}));
        // valuesOf gives the same {1, 1} for a row and a column, so the row count is needed to
        // tell that the size is 1-by-2.
        EXPECT_EQ(qxGetM(continuous[0]), 1u);
        const Outputs tunable = invokeDefault("getTunablePropertiesSpecificationImpl", o, asked);
        EXPECT_TRUE(qxIsChar(tunable[0]));
        EXPECT_TRUE(qxIsEmpty(tunable[0]));
        const Outputs discrete = invokeDefault("getDiscreteStateSpecificationImpl", o, asked);
        EXPECT_EQ(valuesOf(discrete[0]), (std::vector<double>{1, 1}));
        // Only the first output is given unasked. The second must stay null, or the caller would
        // receive an array it did not request.
        EXPECT_EQ(discrete[1], nullptr);
    }
}

TEST_F(PropagatesTest, DefaultDiscreteStateSpecificationGivesWhatIsAsked) {
    const Object o(kDefaults);
    // With all three asked, the default describes a real double scalar: size [1 1], type "double",
    // complexity false.
    const Outputs three = invokeDefault("getDiscreteStateSpecificationImpl", o, 3);
    EXPECT_EQ(valuesOf(three[0]), (std::vector<double>{1, 1}));
    EXPECT_EQ(qxArrayToUTF8(three[1]), "double");
    EXPECT_TRUE(qxIsLogicalScalar(three[2]));
    EXPECT_FALSE(qxIsLogicalScalarTrue(three[2]));
    const Outputs two = invokeDefault("getDiscreteStateSpecificationImpl", o, 2);
    EXPECT_EQ(qxArrayToUTF8(two[1]), "double");
    // With two asked, the complexity is not created and its place stays null.
    EXPECT_EQ(two[2], nullptr);
}

TEST_F(PropagatesTest, DefaultDiscreteStateSpecificationRefusesAnObjectWithStates) {
    const Object o(kDefaults);
    // A single named state is enough. The default answer holds only for an object without discrete
    // states, so a class that has them must override the method.
    o.sysObj().discreteStates().setStateNames({"Count"});
    const resource_core::BaseMsgID msg =
        raisedWithoutLeak([&] { invokeDefault("getDiscreteStateSpecificationImpl", o, 3); });
    EXPECT_EQ(msg.id(), "QUARN:system:noDiscreteStateSpecOverride");
    EXPECT_TRUE(msg.arguments.empty());
}

// An author's Impl of a class deriving from both quarn.System and the mixin reaches the
// mixin's protected propagated methods by name.
TEST_F(PropagatesTest, AuthorReachesThePropagatedMethodsOfTheMixin) {
    // The script fills seen by reference, so it must not run after this test has returned.
    std::string seen;
    script()["getOutputSizeImpl"] = [&seen](Call& c) {
        const qcos::COSClass* cls = c.self()->getClass();
        const qcos::COSInterfacePtr found = findMethodInfoByName(cls, "propagatedInputSize");
        // A failed assertion here leaves only the script, not the test. seen then stays empty and
        // the final comparison fails as well.
        ASSERT_TRUE(found);
        const qcos::COSMethodInfo* info = qcos::cosiToMethod(found.get());
        EXPECT_TRUE(info->isSealed());
        EXPECT_EQ(info->getMemberAccess(), qcos::kAccessProtected);
        matrix::unique_array index(qxCreateDoubleScalar(1));
        qxArray* in[2] = {c.in(0), index.get()};
        qxArray* out[1] = {nullptr};
        // The lookup above needs no access rights, but this call by name reaches a protected
        // method and so passes the context of the defining class.
        host::callMethod("propagatedInputSize", 1, out, 2, in, c.definitionContext());
        const matrix::unique_array size(out[0]);
        // Class name and element count in one text, so that a single comparison covers both: an
        // unknown size gives "double:0".
        seen = qxGetClassName(size.get()) + ":" + std::to_string(qxGetNumberOfElements(size.get()));
        // The question being answered still needs an output size, whatever was read above.
        c.setOut(0, qxCreateDoubleScalar(1));
    };
    const Object o(kBlock);
    const Outputs size = ask(propCallGetOutputSize, o, 1);
    EXPECT_EQ(seen, "double:0") << "nothing propagated yet";
}

} // namespace
} // namespace soqcos::propagates_test
