// The definition of "quarn.system.SystemInterface": superclasses, its property and its methods.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fl/i18n/MessageCatalog.hpp>
#include <host/Authoring.hpp>
#include <qcos/COSDataType.hpp>

#include "SystemInterfaceTestSupport.hpp"
#include "core/CatalogMessages.hpp"
#include "core/CommonPI.hpp"
#include "core/SystemInterfaceClass.hpp"

namespace {

using host::authoring::ClassDef;

// Looks the class up on every call, so no test depends on another one having run first.
qcos::COSClass* systemInterface() {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SystemInterface");
    EXPECT_NE(cls, nullptr);
    return cls;
}

// Scans only the methods the class itself declares, so an inherited method of the same name is not
// found. A missing name is recorded as a test failure and gives null.
const qcos::COSMethodInfo* ownMethod(const char* name) {
    for (qcos::COSInterface* member : systemInterface()->getOwnMethods()) {
        const qcos::COSMethodInfo* method = qcos::cosiToMethod(member);
        if (std::string(method->getName()) == name) {
            return method;
        }
    }
    ADD_FAILURE() << "no method " << name;
    return nullptr;
}

// Takes the expected text from the message catalog in the global locale, so the tests follow the
// catalog's wording instead of repeating it.
std::string catalogText(const resource_core::BaseMsgID& message) {
    return fl::i18n::to_narrow(
        fl::i18n::MessageCatalog::get_message(message, fl::i18n::VqLocale::global()));
}

TEST(SystemInterfaceClass, DeclaresSystemImplThenParenAsSuperclasses) {
    // Comparing the whole list fixes the number and the order of the direct superclasses, not just
    // their presence.
    std::vector<std::string> names;
    for (const qcos::COSClass* super : systemInterface()->getSuperclasses()) {
        names.push_back(super->getFullName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"quarn.system.SystemImpl",
                                               "quarn.mixin.internal.indexing.Paren"}));
}

// Every method the class may list, in the order it lists them, with its member access and
// whether it is sealed and visible.
struct ExpectedMethod {
    const char* name;
    // Holds one of the access constants below and is compared directly with getMemberAccess.
    int access;
    bool sealed;
    bool visible;
};

constexpr int kPub = qcos::kAccessPublic;
constexpr int kProt = qcos::kAccessProtected;
constexpr int kExt = qcos::kAccessExtended;

// The position of a row is part of the expectation: the listing test compares indices, so a new
// method needs its row at the place where the class lists it. A row whose method the class does
// not list is accepted, but a listed method without a row fails.
const ExpectedMethod kExpectedMethods[] = {
    {"SystemInterface", kPub, false, true},
    {"accelerate", kPub, true, false},
    {"step", kPub, true, true},
    {"parenReference", kPub, true, false},
    {"feval", kPub, false, false},
    {"reset", kPub, true, false},
    {"release", kPub, true, false},
    {"getNumInputs", kPub, true, false},
    {"nargin", kPub, true, false},
    {"getNumFixedInputs", kExt, true, false},
    {"getNumOutputs", kPub, true, false},
    {"nargout", kPub, true, false},
    {"delete", kPub, true, false},
    {"setup", kPub, true, false},
    {"getEmptyAllowedStatus", kPub, true, false},
    {"cloneHelper", kProt, true, false},
    {"hasOutput", kPub, false, false},
    {"hasSourceSets", kPub, true, false},
    {"getAssociatedSourceSetPropertyName", kPub, true, false},
    {"getActiveEnumerationMemberIndices", kPub, true, false},
    {"isInputDirectFeedthrough", kPub, true, false},
    {"isLocked", kPub, true, false},
    {"info", kPub, true, false},
    {"clone", kPub, true, false},
    {"isChangedProperty", kPub, true, false},
    {"getDiscreteState", kPub, true, false},
    {"setDiscreteState", kPub, true, false},
    {"getContinuousState", kPub, true, false},
    {"setContinuousState", kPub, true, false},
    {"saveSystemObjectData", kProt, true, false},
    {"loadSystemObjectData", kProt, true, false},
    {"getSaveLoadNotImplementedWarnStatus", kPub, true, false},
    {"restoreLockStatus", kPub, true, false},
    {"validateProperties", kPub, true, false},
    {"supportsMultipleInstance", kPub, true, false},
    {"getExecutionSemantics", kPub, true, false},
    {"getGlobalNames", kPub, true, false},
    {"getDravonFunctionNames", kPub, true, false},
    {"constantSampleTimePropagation", kPub, true, false},
    {"allowModelReferenceDiscreteSampleTimeInheritance", kPub, true, false},
    {"getInputDimensionConstraint", kPub, true, false},
    {"getOutputDimensionConstraint", kPub, true, false},
    {"getImpulseResponseLength", kPub, true, false},
    {"overrideDataType", kPub, true, false},
    {"getFixptDataTypeOverride", kPub, true, false},
    {"getFixptDataTypeOverrideAppliesTo", kPub, true, false},
    {"getInputDataRate", kPub, true, false},
    {"getInputDataRateImpl", kProt, false, false},
    {"getOutputDataRate", kPub, true, false},
    {"getOutputDataRateImpl", kProt, false, false},
    {"hasDiscreteState", kPub, true, false},
    {"propagatedInputSize", kProt, true, true},
    {"getPropagatedInputSize", kPub, true, false},
    {"elaborate", kExt, true, false},
    {"doElaborate", kProt, true, false},
    {"elaborateRelease", kProt, true, false},
};

// Gives the index of the row, or -1 for an unknown name. Both callers turn -1 into a failure: one
// requires a position above the last one, which is never below -1, and the other asserts that it
// is not negative.
int expectedPosition(const std::string& name) {
    for (std::size_t i = 0; i < std::size(kExpectedMethods); ++i) {
        if (name == kExpectedMethods[i].name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Works in two steps. The methods of the class must equal the method table exactly, and the table
// must then be an ordered selection from kExpectedMethods, where gaps are allowed.
TEST(SystemInterfaceClass, ListsTheTableRowsInTableOrder) {
    std::vector<std::string> listed;
    for (qcos::COSInterface* member : systemInterface()->getOwnMethods()) {
        listed.emplace_back(qcos::cosiToMethod(member)->getName());
    }
    std::vector<std::string> table;
    for (const soqcos::SystemInterfaceMethodRow& row : soqcos::systemInterfaceMethodTable()) {
        table.emplace_back(row.name);
    }
    EXPECT_EQ(listed, table) << "the class adds the rows in table order";
    // Starts below the first index so that row 0 passes. SystemInterface gives 0, and reset and
    // release give 5 and 6; if these two were swapped, 5 would follow 6 and fail. A repeated name
    // fails too, as the position must strictly rise.
    int last = -1;
    for (const std::string& name : table) {
        const int position = expectedPosition(name);
        EXPECT_GT(position, last) << name << " is a method of the class, in its place";
        last = position;
    }
    // The order check tolerates absent rows, so the methods that have to be there are asked for by
    // name.
    for (const char* built : {"SystemInterface", "reset", "release", "delete", "isLocked",
                              "restoreLockStatus", "validateProperties"}) {
        EXPECT_NE(std::find(table.begin(), table.end(), built), table.end()) << built;
    }
}

TEST(SystemInterfaceClass, AccessSealedAndVisibleFollowTheTable) {
    for (qcos::COSInterface* member : systemInterface()->getOwnMethods()) {
        const qcos::COSMethodInfo* method = qcos::cosiToMethod(member);
        const int position = expectedPosition(method->getName());
        // Stops the test before the index is used, because -1 would read in front of the array.
        ASSERT_GE(position, 0) << method->getName();
        const ExpectedMethod& e = kExpectedMethods[position];
        EXPECT_EQ(method->getMemberAccess(), e.access) << e.name;
        EXPECT_EQ(method->isSealed(), e.sealed) << e.name;
        EXPECT_EQ(method->isVisible(), e.visible) << e.name;
        // Expected of every method whatever its access, so the table has no column for it.
        EXPECT_TRUE(method->isExternallyCallable()) << e.name;
    }
}

TEST(SystemInterfaceClass, ResetReleaseAndIsLockedDescribeThemselvesFromTheCatalog) {
    EXPECT_EQ(ownMethod("reset")->getDescription(),
              catalogText(QUARN::system::helpCommandLineForReset()));
    EXPECT_EQ(ownMethod("release")->getDescription(),
              catalogText(QUARN::system::helpCommandLineForRelease()));
    EXPECT_EQ(ownMethod("isLocked")->getDescription(),
              catalogText(QUARN::system::helpCommandLineForIsLocked()));
    // These two have no catalog text and are described by their name followed by "method". Both
    // sides are C strings, so the contents are compared rather than the pointers.
    EXPECT_STREQ(ownMethod("delete")->getDescription(), "delete method");
    EXPECT_STREQ(ownMethod("validateProperties")->getDescription(), "validateProperties method");
}

TEST(SystemInterfaceClass, LifeCycleSignaturesTakeTheObjectFirst) {
    for (const char* name :
         {"reset", "release", "delete", "isLocked", "restoreLockStatus", "validateProperties"}) {
        // The assertions on the signature and on its input count come first, because the checks
        // below dereference the pointer and read input 0.
        const qcos::COSMethodSignature* signature = ownMethod(name)->getSignature();
        ASSERT_NE(signature, nullptr) << name;
        ASSERT_GE(signature->getNumInputs(), 1) << name;
        // The object is typed as the superclass SystemImpl, not as SystemInterface, although the
        // methods are declared by the latter.
        EXPECT_EQ(signature->inputs()[0].type, "quarn.system.SystemImpl scalar") << name;
        EXPECT_EQ(signature->inputs()[0].name, "obj") << name;
        // The signature has to list its inputs explicitly and may not end in a catch-all for
        // further arguments.
        EXPECT_FALSE(signature->endsInVarargin()) << name;
    }
    const qcos::COSMethodSignature* isLocked = ownMethod("isLocked")->getSignature();
    ASSERT_EQ(isLocked->getNumOutputs(), 1);
    EXPECT_EQ(isLocked->outputs()[0].type, "logical");
    EXPECT_EQ(isLocked->outputs()[0].name, "flag");
    const qcos::COSMethodSignature* restore = ownMethod("restoreLockStatus")->getSignature();
    // The one method in this group with a second input: the object and then the flag to restore.
    ASSERT_EQ(restore->getNumInputs(), 2);
    EXPECT_EQ(restore->inputs()[1].type, "logical scalar");
    EXPECT_EQ(restore->inputs()[1].name, "flag");
    EXPECT_EQ(restore->getNumOutputs(), 0);
    // The constructor turns the pattern round: the object appears as the output and not as the
    // first input.
    const qcos::COSMethodSignature* constructor = ownMethod("SystemInterface")->getSignature();
    EXPECT_EQ(constructor->getNumInputs(), 0) << "the object under construction is implicit";
    ASSERT_EQ(constructor->getNumOutputs(), 1);
    EXPECT_EQ(constructor->outputs()[0].name, "obj");
    EXPECT_EQ(constructor->outputs()[0].type, "quarn.system.SystemInterface");
    // The loop above only asks for at least one input. Here the count is exact: the object, and
    // nothing returned.
    for (const char* name : {"reset", "release", "delete", "validateProperties"}) {
        EXPECT_EQ(ownMethod(name)->getSignature()->getNumInputs(), 1) << name;
        EXPECT_EQ(ownMethod(name)->getSignature()->getNumOutputs(), 0) << name;
    }
}

TEST(SystemInterfaceClass, DeclaresOnlyTheSystemBlockProperty) {
    const std::vector<qcos::COSInterface*>& own = systemInterface()->getOwnProperties();
    // Asserted before own[0] is read, and it also fails when the class gains a second property.
    ASSERT_EQ(own.size(), 1u);
    const qcos::COSPropInfo* info = qcos::cosiToProp(own[0]);
    EXPECT_STREQ(info->getName(), "isInQUARNSystemBlock");
    EXPECT_STREQ(info->getDescription(), "Is object executing in the QUARN System Block");
    // The flag word is compared as a whole, so a change to any single attribute bit fails here
    // even if the separate checks below still pass.
    EXPECT_EQ(info->flags(), 0x3cc);
    EXPECT_EQ(info->getMemberGetAccess(), qcos::kAccessProtected);
    EXPECT_EQ(info->getMemberSetAccess(), qcos::kAccessProtected);
    // The default is held as a native value and not as an array, which is why it is read with
    // scalarBool below.
    EXPECT_TRUE(info->hasInternalDefault());
    EXPECT_FALSE(info->getFactoryDefault().scalarBool());
    ASSERT_NE(info->getDataType(), nullptr);
    EXPECT_STREQ(info->getDataType()->getName(), "logical scalar");
    // Checks the concrete type of the property info. The cast gives null for any other
    // implementation, and ownFlag can only be reached through this base.
    const auto* common = dynamic_cast<const soqcos::CommonPIBase*>(info);
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->ownFlag(), 1);
}

TEST(SystemInterfaceClass, SystemBlockPropertyReadsAndWritesTheSysObjFlag) {
    // The test class adds nothing of its own, so the property found on its object is the inherited
    // one.
    ClassDef("t.interfaceclass.BlockFlag").inherits("quarn.System").define();
    matrix::unique_array object = systeminterface_test::construct("t.interfaceclass.BlockFlag");
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    qcos::COSInterface* self = systeminterface_test::objectOf(object.get());
    const qcos::COSPropInfo* info = qcos::cosiToProp(self->findProperty("isInQUARNSystemBlock"));
    ASSERT_NE(info, nullptr);

    // Writes the flag directly, past the property. Reading true afterwards shows that the getter
    // takes its value from the SysObj and not from a separate store.
    sysObj.inSystemBlock = 1;
    EXPECT_TRUE(info->getValue(self).scalarBool());
    // The property is protected: the class's own context may read it.
    matrix::unique_array read(
        self->getPropertyArray("isInQUARNSystemBlock", systemInterface()->getDefinitionContext()));
    EXPECT_TRUE(qxIsLogicalScalarTrue(read.get()));

    // The converting set is the path that reaches the flag. It is tried in both directions, 1 to 0
    // and back to 1, so a setter that always stored the same value would fail.
    info->setValueWithConversion(self, qcos::COSValue::fromBool(false));
    EXPECT_EQ(sysObj.inSystemBlock, 0);
    EXPECT_FALSE(info->getValue(self).scalarBool());
    info->setValueWithConversion(self, qcos::COSValue::fromBool(true));
    EXPECT_EQ(sysObj.inSystemBlock, 1);
    // The flag is 1 at this point and false is passed, so a plain set that had any effect would
    // show as 0.
    info->setValue(self, qcos::COSValue::fromBool(false));
    EXPECT_EQ(sysObj.inSystemBlock, 1) << "no plain setter: a plain set changes nothing";

    // Through the host, as the framework's own code sets it (custom set and store included).
    matrix::unique_array no(qxCreateLogicalScalar(false));
    // The client is the context of SystemInterface, which declares the property; a set without a
    // client is refused, as the next test shows. The flag is still 1 here, so 0 proves that the
    // host's set arrived.
    self->setPropertyArray("isInQUARNSystemBlock", no.get(),
                           systemInterface()->getDefinitionContext());
    EXPECT_EQ(sysObj.inSystemBlock, 0);
}

TEST(SystemInterfaceClass, SystemBlockPropertyIsNotPublic) {
    ClassDef("t.interfaceclass.BlockFlagPublic").inherits("quarn.System").define();
    matrix::unique_array object =
        systeminterface_test::construct("t.interfaceclass.BlockFlagPublic");
    matrix::unique_array yes(qxCreateLogicalScalar(true));
    // Without a client the set counts as public and must throw, because set access is protected.
    EXPECT_ANY_THROW(systeminterface_test::objectOf(object.get())
                         ->setPropertyArray("isInQUARNSystemBlock", yes.get()));
    // The refused value was true, so a flag of 0 shows that the error came before anything was
    // written.
    EXPECT_EQ(systeminterface_test::sysObjOf(object.get()).inSystemBlock, 0);
}

} // namespace
