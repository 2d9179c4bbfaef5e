// obj(...), feval, info, isChangedProperty and the data-type override queries.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "AuthoringTestNames.hpp"
#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "core/CatalogMessages.hpp"

namespace {

using namespace testing_support::authoring_names;
using systeminterface_test::call;

constexpr const char* kDoubler = "t.publicmethods.Doubler";
constexpr const char* kInfo = "t.publicmethods.Informed";
constexpr const char* kTwoOutputInfo = "t.publicmethods.TwoOutputInfo";

int setups = 0;
bool infoFails = false;
std::uint8_t implCallInInfo = 0;

const qcos::COSMethodInfo* systemInterfaceMethod(const char* name) {
    return qcos::cosiToMethod(
        qcos::COSClass::getClassInterface("quarn.system.SystemInterface")->findMethodMember(name));
}

class OtherPublicMethods : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kDoubler)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(Prop("Offset").defaultValue(qxCreateDoubleScalar(0)))
            .property(Prop("Size").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"))
            .method(Method("setupImpl")
                        .in("obj")
                        .in("u")
                        .access(qcos::kAccessProtected)
                        .body([](Call&) { ++setups; }))
            .method(systeminterface_test::gainStep())
            .define();
        ClassDef(kInfo)
            .inherits("quarn.System")
            .method(Method("infoImpl")
                        .in("obj")
                        .varargin()
                        .out("s")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            implCallInInfo = soqcos::getInstance(c.self())->getSysObj()->inImplCall;
                            if (infoFails) {
                                sysObjHandleError(QUARN::system::cloneFailed(), true);
                            }
                            c.setOut(0, qxCreateDoubleScalar(c.nargin()));
                        }))
            .define();
        ClassDef(kTwoOutputInfo)
            .inherits("quarn.System")
            .method(Method("infoImpl")
                        .in("obj")
                        .out("s")
                        .out("t")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(1)); }))
            .define();
    }
    void SetUp() override {
        setups = 0;
        infoFails = false;
    }
};

// ---- obj(...) and feval ----

TEST_F(OtherPublicMethods, ParenReferenceAndFevalAreStep) {
    for (const char* method : {"parenReference", "feval", "step"}) {
        SCOPED_TRACE(method);
        const matrix::unique_array object = systeminterface_test::construct(kDoubler);
        const matrix::unique_array x(qxCreateDoubleScalar(21));
        setups = 0;
        EXPECT_EQ(qxGetScalar(call(method, {object.get(), x.get()}).get()), 42);
        EXPECT_EQ(setups, 1) << "set up on the first call";
        EXPECT_TRUE(systeminterface_test::sysObjOf(object.get()).isLocked());
        EXPECT_EQ(qxGetScalar(call(method, {object.get(), x.get()}).get()), 42);
        EXPECT_EQ(setups, 1);
    }
}

TEST_F(OtherPublicMethods, FevalOfAnythingButASystemObjectReachesTheHostsFeval) {
    host::registerFunction("t.publicmethods.negate",
                           [](int, qxArray** out, int nIn, qxArray* const* in) {
                               out[0] = qxCreateDoubleScalar(nIn == 1 ? -qxGetScalar(in[0]) : 0);
                           });
    const matrix::unique_array name(qxCreateString("t.publicmethods.negate"));
    const matrix::unique_array x(qxCreateDoubleScalar(5));
    const std::int64_t before = qxLiveArrayCount();
    {
        int nOut = 1;
        qcos::COSValue out[1];
        const qcos::COSValue in[2] = {qcos::COSValue(name.get()), qcos::COSValue(x.get())};
        systemInterfaceMethod("feval")->invoke(qcos::COSGetPublicClient(), nOut, out, 2, in);
        const matrix::unique_array y(out[0].array());
        EXPECT_EQ(qxGetScalar(y.get()), -5);
        nOut = 0;
        systemInterfaceMethod("feval")->invoke(qcos::COSGetPublicClient(), nOut, out, 2, in);
    }
    EXPECT_EQ(qxLiveArrayCount(), before) << "a result nobody asked for is dropped";
    host::unregisterFunction("t.publicmethods.negate");
}

// ---- info ----

TEST_F(OtherPublicMethods, InfoDefaultsToAnEmptyStruct) {
    const matrix::unique_array object = systeminterface_test::construct(kDoubler);
    const matrix::unique_array s = call("info", {object.get()});
    ASSERT_TRUE(qxIsStruct(s.get()));
    EXPECT_EQ(qxGetNumberOfElements(s.get()), 0u);
    EXPECT_EQ(qxGetNumberOfFields(s.get()), 0);
}

TEST_F(OtherPublicMethods, InfoPassesAllArgumentsAndPutsTheFlagBack) {
    const matrix::unique_array object = systeminterface_test::construct(kInfo);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    const matrix::unique_array extra(qxCreateString("detail"));
    EXPECT_EQ(qxGetScalar(call("info", {object.get(), extra.get()}).get()), 2);
    EXPECT_EQ(implCallInInfo, 1);
    EXPECT_EQ(sysObj.inImplCall, 0);
    infoFails = true;
    EXPECT_EQ(raisedMessage([&] { call("info", {object.get()}); }).id(),
              "QUARN:system:cloneFailed");
    EXPECT_EQ(sysObj.inImplCall, 0);
}

TEST_F(OtherPublicMethods, AnInfoImplWithTwoOutputsIsRefusedBeforeItRuns) {
    const matrix::unique_array object = systeminterface_test::construct(kTwoOutputInfo);
    const resource_core::BaseMsgID msg = raisedMessage([&] { call("info", {object.get()}); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidImplMethodNumOutArgs");
    EXPECT_EQ(systeminterface_test::sysObjOf(object.get()).inImplCall, 0);
}

// ---- isChangedProperty ----

qxArray* strings(const std::vector<const char16_t*>& texts) {
    qxArray* a = qxCreateStringArray(texts.size(), 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == nullptr) {
            qxSetStringMissing(a, i);
        } else {
            qxSetStringElement(a, i, texts[i]);
        }
    }
    return a;
}

qxArray* cellOf(std::vector<qxArray*> elements) {
    qxArray* c = qxCreateCellMatrix(1, elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        qxSetCell(c, i, elements[i]);
    }
    return c;
}

std::vector<bool> flagsOf(const qxArray* a) {
    std::vector<bool> flags;
    for (std::size_t i = 0; i < qxGetNumberOfElements(a); ++i) {
        flags.push_back(qxGetElementAsDouble(a, i) != 0);
    }
    return flags;
}

TEST_F(OtherPublicMethods, IsChangedPropertyAnswersOneFlagPerName) {
    const matrix::unique_array object = systeminterface_test::construct(kDoubler);
    const matrix::unique_array x(qxCreateDoubleScalar(1));
    call("step", {object.get(), x.get()});
    const matrix::unique_array three(qxCreateDoubleScalar(3));
    qxSetPropertyShared(object.get(), 0, "Gain", three.get());

    struct Case {
        const char* label;
        std::function<qxArray*()> prop;
        std::size_t rows;
        std::size_t columns;
        std::vector<bool> flags;
    };
    const std::vector<Case> cases = {
        {"a char row", [] { return qxCreateString("Gain"); }, 1, 1, {true}},
        {"an untouched name", [] { return qxCreateString("Offset"); }, 1, 1, {false}},
        {"an empty char", [] { return qxCreateString(""); }, 1, 1, {false}},
        {"two strings",
         [] {
             return strings({u"Offset", u"Gain"});
         },
         2,
         1,
         {false, true}},
        {"a cell of one char row", [] { return cellOf({qxCreateString("Gain")}); }, 1, 1, {true}},
        {"a cell of two",
         [] {
             return cellOf({qxCreateString("Gain"), qxCreateString("No")});
         },
         2,
         1,
         {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const matrix::unique_array prop(c.prop());
        const matrix::unique_array flags = call("isChangedProperty", {object.get(), prop.get()});
        ASSERT_TRUE(qxIsLogical(flags.get()));
        EXPECT_EQ(qxGetM(flags.get()), c.rows);
        EXPECT_EQ(qxGetN(flags.get()), c.columns);
        EXPECT_EQ(flagsOf(flags.get()), c.flags);
    }
}

TEST_F(OtherPublicMethods, IsChangedPropertyRefusesWhatIsNotText) {
    const matrix::unique_array object = systeminterface_test::construct(kDoubler);
    struct Case {
        const char* label;
        std::function<qxArray*()> prop;
        const char* id;
    };
    const std::vector<Case> cases = {
        {"the number 5", [] { return qxCreateDoubleScalar(5); },
         "QUARN:system:IsChangedPropertyExpectedText"},
        {"a cell holding a number", [] { return cellOf({qxCreateDoubleScalar(5)}); },
         "QUARN:system:IsChangedPropertyExpectedText"},
        {"a cell holding a char matrix",
         [] {
             return cellOf({qxCreateCharArray({2, 2})});
         },
         "QUARN:system:IsChangedPropertyExpectedText"},
        {"a missing string",
         [] {
             return strings({u"Gain", nullptr});
         },
         "QUARN:string:MissingNotSupported"},
    };
    const std::int64_t before = qxLiveArrayCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const matrix::unique_array prop(c.prop());
        const resource_core::BaseMsgID msg = raisedMessage([&] {
            call("isChangedProperty", {object.get(), prop.get()});
        });
        EXPECT_EQ(msg.id(), c.id);
        EXPECT_TRUE(msg.arguments.empty());
    }
    EXPECT_EQ(qxLiveArrayCount(), before);
}

// ---- the data-type override ----

TEST_F(OtherPublicMethods, OverrideDataTypeTakesANumericTypeObjectOnly) {
    const matrix::unique_array object = systeminterface_test::construct(kDoubler);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    const matrix::unique_array type(host::construct("embedded.numerictype"));
    EXPECT_EQ(qxGetClassName(call("overrideDataType", {object.get(), type.get()}).get()),
              "embedded.numerictype");
    sysObj.setFixptDataTypeOverride(1);
    EXPECT_EQ(qxArrayToUTF8(call("overrideDataType", {object.get(), type.get()}).get()), "double");
    sysObj.setFixptDataTypeOverride(0);
    const matrix::unique_array text(qxCreateString("double"));
    const resource_core::BaseMsgID msg = raisedMessage([&] {
        call("overrideDataType", {object.get(), text.get()});
    });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidOverrideDataType");
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str(kDoubler)}));
}

TEST_F(OtherPublicMethods, FixedPointOverrideQueriesAnswerTheSettings) {
    const matrix::unique_array object = systeminterface_test::construct(kDoubler);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    EXPECT_EQ(qxGetScalar(call("getFixptDataTypeOverride", {object.get()}).get()), 0);
    EXPECT_EQ(qxGetScalar(call("getFixptDataTypeOverrideAppliesTo", {object.get()}).get()), 0);
    sysObj.setFixptDataTypeOverride(3);
    sysObj.setFixptDataTypeOverrideAppliesTo(2);
    const matrix::unique_array setting = call("getFixptDataTypeOverride", {object.get()});
    EXPECT_EQ(qxGetClassID(setting.get()), qxDOUBLE_CLASS);
    EXPECT_EQ(qxGetScalar(setting.get()), 3);
    EXPECT_EQ(qxGetScalar(call("getFixptDataTypeOverrideAppliesTo", {object.get()}).get()), 2);
}

} // namespace
