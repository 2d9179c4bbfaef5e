// What get, set and pvParse promise beyond the main paths: a property without a value reads as
// the 0-by-0 double, the class methods they call are asked for the one answer they read, and
// the attributes (access, sealed, visible) that the class's methods declare.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;

// Calls get, set and pvParse on objects of small test classes and compares the answers, then
// inspects the class that declares these methods through its class interface. Methods defined here
// record how many outputs they were asked for and answer only when that number is above zero, so a
// caller that forgets to ask gets nothing. The records are shared by the whole file, and a test
// resets the one it reads just before the call. The last two tests need none of these classes and
// run without the fixture.
constexpr const char* kUnset = "t.attributesContract.Unset";
constexpr const char* kAnswerWhenAskedSet = "t.attributesContract.AnswerWhenAskedSet";
constexpr const char* kLevels = "t.attributesContract.Levels";
constexpr const char* kAskedInactive = "t.attributesContract.AskedInactive";

// What the class methods below were asked for on their last call.
int nargoutOfAllowedValues = -1;
// Starts at -1, which no call can report, so a method that was not called differs from one called
// with 0 outputs. It holds the latest call alone.
int nargoutOfInactiveQuery = -1;

// The cell stays in an owning pointer while it is filled, so an exception on the way frees it. The
// caller owns the released result.
qxArray* textCell(const std::vector<const char*>& texts) {
    matrix::unique_array cell(qxCreateCellMatrix(1, texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        qxSetCell(cell.get(), i, qxCreateString(texts[i]));
    }
    return cell.release();
}

// The one output of `method` called with the object and `extra` (owned here), by `client`.
matrix::unique_array callOne(const char* method, const qxArray* object,
                             const std::vector<qxArray*>& extra, const qcos::COSClient* client) {
    // Takes ownership of the extra arguments and frees them on return, so callers can pass newly
    // created arrays inline. The object is only borrowed and can be used for further calls.
    std::vector<matrix::unique_array> owned;
    std::vector<qxArray*> in = {const_cast<qxArray*>(object)};
    for (qxArray* a : extra) {
        owned.emplace_back(a);
        in.push_back(a);
    }
    qxArray* out[1] = {nullptr};
    // The client decides which access applies: public for get and set, the class's own context for
    // the protected pvParse.
    host::callMethod(method, 1, out, static_cast<int>(in.size()), in.data(), client);
    return matrix::unique_array(out[0]);
}

// The class must already be defined, because its interface is used at once to get the context in
// which its protected methods may be called.
const qcos::COSClient* ownClient(const char* className) {
    return qcos::COSClass::getClassInterface(className)->getDefinitionContext();
}

// Null is tested first, so a missing field or output gives false and fails the expectation instead
// of being examined.
bool isZeroByZeroDouble(const qxArray* a) {
    return a != nullptr && qxGetClassID(a) == qxDOUBLE_CLASS && qxGetM(a) == 0 && qxGetN(a) == 0;
}

class SystemAttributesContract : public ::testing::Test {
protected:
    // The order of the definitions matters: the default value of LevelSet is an object of the
    // constraining set class, so that class must exist before the class with Level is defined.
    static void SetUpTestSuite() {
        // "Unset" keeps the value every property starts with; the dependent "Derived" has no
        // get method and so no value at all.
        ClassDef(kUnset)
            .inherits("quarn.System")
            .property(Prop("Unset"))
            .property(Prop("Derived").dependent())
            .define();
        // A set whose getAllowedValues gives its answer only when one is asked for, as a
        // method that reads its number of outputs may.
        ClassDef(kAnswerWhenAskedSet)
            .inherits("quarn.system.internal.ConstrainedSet")
            .method(Method("getAllowedValues").in("obj").out("values").body([](Call& c) {
                // Recorded before the branch, so a call that asks for no output leaves a 0 behind
                // even though it gets no answer.
                nargoutOfAllowedValues = c.nargout();
                if (c.nargout() > 0) {
                    c.setOut(0, textCell({"Low", "High"}));
                }
            }))
            .define();
        // Set finds the constraining set through the property names: Level is paired with
        // LevelSet. The set property is private, yet the tests reach its values through the public
        // client.
        ClassDef(kLevels)
            .inherits("quarn.System")
            .property(Prop("Level"))
            .property(Prop("LevelSet")
                          .defaultValue(host::construct(kAnswerWhenAskedSet))
                          .access(qcos::kAccessPrivate))
            .define();
        ClassDef(kAskedInactive)
            .inherits("quarn.System")
            .property(Prop("A").defaultValue(qxCreateDoubleScalar(0)))
            .property(Prop("B").defaultValue(qxCreateDoubleScalar(0)))
            .method(Method("isInactiveProperty")
                        .in("obj")
                        .in("name")
                        .out("flag")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            nargoutOfInactiveQuery = c.nargout();
                            if (c.nargout() > 0) {
                                // Reports B as inactive and every other name as active, so a
                                // result that holds just B shows that the answer was read for each
                                // name.
                                c.setOut(0, qxCreateLogicalScalar(qxArrayToUTF8(c.in(1)) == "B"));
                            }
                        }))
            .define();
    }
};

// Checks the three forms of get, since each wraps the value differently: a struct field for the
// whole object, the bare value for one name, and a cell for a cell of names.
TEST_F(SystemAttributesContract, PropertyWithoutAValueReadsAsTheZeroByZeroDouble) {
    matrix::unique_array object(host::construct(kUnset));
    matrix::unique_array all = callOne("get", object.get(), {}, qcos::COSGetPublicClient());
    ASSERT_TRUE(qxIsStruct(all.get()));
    for (const char* name : {"Unset", "Derived"}) {
        EXPECT_TRUE(isZeroByZeroDouble(qxGetField(all.get(), 0, name))) << "get(obj): " << name;
        matrix::unique_array named =
            callOne("get", object.get(), {qxCreateString(name)}, qcos::COSGetPublicClient());
        EXPECT_TRUE(isZeroByZeroDouble(named.get())) << "get(obj, name): " << name;
        matrix::unique_array listed =
            callOne("get", object.get(), {textCell({name})}, qcos::COSGetPublicClient());
        ASSERT_TRUE(qxIsCell(listed.get()));
        // Asserted before the element is read, so an empty cell stops the test instead of being
        // indexed out of range.
        ASSERT_EQ(qxGetNumberOfElements(listed.get()), 1u);
        EXPECT_TRUE(isZeroByZeroDouble(qxGetCell(listed.get(), 0))) << "get(obj, {name}): " << name;
    }
}

TEST_F(SystemAttributesContract, SetAsksTheConstrainingSetForItsOneAnswer) {
    matrix::unique_array object(host::construct(kLevels));
    // Reset after the object is built, so a call made while defining the class or constructing the
    // object cannot pass for the one under test.
    nargoutOfAllowedValues = -1;
    matrix::unique_array allowed =
        callOne("set", object.get(), {qxCreateString("Level")}, qcos::COSGetPublicClient());
    EXPECT_EQ(nargoutOfAllowedValues, 1);
    ASSERT_TRUE(qxIsCell(allowed.get()));
    ASSERT_EQ(qxGetNumberOfElements(allowed.get()), 2u);
    EXPECT_EQ(qxArrayToUTF8(qxGetCell(allowed.get(), 0)), "Low");
    EXPECT_EQ(qxArrayToUTF8(qxGetCell(allowed.get(), 1)), "High");

    nargoutOfAllowedValues = -1;
    matrix::unique_array range = callOne("set", object.get(), {}, qcos::COSGetPublicClient());
    EXPECT_EQ(nargoutOfAllowedValues, 1) << "set(obj)";
    const qxArray* level = qxGetField(range.get(), 0, "Level");
    ASSERT_TRUE(qxIsCell(level));
    // The field wraps the allowed values once more: a cell with one element, which is itself the
    // cell of the two texts Low and High. The form with a name, tested above, gives the inner cell
    // directly.
    ASSERT_EQ(qxGetNumberOfElements(level), 1u);
    EXPECT_EQ(qxGetNumberOfElements(qxGetCell(level, 0)), 2u);
}

TEST_F(SystemAttributesContract, PvParseAsksIsInactivePropertyForItsOneAnswer) {
    matrix::unique_array object(host::construct(kAskedInactive));
    nargoutOfInactiveQuery = -1;
    // Passes A = 1 and B = 2. The result lists the inactive properties among those set, so A is
    // left out and B remains. The class's own context is needed because pvParse is protected.
    matrix::unique_array names = callOne("pvParse", object.get(),
                                         {qxCreateString("A"), qxCreateDoubleScalar(1),
                                          qxCreateString("B"), qxCreateDoubleScalar(2)},
                                         ownClient(kAskedInactive));
    EXPECT_EQ(nargoutOfInactiveQuery, 1);
    ASSERT_TRUE(qxIsStringArray(names.get()));
    ASSERT_EQ(qxGetNumberOfElements(names.get()), 1u);
    EXPECT_EQ(*qxGetStringElement(names.get(), 0), u"B");
}

// Objects of the class are handles (copies share the object) and display through the custom
// display mixin.
TEST(SystemAttributesMethods, DerivesFromHandleThenTheCustomDisplayMixin) {
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SystemAttributes");
    ASSERT_NE(cls, nullptr);
    // The count is asserted first so that both indexes below exist. The order is part of the
    // check, as the handle class must come before the mixin.
    ASSERT_EQ(cls->getSuperclasses().size(), 2u);
    EXPECT_EQ(cls->getSuperclasses()[0]->getNameID(), qcos::COSNameID("handle"));
    EXPECT_EQ(cls->getSuperclasses()[1]->getFullName(), "quarn.mixin.CustomDisplay");
}

// The methods of "quarn.system.SystemAttributes" with the access, sealing and visibility that
// subclasses and callers see.
TEST(SystemAttributesMethods, AccessSealedAndVisibleOfEachMethod) {
    struct Expected {
        const char* name;
        int access;
        bool sealed;
        bool visible;
    };
    // One row for each method, in the order in which the class declares them. Only pvParse is
    // sealed, so subclasses may redefine the others.
    const std::vector<Expected> table = {
        {"get", qcos::kAccessPublic, false, false},
        {"set", qcos::kAccessPublic, false, false},
        {"pvParse", qcos::kAccessProtected, true, false},
        {"displayScalarObject", qcos::kAccessProtected, false, true},
        {"longDisplay", qcos::kAccessPublic, false, false},
        {"getHeader", qcos::kAccessProtected, false, true},
        {"getFooter", qcos::kAccessProtected, false, true},
        {"getDefaultCustomDisplayPropertyGroups", qcos::kAccessProtected, false, true},
        {"getPropertyGroupsLongImpl", qcos::kAccessProtected, false, true},
        {"removeInactivePropertiesFromPropertyGroups", qcos::kAccessProtected, false, true},
        {"convertToTrueFalseStructPropertyGroups", qcos::kAccessProtected, false, true},
    };
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SystemAttributes");
    ASSERT_NE(cls, nullptr);
    // Equal sizes keep the shared index below in range and make an added or removed method fail
    // the test. A new method therefore needs a row at the same position.
    ASSERT_EQ(cls->getOwnMethods().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Expected& e = table[i];
        const qcos::COSMethodInfo* method = qcos::cosiToMethod(cls->getOwnMethods()[i]);
        ASSERT_NE(method, nullptr) << e.name;
        // Rows are matched by position and not looked up by name, so two methods that change
        // places fail here even if their attributes agree.
        EXPECT_STREQ(method->getName(), e.name) << "the methods in their order";
        EXPECT_EQ(method->getMemberAccess(), e.access) << e.name;
        EXPECT_EQ(method->isSealed(), e.sealed) << e.name;
        EXPECT_EQ(method->isVisible(), e.visible) << e.name;
    }
}

} // namespace
