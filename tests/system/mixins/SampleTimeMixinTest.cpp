// "SampleTimeCore": its methods as the class declares them, getSampleTime from the cached
// times or from the author's SampleTimeSpecification, the time methods, and the flags around the
// author's call.
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Warnings.hpp>
#include <qcos/COSMethod.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "SampleTimeTestSupport.hpp"
#include "mixins/SampleTimeSupport.hpp"

namespace soqcos::sampletime_test {
namespace {

constexpr const char* kMixinClass = "quarn.system.mixin.SampleTimeCore";

struct DeclaredMethod {
    const char* name;
    int access;
    bool sealed;
    bool visible;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
};

// The methods a mixin class declares, in order, as the host sees them.
std::vector<DeclaredMethod> declaredMethods(const char* className) {
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface(className);
    std::vector<DeclaredMethod> found;
    for (const char* name : {"getSampleTime", "getSampleTimeImpl", "getCurrentTime",
                             "setNumTicksUntilNextHit", "setCurrentTime", "setSampleTime"}) {
        for (qcos::COSInterface* member : cls->getMethodsNamed(name)) {
            const qcos::COSMethodInfo* m = qcos::cosiToMethod(member);
            DeclaredMethod d{
                m->getName(), m->getMemberAccess(), m->isSealed(), m->isVisible(), {}, {}};
            for (const auto& a : m->getSignature()->inputs()) {
                d.inputs.push_back(a.name + ":" + a.type);
            }
            for (const auto& a : m->getSignature()->outputs()) {
                d.outputs.push_back(a.name + ":" + a.type);
            }
            found.push_back(d);
        }
    }
    return found;
}

TEST_F(SampleTimeTest, MixinDeclaresItsFiveSealedHiddenMethods) {
    const std::vector<DeclaredMethod> methods = declaredMethods(kMixinClass);
    const std::string obj = "obj:quarn.system.SystemImpl scalar";
    const std::vector<DeclaredMethod> expected = {
        {"getSampleTime", qcos::kAccessPublic, true, false, {obj}, {"outputs:any"}},
        {"getCurrentTime", qcos::kAccessProtected, true, false, {obj}, {"time:any"}},
        {"setNumTicksUntilNextHit", qcos::kAccessProtected, true, false, {obj, "ticks:any"}, {}},
        {"setCurrentTime", qcos::kAccessProtected, true, false, {obj, "double:any"}, {}},
        {"setSampleTime", qcos::kAccessProtected, true, false, {obj, "double:any"}, {}},
    };
    ASSERT_EQ(methods.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::string(methods[i].name), expected[i].name);
        EXPECT_EQ(methods[i].access, expected[i].access) << expected[i].name;
        EXPECT_EQ(methods[i].sealed, expected[i].sealed) << expected[i].name;
        EXPECT_EQ(methods[i].visible, expected[i].visible) << expected[i].name;
        EXPECT_EQ(methods[i].inputs, expected[i].inputs) << expected[i].name;
        EXPECT_EQ(methods[i].outputs, expected[i].outputs) << expected[i].name;
    }
    EXPECT_EQ(getSampleTimeClassID(), qcos::COSNameID(kMixinClass));
}

// Both sample-time mixins add their methods in the order the host lists them, none abstract.
TEST_F(SampleTimeTest, BothMixinsAddTheirMethodsInTheirListedOrder) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> classes = {
        {kMixinClass,
         {"getSampleTime", "getCurrentTime", "setNumTicksUntilNextHit", "setCurrentTime",
          "setSampleTime"}},
        {"quarn.system.mixin.SampleTimeInternalCore",
         {"getSampleTime", "getSampleTimeImpl", "setSampleTime", "getCurrentTime",
          "setCurrentTime"}},
    };
    for (const auto& [className, expected] : classes) {
        SCOPED_TRACE(className);
        const qcos::COSClass* cls = qcos::COSClass::getClassInterface(className);
        ASSERT_NE(cls, nullptr);
        std::vector<std::string> order;
        for (qcos::COSInterface* member : cls->getOwnMethods()) {
            const qcos::COSMethodInfo* m = qcos::cosiToMethod(member);
            order.emplace_back(m->getName());
            EXPECT_FALSE(m->isAbstract()) << m->getName();
        }
        EXPECT_EQ(order, expected);
    }
}

TEST_F(SampleTimeTest, MethodCacheFillsOnFirstUseAndEmptiesOnRedefinition) {
    const char* className = "t.sampletime.Redefined";
    const auto define = [className] {
        ClassDef(className)
            .inherits("quarn.System")
            .inherits("quarn.system.mixin.SampleTime")
            .method(Method("getSampleTimeImpl")
                        .in("obj")
                        .varargout()
                        .access(qcos::kAccessProtected)
                        .body(authorBody))
            .define();
    };
    define();
    const Object o(className);
    const auto& cache = *static_cast<sampletime::MethodCache*>(
        omGetLiveArrayElement(o.array.get(), 0)->getObjectData(getSampleTimeClassID()));
    EXPECT_EQ(cache.slots[0], nullptr);
    EXPECT_EQ(cache.slots[1], nullptr);
    script() = [](Call& c) { c.setOut(0, makeSpec(Pairs())); };
    ask(sampleTimeCallGetSampleTime, o);
    EXPECT_NE(cache.slots[0], nullptr);
    EXPECT_NE(cache.slots[1], nullptr);
    define();
    EXPECT_EQ(cache.slots[0], nullptr);
    EXPECT_EQ(cache.slots[1], nullptr);
}

// ---- getSampleTime ----

TEST_F(SampleTimeTest, BeforeStageFiveTheAuthorsAnswerIsReturnedAsItIs) {
    const Object o(kScripted);
    const qcos::COSInterface* given = nullptr;
    int authorAsked = -1;
    script() = [&given, &authorAsked](Call& c) {
        authorAsked = c.nargout();
        qxArray* spec = makeSpec(Pairs()
                                     .text("Type")
                                     .text("Discrete")
                                     .text("SampleTime")
                                     .value(qxCreateDoubleScalar(0.3)));
        given = omGetLiveArrayElement(spec, 0);
        c.setOut(0, spec);
    };
    // Asked for no output, the call still answers one and asks the author for one.
    for (const int asked : {1, 0}) {
        for (std::int32_t stage : {0, 4}) {
            o.sysObj().setupStage = stage;
            const Outputs out = ask(sampleTimeCallGetSampleTime, o, asked);
            ASSERT_EQ(out.n, 1) << stage << " asked " << asked;
            EXPECT_EQ(omGetLiveArrayElement(out[0], 0), given) << stage << " asked " << asked;
            EXPECT_EQ(authorAsked, 1) << stage << " asked " << asked;
        }
    }
    EXPECT_EQ(authorCalls(), 4);
    EXPECT_EQ(o.sysObj().getObjectSampleTimeClassType(), qxDOUBLE_CLASS);
}

// From stage 5 with a cached time the SampleTimeSpecification comes from the cache alone.
TEST_F(SampleTimeTest, FromStageFiveCachedTimesAnswerWithoutTheAuthor) {
    const Object o(kScripted);
    o.sysObj().setupStage = 5;
    o.sysObj().cacheOutputSampleTime(0, 0.1, 0.0);
    const Outputs out = ask(sampleTimeCallGetSampleTime, o, 0);
    ASSERT_EQ(out.n, 1);
    EXPECT_EQ(textOf(out[0], "Type"), "Discrete");
    EXPECT_EQ(numberOf(out[0], "SampleTime"), 0.1);
    EXPECT_EQ(numberOf(out[0], "OffsetTime"), 0.0);
    EXPECT_EQ(authorCalls(), 0);

    // Nothing cached: the author is asked even after stage 5.
    const Object fresh(kScripted);
    fresh.sysObj().setupStage = 5;
    script() = [](Call& c) { c.setOut(0, makeSpec(Pairs().text("Type").text("Controllable"))); };
    const Outputs authored = ask(sampleTimeCallGetSampleTime, fresh);
    EXPECT_EQ(textOf(authored[0], "Type"), "Controllable");
    EXPECT_EQ(authorCalls(), 1);
}

TEST_F(SampleTimeTest, CachedTimesReplaceTheAuthorsTimesButKeepItsKind) {
    const Object o(kScripted);
    o.sysObj().cacheInputSampleTime(0, 2.0, 0.5);
    script() = [](Call& c) {
        c.setOut(0, makeSpec(Pairs()
                                 .text("Type")
                                 .text("Discrete")
                                 .text("SampleTime")
                                 .value(qxCreateDoubleScalar(1))));
    };
    const std::int64_t before = qxLiveArrayCount();
    {
        const Outputs out = ask(sampleTimeCallGetSampleTime, o);
        EXPECT_EQ(textOf(out[0], "Type"), "Discrete");
        EXPECT_EQ(numberOf(out[0], "SampleTime"), 2.0);
        EXPECT_EQ(numberOf(out[0], "OffsetTime"), 0.5);
    }
    EXPECT_EQ(qxLiveArrayCount(), before) << "the author's answer was released";

    // A single SampleTime makes the times single, and the class is recorded.
    script() = [](Call& c) {
        c.setOut(0, makeSpec(Pairs()
                                 .text("Type")
                                 .text("Discrete Periodic")
                                 .text("SampleTime")
                                 .value(singleScalar(1))));
    };
    const Outputs single = ask(sampleTimeCallGetSampleTime, o);
    EXPECT_EQ(textOf(single[0], "Type"), "Discrete");
    EXPECT_EQ(classOf(single[0], "SampleTime"), qxSINGLE_CLASS);
    EXPECT_EQ(classOf(single[0], "OffsetTime"), qxSINGLE_CLASS);
    EXPECT_EQ(numberOf(single[0], "SampleTime"), 2.0);
    EXPECT_EQ(o.sysObj().getObjectSampleTimeClassType(), qxSINGLE_CLASS);

    // An inherited answer is rebuilt with the object's exclusions.
    o.sysObj().sampleTimeExclusions = {sysobj::SysObj::kDisallowControllable};
    script() = [](Call& c) { c.setOut(0, makeSpec(Pairs())); };
    const Outputs inherited = ask(sampleTimeCallGetSampleTime, o);
    EXPECT_EQ(textOf(inherited[0], "Type"), "Inherited");
    EXPECT_EQ(textOf(inherited[0], "Disallow"), "Controllable");
    EXPECT_EQ(o.sysObj().getObjectSampleTimeClassType(), qxSINGLE_CLASS)
        << "an inherited answer keeps the recorded class";
}

// A class without a getSampleTimeImpl of its own is answered from the cached times at every
// stage.
TEST_F(SampleTimeTest, ClassWithoutAnAuthoredMethodIsAnsweredFromTheCache) {
    struct Case {
        double sampleTime;
        double offsetTime;
        bool cached;
        const char* type;
    };
    for (const Case& c :
         {Case{-1, -1, false, "Inherited"}, Case{0, 0, true, "Fixed In Minor Step"},
          Case{0.25, 0.125, true, "Discrete"}, Case{4, -30, true, "Controllable"}}) {
        const Object o(kPlain);
        if (c.cached) {
            o.sysObj().cacheOutputSampleTime(0, c.sampleTime, c.offsetTime);
        }
        const Outputs out = ask(sampleTimeCallGetSampleTime, o);
        ASSERT_EQ(out.n, 1);
        EXPECT_EQ(textOf(out[0], "Type"), c.type);
        if (std::string(c.type) == "Discrete") {
            EXPECT_EQ(numberOf(out[0], "SampleTime"), c.sampleTime);
            EXPECT_EQ(numberOf(out[0], "OffsetTime"), c.offsetTime);
        } else if (std::string(c.type) == "Controllable") {
            EXPECT_EQ(numberOf(out[0], "TickTime"), c.sampleTime);
        } else if (std::string(c.type) == "Inherited") {
            EXPECT_EQ(textOf(out[0], "Disallow"), "<missing>");
        }
    }
}

TEST_F(SampleTimeTest, AnswerThatIsNotASpecificationIsRefusedAndReleased) {
    const Object o(kScripted);
    const std::vector<std::function<void(Call&)>> answers = {
        [](Call& c) { c.setOut(0, qxCreateStructMatrix(1, 1, {"Type"})); },
        [](Call& c) { c.setOut(0, qxCreateDoubleScalar(0.1)); }, [](Call&) {}, // no answer
    };
    o.sysObj().cacheOutputSampleTime(0, 0.5, 0);
    for (const auto& answer : answers) {
        script() = answer;
        const resource_core::BaseMsgID msg =
            raisedWithoutLeak([&] { ask(sampleTimeCallGetSampleTime, o); });
        EXPECT_EQ(msg.id(), "QUARN:system:badSampleTimeClass");
        EXPECT_TRUE(msg.arguments.empty());
        EXPECT_EQ(o.sysObj().inImplCall, 0);
        EXPECT_EQ(o.sysObj().inQueryCall, 0);
    }
}

TEST_F(SampleTimeTest, TwoOutputsAreRefusedBeforeAnythingRuns) {
    for (const char* className : {kScripted, kPlain}) {
        const Object o(className);
        const resource_core::BaseMsgID msg =
            raisedWithoutLeak([&] { ask(sampleTimeCallGetSampleTime, o, 2); });
        EXPECT_EQ(msg.id(), "QUARN:system:invalidPropagatorNumOutRequested");
        EXPECT_EQ(msg.arguments, (Args{str(className), str("getSampleTimeImpl"), num(2), num(1)}));
        EXPECT_EQ(authorCalls(), 0);
    }
}

// ---- flags ----

TEST_F(SampleTimeTest, AuthorRunsAsAnImplCallAndAsAQueryInsideTheBlock) {
    const Object o(kScripted);
    script() = [](Call& c) { c.setOut(0, makeSpec(Pairs())); };
    sysobj::SysObj& s = o.sysObj();

    invoke(o, "getSampleTime", 1);
    EXPECT_EQ(seenFlags().query, 0);
    EXPECT_EQ(seenFlags().impl, 1);

    s.inSystemBlock = 1;
    invoke(o, "getSampleTime", 1);
    EXPECT_EQ(seenFlags().query, 1);
    EXPECT_EQ(seenFlags().impl, 1);
    EXPECT_EQ(s.inQueryCall, 0);
    EXPECT_EQ(s.inImplCall, 0);

    // Values at entry come back, also when the author fails.
    s.inQueryCall = 1;
    s.inImplCall = 1;
    script() = [](Call&) {
        sysObjHandleError(resource_core::CatalogMessage("t:sampletime", "authorFailed"), true);
    };
    EXPECT_EQ(raisedWithoutLeak([&] { invoke(o, "getSampleTime", 1); }).id(),
              "t:sampletime:authorFailed");
    EXPECT_EQ(s.inQueryCall, 1);
    EXPECT_EQ(s.inImplCall, 1);
    s.inQueryCall = 0;
    s.inImplCall = 0;
    EXPECT_EQ(raisedWithoutLeak([&] { ask(sampleTimeCallGetSampleTime, o); }).id(),
              "t:sampletime:authorFailed");
    EXPECT_EQ(s.inQueryCall, 0);
    EXPECT_EQ(s.inImplCall, 0);
}

// The export raises the in-query-call flag around the whole call inside the block only, and
// puts back the value it found.
TEST_F(SampleTimeTest, ExportIsAQueryInsideTheBlockOnly) {
    const Object o(kScripted);
    sysobj::SysObj& s = o.sysObj();
    script() = [](Call& c) { c.setOut(0, makeSpec(Pairs())); };
    struct Case {
        std::uint8_t inBlock;
        std::uint8_t queryAtEntry;
        int seen;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{1, 0, 1}}) {
        s.inSystemBlock = c.inBlock;
        s.inQueryCall = c.queryAtEntry;
        ask(sampleTimeCallGetSampleTime, o);
        EXPECT_EQ(seenFlags().query, c.seen) << int(c.inBlock) << int(c.queryAtEntry);
        EXPECT_EQ(s.inQueryCall, c.queryAtEntry);
    }
}

// ---- time methods ----

TEST_F(SampleTimeTest, CurrentTimeIsEmptyUntilSetAndWarnsOnlyWhenLockedInTheBlock) {
    struct Case {
        bool locked;
        bool inBlock;
        bool warns;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, false},
                          Case{false, true, false}, Case{true, true, true}}) {
        const Object o(kPlain);
        o.sysObj().setLocked(c.locked);
        o.sysObj().inSystemBlock = c.inBlock ? 1 : 0;
        host::warnings().clear();
        const Outputs out = invoke(o, "getCurrentTime", 0);
        ASSERT_EQ(out.n, 1);
        EXPECT_EQ(qxGetClassID(out[0]), qxDOUBLE_CLASS);
        EXPECT_EQ(qxGetDimensions(out[0]), (std::vector<std::size_t>{0, 0}));
        ASSERT_EQ(host::warnings().recorded().size(), c.warns ? 1u : 0u);
        if (c.warns) {
            const resource_core::BaseMsgID& w = host::warnings().recorded().front();
            EXPECT_EQ(w.id(), "QUARN:system:currentTimeNotSetInLockedObject");
            EXPECT_EQ(w.arguments, (Args{str(kPlain)}));
        }
    }

    const Object o(kPlain);
    for (double t : {0.0, 2.5}) {
        const matrix::unique_array value(qxCreateDoubleScalar(t));
        invoke(o, "setCurrentTime", 0, {value.get()});
        const Outputs out = invoke(o, "getCurrentTime", 1);
        EXPECT_TRUE(qxIsScalar(out[0]));
        EXPECT_EQ(qxGetScalar(out[0]), t);
    }
    const matrix::unique_array integer(qxCreateNumericMatrix(1, 1, qxINT32_CLASS));
    *static_cast<std::int32_t*>(qxGetData(integer.get())) = 3;
    invoke(o, "setCurrentTime", 0, {integer.get()});
    EXPECT_EQ(o.sysObj().currentTime, 3.0);
}

// Times are read from a numeric value's elements; anything else is refused and changes nothing.
TEST_F(SampleTimeTest, TimeSettersRefuseValuesWithoutANumber) {
    const Object o(kPlain);
    o.sysObj().currentTime = 1.5;
    o.sysObj().cacheOutputSampleTime(0, 0.2, 0.1);
    std::vector<matrix::unique_array> refused;
    refused.emplace_back(qxCreateDoubleMatrix(0, 0));
    refused.emplace_back(qxCreateString("a"));
    refused.emplace_back(qxCreateLogicalScalar(true));
    refused.emplace_back(qxCreateCellMatrix(1, 1));
    for (const char* method : {"setCurrentTime", "setSampleTime"}) {
        for (const matrix::unique_array& value : refused) {
            const resource_core::BaseMsgID msg =
                raisedWithoutLeak([&] { invoke(o, method, 0, {value.get()}); });
            EXPECT_EQ(msg.id(), "quarnhost:cos:invalidArgumentType") << method;
            EXPECT_EQ(msg.arguments, (Args{str(method), num(2), str("nonempty numeric")}));
        }
        EXPECT_EQ(raisedMessage([&] { invoke(o, method, 0); }).id(),
                  "quarnhost:sysobj:notEnoughInputs");
    }
    EXPECT_EQ(o.sysObj().currentTime, 1.5);
    EXPECT_EQ(o.sysObj().getOutputSampleTime(0), 0.2);
    EXPECT_EQ(o.sysObj().getOutputOffsetTime(0), 0.1);
}

TEST_F(SampleTimeTest, SetSampleTimeWritesTheFirstCachedPorts) {
    const Object o(kPlain);
    sysobj::SysObj& s = o.sysObj();
    const matrix::unique_array one(qxCreateDoubleScalar(0.5));
    const matrix::unique_array two(row({0.5, 0.1}));

    invoke(o, "setSampleTime", 0, {two.get()});
    EXPECT_FALSE(s.hasCachedOutputSampleTime()) << "nothing cached, nothing written";
    EXPECT_FALSE(s.hasCachedInputSampleTime());

    s.cacheOutputSampleTime(0, 1, 1);
    invoke(o, "setSampleTime", 0, {one.get()});
    EXPECT_EQ(s.getOutputSampleTime(0), 0.5);
    EXPECT_EQ(s.getOutputOffsetTime(0), 0.0);
    EXPECT_FALSE(s.hasCachedInputSampleTime());

    s.cacheInputSampleTime(0, 1, 1);
    invoke(o, "setSampleTime", 0, {two.get()});
    for (const auto& [sampleTime, offsetTime] :
         {std::pair{s.getOutputSampleTime(0), s.getOutputOffsetTime(0)},
          std::pair{s.getInputSampleTime(0), s.getInputOffsetTime(0)}}) {
        EXPECT_EQ(sampleTime, 0.5);
        EXPECT_EQ(offsetTime, 0.1);
    }
}

TEST_F(SampleTimeTest, TicksAreTakenOnlyInsideTheBlockForAControllableTime) {
    const Object o(kPlain);
    sysobj::SysObj& s = o.sysObj();
    s.ticksUntilNextHit = 9;
    const matrix::unique_array zero(qxCreateDoubleScalar(0));
    invoke(o, "setNumTicksUntilNextHit", 0, {zero.get()});
    EXPECT_EQ(s.ticksUntilNextHit, 9u) << "outside the block nothing is checked or kept";

    s.inSystemBlock = 1;
    const matrix::unique_array seven(qxCreateDoubleScalar(7));
    for (bool discrete : {false, true}) { // nothing cached, then a discrete time
        if (discrete) {
            s.cacheOutputSampleTime(0, 0.1, 0);
        }
        const resource_core::BaseMsgID msg =
            raisedWithoutLeak([&] { invoke(o, "setNumTicksUntilNextHit", 0, {seven.get()}); });
        EXPECT_EQ(msg.id(), "QUARN:system:badSampleTimeTypeForSetNumTicksCall");
        EXPECT_EQ(msg.arguments, (Args{str("setNumTicksUntilNextHit")}));
    }

    s.cacheOutputSampleTime(0, 1, -30);
    std::vector<matrix::unique_array> refused;
    refused.emplace_back(qxCreateDoubleScalar(0));
    refused.emplace_back(qxCreateDoubleScalar(2.5));
    refused.emplace_back(row({1, 2}));
    refused.emplace_back(qxCreateDoubleScalar(std::numeric_limits<double>::quiet_NaN()));
    refused.emplace_back(qxCreateDoubleScalar(2147483648.0));
    refused.emplace_back(qxCreateString("a"));
    refused.emplace_back(qxCreateDoubleMatrix(1, 1, qxCOMPLEX));
    for (const matrix::unique_array& ticks : refused) {
        const resource_core::BaseMsgID msg =
            raisedWithoutLeak([&] { invoke(o, "setNumTicksUntilNextHit", 0, {ticks.get()}); });
        EXPECT_EQ(msg.id(), "QUARN:system:inputMustBePosIntValuedScalar");
        EXPECT_EQ(msg.arguments, (Args{str("ticks"), str("setNumTicksUntilNextHit")}));
    }
    EXPECT_EQ(s.ticksUntilNextHit, 9u);

    invoke(o, "setNumTicksUntilNextHit", 0, {seven.get()});
    EXPECT_EQ(s.ticksUntilNextHit, 7u);
    const matrix::unique_array most(qxCreateDoubleScalar(2147483647.0));
    invoke(o, "setNumTicksUntilNextHit", 0, {most.get()});
    EXPECT_EQ(s.ticksUntilNextHit, 2147483647u);
}

// ---- objects without System object data ----

TEST_F(SampleTimeTest, CallsWithoutSystemObjectDataAreInternalErrors) {
    const matrix::unique_array spec(makeSpec(Pairs()));
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface(kMixinClass);
    const qcos::COSValue in[] = {qcos::COSValue(spec.get())};
    for (const char* name :
         {"getSampleTime", "getCurrentTime", "setNumTicksUntilNextHit", "setCurrentTime"}) {
        qcos::COSValue out[1];
        int nOut = 1;
        EXPECT_THROW(qcos::cosiToMethod(cls->getMethodsNamed(name).front())
                         ->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in),
                     foundation::core::except::InternalError)
            << name;
    }
    qcos::COSValue out[1];
    int nOut = 1;
    EXPECT_THROW(sampleTimeCallGetSampleTime(nullptr, nOut, out, 1, in),
                 foundation::core::except::InternalError);
    // A System object whose class does not derive from the mixin has no cache of it.
    const Object internal(kInternalPlain);
    EXPECT_THROW(ask(sampleTimeCallGetSampleTime, internal),
                 foundation::core::except::InternalError);
}

} // namespace
} // namespace soqcos::sampletime_test
