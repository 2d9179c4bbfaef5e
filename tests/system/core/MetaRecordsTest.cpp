// Class and property records: lookups, registration, merge precedence and local copies.
#include <string>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <soqcos/MetaClass.hpp>

#include "core/MetaRecords.hpp"

namespace {

using host::authoring::ClassDef;
using host::authoring::Prop;

// Fatal gtest assertions need a function that returns void, so this helper uses EXPECT_NE: a
// missing record is reported with its class name and the null pointer still goes back to the
// caller.
soqcos::impl::MetaClass* recordOf(const char* cls) {
    soqcos::impl::MetaClass* r = soqcos::getCustomMetaClassByName(qcos::COSNameID(cls));
    EXPECT_NE(r, nullptr) << cls;
    return r;
}

// The class's own property records registered, then the tables merged (what the definition
// check and the member configuration do for a class).
void registerAndMerge(const char* cls) {
    // Registration comes before the merge, and the tests below rely on the result: B's own P hides
    // the P that it inherits from A.
    soqcos::impl::MetaClass* r = recordOf(cls);
    for (qcos::COSInterface* p : qcos::COSClass::getClassInterface(cls)->getOwnProperties()) {
        soqcos::impl::MetaProperty* pr = soqcos::getCustomMetaPropertyState(p);
        // A fatal assertion leaves only this helper, not the test or set-up code that called it.
        ASSERT_NE(pr, nullptr);
        soqcos::registerPropertyState(*r, *pr);
    }
    soqcos::mergeSuperclassPropertyTables(*r);
}

class MetaRecords : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests share these four class records,
    // and a change that one test leaves in a record is visible to the next.
    static void SetUpTestSuite() {
        ClassDef("coretest.records.A")
            .inherits("quarn.System")
            .property(Prop("P").attr("Nontunable"))
            .property(Prop("Q").attr("Logical"))
            .define();
        // P is declared again without Nontunable, so the flag tells whether a lookup gave B's
        // record or A's.
        ClassDef("coretest.records.B").inherits("coretest.records.A").property(Prop("P")).define();
        ClassDef("coretest.records.C").inherits("quarn.System").property(Prop("P")).define();
        // D declares no property itself. Both superclasses have P but only A has Q, so the source
        // of each merged entry can be told from its name and owner.
        ClassDef("coretest.records.D")
            .inherits("coretest.records.C")
            .inherits("coretest.records.A")
            .define();
        // Each class comes after its superclasses, so the tables of A and C are already filled
        // when those of B and D are merged.
        for (const char* c : {"coretest.records.A", "coretest.records.B", "coretest.records.C",
                              "coretest.records.D"}) {
            registerAndMerge(c);
        }
    }
};

TEST_F(MetaRecords, OwnDeclarationHidesTheInheritedOne) {
    soqcos::impl::MetaClass* a = recordOf("coretest.records.A");
    soqcos::impl::MetaClass* b = recordOf("coretest.records.B");
    soqcos::impl::MetaProperty* bp = soqcos::findPropertyState(*b, std::string("P"));
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(bp->owner, b);
    // The hidden declaration in A is Nontunable. False here shows that its attributes are not
    // combined with those of B's own P.
    EXPECT_FALSE(bp->Nontunable);
    // The two lookups give the same pointer: an inherited entry refers to the superclass's record
    // and is no copy, so a change to A's record for Q shows through B as well.
    EXPECT_EQ(soqcos::findPropertyState(*b, qcos::COSNameID("Q")),
              soqcos::findPropertyState(*a, qcos::COSNameID("Q")));
    // The own table holds P alone, while the full table counted below also holds the two inherited
    // entries, 1 + 2 = 3.
    EXPECT_EQ(b->ownPropertyStates.size(), 1u);
    EXPECT_NE(soqcos::findPropertyState(*b, std::string("isInQUARNSystemBlock")), nullptr)
        << "the System interface's property is inherited too";
    EXPECT_EQ(b->propertyStates.size(), 3u) << "P, Q and isInQUARNSystemBlock";
}

// D lists C before A and both declare P, so C's record takes the name. Q is missing in C and still
// arrives from A: a later superclass adds the names that are not taken yet.
TEST_F(MetaRecords, FirstListedSuperclassWins) {
    soqcos::impl::MetaClass* d = recordOf("coretest.records.D");
    soqcos::impl::MetaProperty* p = soqcos::findPropertyState(*d, std::string("P"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->owner, recordOf("coretest.records.C"));
    EXPECT_NE(soqcos::findPropertyState(*d, std::string("Q")), nullptr);
}

TEST_F(MetaRecords, MergeTakesOverSourceSetBits) {
    soqcos::impl::MetaClass* a = recordOf("coretest.records.A");
    soqcos::impl::MetaClass* b = recordOf("coretest.records.B");
    a->sourceSetBits = 1;
    // B was already merged in the suite's set-up. Merging again has to pick up the bit that was
    // set in A since then.
    soqcos::mergeSuperclassPropertyTables(*b);
    EXPECT_EQ(b->sourceSetBits & 1u, 1u);
    // The merge has put the bit into B too, so both shared records are reset for the tests that
    // follow.
    a->sourceSetBits = 0;
    b->sourceSetBits = 0;
}

TEST_F(MetaRecords, AddPropertyStateMakesOneLocalCopyWithoutPluginData) {
    // The test defines a class of its own because addPropertyState changes the tables of the class
    // it is given, and A to D are shared.
    ClassDef("coretest.records.E").inherits("coretest.records.A").define();
    registerAndMerge("coretest.records.E");
    soqcos::impl::MetaClass* a = recordOf("coretest.records.A");
    soqcos::impl::MetaClass* e = recordOf("coretest.records.E");
    soqcos::impl::MetaProperty* inherited = soqcos::findPropertyState(*a, std::string("P"));
    // The value is stored under key 1 before the copy is made; otherwise finding nothing in the
    // copy would prove nothing.
    inherited->pluginData.getOrCreate<int>(1, 42);

    soqcos::impl::MetaProperty* copy = soqcos::addPropertyState(*e, qcos::COSNameID("P"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, inherited);
    // From now on the lookup in E gives the local record, while the lookup in A, checked further
    // down, still gives the inherited one.
    EXPECT_EQ(soqcos::findPropertyState(*e, std::string("P")), copy);
    EXPECT_EQ(copy->owner, e);
    EXPECT_TRUE(copy->Nontunable) << "the attributes are copied";
    EXPECT_EQ(copy->propertyInterface, inherited->propertyInterface);
    EXPECT_EQ(copy->pluginData.find<int>(1), nullptr) << "plug-in data is not copied";
    EXPECT_EQ(soqcos::findPropertyState(*a, std::string("P")), inherited);
    EXPECT_EQ(inherited->owner, a);
    EXPECT_EQ(e->ownPropertyStates.count(qcos::COSNameID("P")), 1u);

    // The second call finds the local record and returns the same pointer, so the number of copies
    // stays at 1.
    EXPECT_EQ(soqcos::addPropertyState(*e, qcos::COSNameID("P")), copy) << "reused";
    EXPECT_EQ(e->propertyStateCopies.size(), 1u);
    // A name that the class does not know gives null and adds no entry, as the unchanged count
    // after it shows.
    EXPECT_EQ(soqcos::addPropertyState(*e, qcos::COSNameID("NoSuchProperty")), nullptr);
    EXPECT_EQ(e->propertyStateCopies.size(), 1u);
}

TEST_F(MetaRecords, RegisteringKeepsAnExistingEntry) {
    soqcos::impl::MetaClass* c = recordOf("coretest.records.C");
    soqcos::impl::MetaProperty* own = soqcos::findPropertyState(*c, std::string("P"));
    // This second record for the same property is made directly and is in no table until it is
    // registered.
    soqcos::impl::MetaProperty* again = soqcos::createMetaPropertyImpl(own->propertyInterface);
    soqcos::registerPropertyState(*c, *again);
    EXPECT_EQ(again->propertyName, qcos::COSNameID("P"));
    // The first record stays in the table, so pointers that others hold to it remain the ones that
    // lookups return.
    EXPECT_EQ(c->ownPropertyStates.at(qcos::COSNameID("P")), own);
    // The table did not take this record, so the test deletes it. Had it been entered, the table
    // would now hold a dangling pointer.
    soqcos::deleteMetaPropertyImpl(again);
    soqcos::copyOwnPropertyStates(*c).clear();
    EXPECT_EQ(c->ownPropertyStates.size(), 1u) << "the copy is the caller's";
    int n = 0;
    // A single pass is expected, so the range covers C's own records and not those merged in from
    // quarn.System.
    for (const auto& entry : soqcos::getPropertyStateRange(*c)) {
        EXPECT_EQ(entry.second, own);
        ++n;
    }
    EXPECT_EQ(n, 1);
}

TEST_F(MetaRecords, GetCustomMetaClassOfRelatedUnrelatedAndNull) {
    for (const char* related : {"quarn.system.SystemInterface", "quarn.system.SystemAttributes",
                                "quarn.System", "coretest.records.B"}) {
        qcos::COSClass* cls = qcos::COSClass::getClassInterface(related);
        soqcos::impl::MetaClass* r = soqcos::getCustomMetaClass(qcos::COSInterfacePtr(cls, 2));
        ASSERT_NE(r, nullptr) << related;
        EXPECT_EQ(r->className, qcos::COSNameID(related));
        EXPECT_EQ(r->classInterface.get(), cls);
        EXPECT_EQ(r->classInterface.getReferenceType(), 2);
        // Both lookups must lead to one and the same record, not to two equal ones.
        EXPECT_EQ(soqcos::getCustomMetaClassFromClassInfo(cls), r);
    }
    // Two different reasons for null: the first name belongs to a class without a custom record,
    // the second to no class at all.
    EXPECT_EQ(soqcos::getCustomMetaClassByName(qcos::COSNameID("quarn.system.SourceSet")), nullptr);
    EXPECT_EQ(soqcos::getCustomMetaClassByName(qcos::COSNameID("coretest.no.such.Class")), nullptr);
    EXPECT_EQ(soqcos::getCustomMetaClass(qcos::COSInterfacePtr()), nullptr);
    EXPECT_EQ(soqcos::getCustomMetaClassFromClassInfo(nullptr), nullptr);
    EXPECT_EQ(soqcos::getCustomMetaPropertyState(qcos::COSInterfacePtr()), nullptr);
    // A member of a class that does not use the custom meta-property has no record.
    qcos::COSClass* mc = qcos::COSClass::getClassInterface("quarn.system.SysObjCustomMetaClass");
    EXPECT_EQ(soqcos::getCustomMetaPropertyState(mc->findPropertyMember("StrictDefaults")),
              nullptr);
}

TEST_F(MetaRecords, FreshRecordsStartInitial) {
    soqcos::impl::MetaClass* s = recordOf("quarn.System");
    EXPECT_EQ(s->stepNumInputs, soqcos::kNotFixedCount);
    EXPECT_EQ(s->stepNumOutputs, soqcos::kNotFixedCount);
    // As a signed 32-bit value this is -2147483648, which no real argument count can take.
    EXPECT_EQ(soqcos::kNotFixedCount, static_cast<std::int32_t>(0x80000000u));
    EXPECT_FALSE(s->hasStepImpl || s->hasSetupImpl || s->hasResetImpl || s->strictDefaults);
    EXPECT_TRUE(s->stepMethodName.empty());
    // An empty interface pointer is accepted and gives a record with an empty name and no owner.
    soqcos::impl::MetaProperty* p = soqcos::createMetaPropertyImpl(qcos::COSInterfacePtr());
    EXPECT_TRUE(p->pluginData.empty());
    EXPECT_FALSE(p->Nontunable || p->Logical || p->ConstrainedSet || p->isConstrainingSet);
    EXPECT_EQ(p->owner, nullptr);
    EXPECT_EQ(p->constrainingSet, nullptr);
    EXPECT_EQ(p->constrainedSetType, 0);
    EXPECT_TRUE(p->propertyName.isEmpty());
    soqcos::deleteMetaPropertyImpl(p);
    // Nothing is compared here: the two calls pass by returning, since null has to be accepted by
    // both delete functions.
    soqcos::deleteMetaPropertyImpl(nullptr);
    soqcos::deleteMetaClassImpl(nullptr);
}

TEST_F(MetaRecords, HandlesReadTheRecords) {
    soqcos::impl::MetaClass* a = recordOf("coretest.records.A");
    soqcos::MetaClass handle = soqcos::impl::HandleAccess::makeMetaClass(a);
    ASSERT_TRUE(handle.isValid());
    soqcos::MetaProperty p = handle.getProperty("P");
    ASSERT_TRUE(p.isValid());
    EXPECT_TRUE(p.isNontunable());
    EXPECT_FALSE(p.isBoolean());
    soqcos::MetaProperty q = handle.getProperty("Q");
    EXPECT_TRUE(q.isBoolean());
    // An unknown name gives an invalid handle and no exception, and so does asking a handle that
    // refers to no class, so callers test isValid.
    EXPECT_FALSE(handle.getProperty("Missing").isValid());
    EXPECT_FALSE(soqcos::MetaClass().getProperty("P").isValid());
    soqcos::MetaClass other;
    // Assignment makes the second handle refer to the same record; the record itself is not
    // copied.
    other = handle;
    EXPECT_EQ(other.getImpl(), a);
}

} // namespace
