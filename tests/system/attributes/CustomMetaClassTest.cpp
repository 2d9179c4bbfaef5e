// Attribute properties of the custom meta-class and meta-property and their state objects.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <qcos/COSDataType.hpp>

#include "attributes/CustomMetaClass.hpp"
#include "core/MetaRecords.hpp"

namespace {

using host::authoring::ClassDef;
using host::authoring::Prop;

// Checks the attributes that the custom meta-class and meta-property declare, and then that
// setting them on an authored class reaches the internal records. The declaration tests compare
// class members with rows of expected name, flags and description. The value tests read the same
// attribute in two ways, directly from the record and through the property info of the meta-class,
// where the class or member itself is the object being read. Those records belong to a class
// shared by the fixture's tests, so a test that changes one puts it back. The last test calls the
// hooks that create and destroy the state objects by hand.
struct AttributeRow {
    const char* name;
    unsigned flags;
    const char* description;
};

const AttributeRow kPropertyAttributes[] = {
    {"Nontunable", 0xBCE, "Meta property state information for the Nontunableattribute"},
    {"Logical", 0xBCE, "Meta property state information for the Logicalattribute"},
    {"PositiveInteger", 0xBCE, "Meta property state information for the PositiveIntegerattribute"},
    {"DiscreteState", 0xBCE, "Meta property state information for the DiscreteStateattribute"},
    {"ContinuousState", 0xBCE, "Meta property state information for the ContinuousStateattribute"},
    {"ConstrainedSet", 0x3CE, "Meta property state information for the ConstrainedSetattribute"},
    // Whether the property belongs to a source set (read-only: the class file cannot set it).
    {"PropertyPortPolicy", 0xBCE,
     "Meta property state information for the PropertyPortPolicy attribute"},
};

// Returns void because the fatal ASSERT macros need it. A fatal failure leaves only this helper,
// and the caller's loop goes on with the next row, so the messages carry row.name to tell the rows
// apart.
void expectAttributeProperty(const qcos::COSInterface* member, const AttributeRow& row) {
    const qcos::COSPropInfo* info = qcos::cosiToProp(member);
    ASSERT_NE(info, nullptr) << row.name;
    EXPECT_STREQ(info->getName(), row.name);
    // The whole word is compared, so one flag gained or lost is enough to fail.
    EXPECT_EQ(info->flags(), row.flags) << row.name;
    EXPECT_STREQ(info->getDescription(), row.description);
    EXPECT_EQ(info->getMemberGetAccess(), 0) << row.name;
    EXPECT_EQ(info->getMemberSetAccess(), 2) << row.name;
    ASSERT_NE(info->getDataType(), nullptr) << row.name;
    EXPECT_STREQ(info->getDataType()->getName(), "logical scalar");
}

TEST(CustomMetaProp,
     DeclaresTheSixAttributesAndPropertyPortPolicyThenTheFourEnumerationAttributes) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.CustomMetaProp");
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->getSuperclasses().size(), 1u);
    EXPECT_EQ(cls->getSuperclasses()[0]->getFullName(), "meta.property");
    const auto& own = cls->getOwnProperties();
    // The enumeration attributes are checked with the dynamic enumerations.
    ASSERT_EQ(own.size(), std::size(kPropertyAttributes) + 4);
    // Order counts: row i is compared with declared property i, so these seven must come before
    // the four enumeration attributes. The size check above (7 + 4 = 11) also keeps own[i] in
    // range.
    for (std::size_t i = 0; i < std::size(kPropertyAttributes); ++i) {
        expectAttributeProperty(own[i], kPropertyAttributes[i]);
    }
}

TEST(SysObjCustomMetaClass, DeclaresStrictDefaults) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SysObjCustomMetaClass");
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->getSuperclasses().size(), 1u);
    EXPECT_EQ(cls->getSuperclasses()[0]->getFullName(), "meta.class");
    ASSERT_EQ(cls->getOwnProperties().size(), 1u);
    expectAttributeProperty(cls->getOwnProperties()[0],
                            {"StrictDefaults", 0x3CE, "StrictDefaults Attribute"});
}

class AttributeValues : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share this class and its records.
    static void SetUpTestSuite() {
        ClassDef("attrtest.Strict")
            .inherits("quarn.System")
            .attr("StrictDefaults")
            .property(Prop("A").attr("Nontunable").attr("Logical"))
            .property(Prop("A2").attr("PositiveInteger"))
            .property(Prop("B").attr("DiscreteState"))
            .property(Prop("B2").attr("ContinuousState"))
            .property(Prop("C").attr("ConstrainedSet"))
            .define();
    }
    static qcos::COSClass* cls() { return qcos::COSClass::getClassInterface("attrtest.Strict"); }
    // Gives the record that the class itself uses, not a copy: a write through the pointer is seen
    // by the attribute getters and by later tests.
    static soqcos::impl::MetaProperty* record(const char* property) {
        return soqcos::getCustomMetaPropertyState(cls()->findPropertyMember(property));
    }
};

TEST_F(AttributeValues, PropertyAttributesReachTheRecords) {
    soqcos::impl::MetaProperty* a = record("A");
    soqcos::impl::MetaProperty* a2 = record("A2");
    soqcos::impl::MetaProperty* b = record("B");
    soqcos::impl::MetaProperty* b2 = record("B2");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a2, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b2, nullptr);
    // Two attributes on one property end up in the same record, while the flags that were not
    // named stay false.
    EXPECT_TRUE(a->Nontunable && a->Logical);
    EXPECT_FALSE(a->PositiveInteger || a->DiscreteState || a->ContinuousState);
    EXPECT_TRUE(a2->PositiveInteger);
    EXPECT_FALSE(a2->Nontunable || a2->Logical);
    EXPECT_TRUE(b->DiscreteState);
    EXPECT_FALSE(b->ContinuousState || b->Nontunable || b->Logical || b->PositiveInteger);
    EXPECT_TRUE(b2->ContinuousState);
    EXPECT_FALSE(b2->DiscreteState);
    EXPECT_EQ(a->propertyInterface.get(), cls()->findPropertyMember("A"));
    EXPECT_EQ(a->propertyInterface.getReferenceType(), 2);
}

TEST_F(AttributeValues, ConstrainedSetSetterDoesNothing) {
    soqcos::impl::MetaProperty* c = record("C");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->ConstrainedSet) << "only the member configuration sets it";
    // Raises the flag directly so that the later write of false has something to change; on a flag
    // that is already false, an ignored write would look like an effective one.
    c->ConstrainedSet = true;
    qcos::COSInterface* member = cls()->findPropertyMember("C");
    // The attribute is a property of the member's own class, so it is looked up there and then
    // read with the member as the object.
    qcos::COSInterface* attr = member->getClass()->findPropertyMember("ConstrainedSet");
    EXPECT_TRUE(qcos::cosiToProp(attr)->getValue(member).scalarBool()) << "the getter reads it";
    qcos::cosiToProp(attr)->setValueWithConversion(member, qcos::COSValue::fromBool(false));
    EXPECT_TRUE(c->ConstrainedSet);
    // Puts the shared record back to the state that the first check of this test expects.
    c->ConstrainedSet = false;
}

TEST_F(AttributeValues, StrictDefaultsReadsBack) {
    qcos::COSClass* strict = cls();
    soqcos::impl::MetaClass* r = soqcos::getCustomMetaClassFromClassInfo(strict);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->strictDefaults);
    // Here the class is the object: the attribute is found on its meta-class and read from the
    // class.
    qcos::COSInterface* attr = strict->getMetaClass()->findPropertyMember("StrictDefaults");
    const qcos::COSPropInfo* info = qcos::cosiToProp(attr);
    EXPECT_TRUE(info->getValue(strict).scalarBool());
    // The plain set has no setter of its own and changes nothing.
    info->setValue(strict, qcos::COSValue::fromBool(false));
    EXPECT_TRUE(r->strictDefaults);
    // The converting set does reach a setter here, unlike the same call on ConstrainedSet, which
    // leaves that flag as it was.
    info->setValueWithConversion(strict, qcos::COSValue::fromBool(false));
    EXPECT_FALSE(r->strictDefaults);
    EXPECT_FALSE(info->getValue(strict).scalarBool());
    // Restores the flag for other tests that use the shared class.
    r->strictDefaults = true;

    // The parent has a record of its own, and StrictDefaults on the derived class does not travel
    // up to it.
    soqcos::impl::MetaClass* system =
        soqcos::getCustomMetaClassByName(qcos::COSNameID("quarn.System"));
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->strictDefaults);
}

TEST(MetaStates, CreateAndDestroyHooks) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.System");
    // Created by hand, so the test also has to pass the state to the destroy hook.
    soqcos::MetaClassState* state = soqcos::createMetaClassState(cls);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->metaClass, nullptr);
    EXPECT_EQ(state->metaClass->className, qcos::COSNameID("quarn.System"));
    soqcos::destroyMetaClassState(cls, state);
    // The destroy hook must accept a null state; returning from the call is all that is checked.
    soqcos::destroyMetaClassState(cls, nullptr);
    // Even without a property to describe, the state must come with a metaProperty record.
    soqcos::MetaPropertyState* p = soqcos::createMetaPropertyState(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->metaProperty, nullptr);
    soqcos::destroyMetaPropertyState(nullptr, p);
    soqcos::destroyMetaPropertyState(nullptr, nullptr);
}

} // namespace
