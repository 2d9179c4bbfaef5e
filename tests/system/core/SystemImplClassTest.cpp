// Tests of the definition of "quarn.system.SystemImpl": its superclass and its method table.
#include "core/SystemImplClass.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qcos/COSClass.hpp>

#include "SystemImplTestSupport.hpp"

namespace soqcos {
namespace {

// "name:type" per argument ("type" when unnamed), "..." after a variable list; "O" stands for
// the object type "quarn.system.SystemImpl scalar".
std::string describe(const std::vector<qcos::COSMethodSignature::Argument>& args, bool variable) {
    // An empty list gives an empty string, which is why the static methods have nothing before the
    // arrow. For stepImpl the first entry adds "O" and the second ", inputs:any", and the variable
    // mark then makes "O, inputs:any...".
    std::string text;
    for (const auto& a : args) {
        if (!text.empty()) {
            text += ", ";
        }
        // The match is on the whole type text, so an object argument declared without "scalar"
        // would stay spelled out and fail the comparison with "O".
        const std::string type = a.type == "quarn.system.SystemImpl scalar" ? "O" : a.type;
        text += a.name.empty() ? type : a.name + ":" + type;
    }
    return variable ? text + "..." : text;
}

// The arrow and its two spaces are written even when a side is empty. resetImpl therefore ends in
// a space ("obj:O -> ") and getAlternateBlock begins with one (" -> blockname:any"); the expected
// strings must keep both.
std::string describe(const qcos::COSMethodSignature* sig) {
    return describe(sig->inputs(), sig->endsInVarargin()) + " -> " +
           describe(sig->outputs(), sig->endsInVarargout());
}

// One row holds what the class must report for one method. The attribute letters are
// case-sensitive, since 's' and 'S' stand for different things, and their order within the string
// does not matter.
struct Expected {
    const char* name;
    const char* signature;
    int access;
    const char* attributes; // "s" static, "S" sealed, "h" hidden
};

// These are compared with the access the finished class reports. A method that leaves its access
// at the default is therefore U here, the same as one that is declared public.
constexpr int P = qcos::kAccessProtected;
constexpr int U = qcos::kAccessPublic;

// Row order is part of the expectation: row i is compared with the i-th own method of the class. A
// method added to the class needs its row at the same position, and kSystemImplMethodCount has to
// grow with it.
const Expected kExpected[] = {
    {"stepImpl", "O, inputs:any... -> outputs:any...", P, ""},
    {"resetImpl", "obj:O -> ", P, ""},
    {"setupImpl", "object:O, inputs:any... -> ", P, ""},
    {"releaseImpl", "obj:O -> ", P, ""},
    {"getNumInputsImpl", "obj:O -> num:double scalar", P, ""},
    {"getNumOutputsImpl", "obj:O -> num:double scalar", P, ""},
    {"validatePropertiesImpl", "obj:O -> ", P, ""},
    {"validateInputsImpl", "obj:O -> ", P, ""},
    {"isInputDataTypeMutableImpl", "obj:O, index:any -> flag:logical", P, ""},
    {"isInputComplexityMutableImpl", "obj:O, index:any -> flag:logical", P, ""},
    {"isInputComplexityLockedImpl", "obj:O, index:any -> flag:logical", P, ""},
    {"isOutputComplexityLockedImpl", "obj:O, index:any -> flag:logical", P, "h"},
    {"isInputSizeMutableImpl", "obj:O, index:any -> flag:logical", P, "h"},
    {"isInputSizeLockedImpl", "obj:O, index:any -> flag:logical", P, "h"},
    {"processInputSizeChangeImpl", "object:O, inputs:any... -> ", P, ""},
    {"processInputSpecificationChangeImpl", "object:O, inputs:any... -> ", P, ""},
    {"processTunedPropertiesImpl", "obj:O -> ", P, ""},
    {"infoImpl", "object:O, inputs:any... -> struct", P, "h"},
    {"getDiscreteStateImpl", "obj:O -> struct", P, "h"},
    {"setDiscreteStateImpl", "obj:O, ds:struct scalar -> ", P, "h"},
    {"getContinuousStateImpl", "obj:O -> struct", P, "h"},
    {"setContinuousStateImpl", "obj:O, ds:struct scalar -> ", P, "h"},
    {"getCachedInputSize", "obj:O, index:PositiveInteger -> size:any", U, "h"},
    {"canAccelerateImpl", "obj:O -> flag:logical", P, "h"},
    {"hasDiscreteStateImpl", "obj:O -> flag:logical, num:double", P, "h"},
    {"saveObjectImpl", "obj:O -> struct", P, ""},
    {"loadObjectImpl", "obj:O, s:struct, wasLocked:logical, any -> ", P, ""},
    {"isTunablePropertyDataTypeMutableImpl", "obj:O -> flag:logical", P, ""},
    {"isDiscreteStateSpecificationMutableImpl", "obj:O -> flag:logical", P, ""},
    {"strictDefaultConstraintsImpl", "obj:O -> flag:logical", P, ""},
    {"setTunablesChanged", "obj:O, flag:logical scalar -> ", U, "Sh"},
    {"setNontunablesChanged", "obj:O -> ", U, "Sh"},
    {"getAlternateBlock", " -> blockname:any", U, "sh"},
    {"isAllowedInSystemBlock", " -> flag:logical", U, "sh"},
    {"supportsMultipleInstanceImpl", "obj:O -> flag:logical", P, ""},
    {"constantSampleTimePropagationImpl", "obj:O -> flag:any", P, ""},
    {"allowModelReferenceDiscreteSampleTimeInheritanceImpl", "obj:O -> flag:any", P, ""},
    {"getInputDimensionConstraintImpl", "obj:O, index:PositiveInteger -> flag:any", P, "h"},
    {"getOutputDimensionConstraintImpl", "obj:O, index:PositiveInteger -> flag:any", P, "h"},
    {"getImpulseResponseLengthImpl", "object:O, inputs:any... -> num:double", P, "h"},
    {"getExecutionSemanticsImpl", "obj:O -> flag:any", P, ""},
    {"getGlobalNamesImpl", "obj:O -> flag:any", P, ""},
    {"getDravonFunctionNamesImpl", "obj:O -> flag:any", P, ""},
    {"isAccelerated", "obj:O -> flag:logical, SysQex:any", U, "Sh"},
    {"setVarSizeAllowedStatus", "obj:O, flag:logical scalar -> ", P, "Sh"},
    {"getProfileData", " -> profileInfo:any", U, "sh"},
};

// The lookup by name is repeated for each test, so no test relies on another one having run first.
const qcos::COSClass* systemImplClass() {
    return qcos::COSClass::getClassInterface("quarn.system.SystemImpl");
}

TEST(SystemImplClass, DeclaresTheFortySixMethodsInOrder) {
    const qcos::COSClass* cls = systemImplClass();
    ASSERT_NE(cls, nullptr);
    const std::vector<qcos::COSInterface*>& methods = cls->getOwnMethods();
    // This has to be a fatal check, because the loop uses one index for both sequences and a
    // shorter table would be read past its end.
    ASSERT_EQ(methods.size(), std::size(kExpected));
    // Ties the count constant to this table, so the two cannot drift apart unnoticed.
    ASSERT_EQ(static_cast<int>(std::size(kExpected)), kSystemImplMethodCount);
    for (std::size_t i = 0; i < methods.size(); ++i) {
        const qcos::COSMethodInfo* m = qcos::cosiToMethod(methods[i]);
        const Expected& e = kExpected[i];
        const std::string attributes = e.attributes;
        // Rows are numbered from 1 in failure messages, so index 0 is reported as "row 1
        // stepImpl".
        SCOPED_TRACE(std::string("row ") + std::to_string(i + 1) + " " + e.name);
        EXPECT_STREQ(m->getName(), e.name);
        EXPECT_EQ(describe(m->getSignature()), e.signature);
        EXPECT_EQ(m->getMemberAccess(), e.access);
        // The attribute string is searched letter by letter. For isAccelerated, "Sh" gives not
        // static, sealed and not visible.
        EXPECT_EQ(m->isStatic(), attributes.find('s') != std::string::npos);
        EXPECT_EQ(m->isSealed(), attributes.find('S') != std::string::npos);
        // The test is inverted here: the letter marks a hidden method, while the class reports
        // visibility.
        EXPECT_EQ(m->isVisible(), attributes.find('h') == std::string::npos);
        EXPECT_FALSE(m->isAbstract());
        // Each description is built from the method name, such as "stepImpl method". Wrapping both
        // sides in std::string compares the text and not the pointers.
        EXPECT_EQ(std::string(m->getDescription()), std::string(e.name) + " method");
    }
}

// The method table and the defined class must list the same names in the same order, so that a
// table index can stand for the method at that position in the class.
TEST(SystemImplClass, TableRowsMatchTheDefinedClass) {
    const std::vector<qcos::COSInterface*>& methods = systemImplClass()->getOwnMethods();
    ASSERT_EQ(methods.size(), static_cast<std::size_t>(kSystemImplMethodCount));
    const SystemImplMethodRow* table = systemImplMethodTable();
    for (int i = 0; i < kSystemImplMethodCount; ++i) {
        EXPECT_STREQ(qcos::cosiToMethod(methods[static_cast<std::size_t>(i)])->getName(),
                     table[i].name)
            << "row " << i + 1;
    }
}

TEST(SystemImplClass, DerivesFromHandleAndRecordsItsID) {
    const qcos::COSClass* cls = systemImplClass();
    ASSERT_EQ(cls->getSuperclasses().size(), 1u);
    // The superclass is identified by its name ID, so the test needs no pointer to the handle
    // class.
    EXPECT_EQ(cls->getSuperclasses().front()->getNameID(), qcos::COSNameID("handle"));
    EXPECT_EQ(getSystemImplClassID(), qcos::COSNameID("quarn.system.SystemImpl"));
}

TEST(SystemImplClass, OnlyIsAcceleratedOverridesAccessToPublic) {
    // Default access is public too; the table marks which rows keep it without an override.
    const SystemImplMethodRow* table = systemImplMethodTable();
    // Rows with any other access value, the protected ones for instance, go into neither list. The
    // lists are compared as sequences, so they also fix the order of these rows in the table.
    std::vector<std::string> explicitPublic;
    std::vector<std::string> defaultAccess;
    for (int i = 0; i < kSystemImplMethodCount; ++i) {
        if (table[i].access == qcos::kAccessPublic) {
            explicitPublic.emplace_back(table[i].name);
        } else if (table[i].access == SystemImplMethodRow::kDefaultAccess) {
            defaultAccess.emplace_back(table[i].name);
        }
    }
    EXPECT_EQ(explicitPublic, std::vector<std::string>{"isAccelerated"});
    // These six and isAccelerated are the seven rows marked U in kExpected, where the two kinds of
    // public access can't be told apart.
    EXPECT_EQ(defaultAccess,
              (std::vector<std::string>{"getCachedInputSize", "setTunablesChanged",
                                        "setNontunablesChanged", "getAlternateBlock",
                                        "isAllowedInSystemBlock", "getProfileData"}));
}

// Looks up releaseImpl through quarn.System and checks that the definition found belongs to
// SystemImpl, which shows that the default is reached through inheritance.
TEST(SystemImplClass, DefaultsAreInheritedByAuthorClasses) {
    const qcos::COSClass* system = qcos::COSClass::getClassInterface("quarn.System");
    ASSERT_NE(system, nullptr);
    const std::vector<qcos::COSInterface*> release =
        system->getMethodDefinitionsNamed("releaseImpl");
    // Stops the test before front() is called, which is undefined on an empty vector.
    ASSERT_FALSE(release.empty());
    EXPECT_EQ(qcos::cosiClassOfMember(release.front())->getNameID(), getSystemImplClassID());
}

} // namespace
} // namespace soqcos
