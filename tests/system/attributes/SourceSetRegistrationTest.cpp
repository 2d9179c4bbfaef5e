// Source-set properties while a class is defined: the checks of the source-set, control and
// paired properties, the associations that the class's records keep (also for inherited
// properties), the attribute "PropertyPortPolicy" with its queries, and "hasSourceSets".
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "SourceSetTestSupport.hpp"
#include "attributes/SourceSets.hpp"
#include "core/MetaRecords.hpp"

namespace {

using namespace propertyset_test::names;
using namespace sourceset_test;
using Args = std::vector<resource_core::MessageArgument>;

// Defines small system classes and checks what registration makes of their source sets. A table of
// refused classes feeds the first test, which defines each one, resolves it and compares the
// raised message. The suite setup defines the accepted classes once; later tests find them by name
// and read their association lists from the class record and through an object, or call the
// meta-property's query methods. The tests share these classes but set values only on objects of
// their own.
constexpr const char* kPrefix = "t.sourceset.registration.";

// One class that must be refused and the message expected for it. The class is held as a builder
// because a row may need what the suite setup defines first: ControlNamedByNumber constructs a
// NumberNaming object.
struct RefusedSourceSet {
    const char* name;
    std::function<ClassDef(const std::string&)> make;
    // Compared verbatim after the prefix "QUARN:system:", so it has to keep the exact spelling of
    // the raised identifier, capitals included.
    const char* key;
    // For MissingControl the arguments are "Missing" and
    // "t.sourceset.registration.RefusedMissingControl", in this order; the second is known only
    // once the test has built the full name.
    std::function<Args(const std::string&)> args; // from the class name
};

ClassDef systemClass(const std::string& name) {
    ClassDef def(name);
    def.inherits("quarn.System");
    return def;
}

// Each row breaks one rule of a class that would otherwise register like SharedBase, so that its
// message points to one check. The table is built on the first call; its builders run later, one
// at a time.
const std::vector<RefusedSourceSet>& refusedSourceSets() {
    static const std::vector<RefusedSourceSet> rows = {
        {"PublicSourceSet",
         [](const std::string& n) {
             // The set is complete and its control is valid; only the access is left at the
             // default instead of extended private, and that is enough for refusal.
             return systemClass(n)
                 .property(Prop("Gain"))
                 .property(Prop("GainSet").defaultValue(sourceSet({"PropertyOrInput", "C"})))
                 .property(controlProperty("C", false));
         },
         "sourceSetDisallowedAttributes", [](const std::string&) { return Args{str("GainSet")}; }},
        {"ControlNamedByNumber",
         [](const std::string& n) {
             // The property has the required access, so registration gets as far as asking the set
             // for its control's name, which is the number 1.
             return systemClass(n)
                 .property(Prop("Gain"))
                 .property(
                     Prop("GainSet")
                         .defaultValue(host::construct("t.sourceset.registration.NumberNaming"))
                         .setAccess(qcos::kAccessExtendedPrivate));
         },
         "SourceSetControlProperyNotString",
         [](const std::string&) { return Args{str("GainSet")}; }},
        {"MissingControl",
         [](const std::string& n) {
             return systemClass(n)
                 .property(Prop("Gain"))
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "Missing"}));
         },
         "sourceSetCntrlPropNotFound",
         [](const std::string& n) {
             return Args{str("Missing"), str(n)};
         }},
        {"TunableControl",
         [](const std::string& n) {
             // C is logical but lacks Nontunable; the row NonLogicalControl is the reverse.
             // Together they show that a control needs both attributes.
             return systemClass(n)
                 .property(Prop("Gain"))
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
                 .property(Prop("C").defaultValue(qxCreateLogicalScalar(false)).attr("Logical"));
         },
         "sourceSetControlPropInvalid", [](const std::string&) { return Args{str("C")}; }},
        {"MissingPaired",
         [](const std::string& n) {
             // The paired name is the source set's name without its ending "Set": GainSet asks for
             // Gain, which this class does not declare. The message names both, the set first.
             return systemClass(n)
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
                 .property(controlProperty("C", false));
         },
         "sourceSetPairedMismatch",
         [](const std::string&) {
             return Args{str("GainSet"), str("Gain")};
         }},
        {"LogicalPaired",
         [](const std::string& n) {
             return systemClass(n)
                 .property(Prop("Gain").defaultValue(qxCreateLogicalScalar(true)).attr("Logical"))
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
                 .property(controlProperty("C", false));
         },
         "sourceSetPairedDisallowedAttributes",
         [](const std::string&) { return Args{str("Gain")}; }},
        // One row per condition that each check refuses.
        {"NontunableSourceSet",
         [](const std::string& n) {
             return systemClass(n)
                 .property(Prop("Gain"))
                 .property(
                     sourceSetProperty("GainSet", {"PropertyOrInput", "C"}).attr("Nontunable"))
                 .property(controlProperty("C", false));
         },
         "sourceSetDisallowedAttributes", [](const std::string&) { return Args{str("GainSet")}; }},
        {"ProtectedSourceSet",
         [](const std::string& n) {
             return systemClass(n)
                 .property(Prop("Gain"))
                 .property(Prop("GainSet")
                               .defaultValue(sourceSet({"PropertyOrInput", "C"}))
                               .setAccess(qcos::kAccessProtected))
                 .property(controlProperty("C", false));
         },
         "sourceSetDisallowedAttributes", [](const std::string&) { return Args{str("GainSet")}; }},
        {"HiddenControl",
         [](const std::string& n) {
             return systemClass(n)
                 .property(Prop("Gain"))
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
                 .property(controlProperty("C", false).hidden());
         },
         "sourceSetControlPropInvalid", [](const std::string&) { return Args{str("C")}; }},
        {"ProtectedControl",
         [](const std::string& n) {
             return systemClass(n)
                 .property(Prop("Gain"))
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
                 .property(controlProperty("C", false).setAccess(qcos::kAccessProtected));
         },
         "sourceSetControlPropInvalid", [](const std::string&) { return Args{str("C")}; }},
        {"PrivateControl",
         [](const std::string& n) {
             return systemClass(n)
                 .property(Prop("Gain"))
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
                 .property(controlProperty("C", false).setAccess(qcos::kAccessPrivate));
         },
         "sourceSetControlPropInvalid", [](const std::string&) { return Args{str("C")}; }},
        {"NonLogicalControl",
         [](const std::string& n) {
             // The default value is logical, yet the attribute Logical is missing: the attribute
             // decides, not the type of the value.
             return systemClass(n)
                 .property(Prop("Gain"))
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
                 .property(Prop("C").defaultValue(qxCreateLogicalScalar(false)).attr("Nontunable"));
         },
         "sourceSetControlPropInvalid", [](const std::string&) { return Args{str("C")}; }},
        {"ProtectedPaired",
         [](const std::string& n) {
             // From here on the rows vary one trait of the paired property, while set and control
             // stay valid; the message argument is therefore Gain and not GainSet.
             return systemClass(n)
                 .property(Prop("Gain").setAccess(qcos::kAccessProtected))
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
                 .property(controlProperty("C", false));
         },
         "sourceSetPairedDisallowedAttributes",
         [](const std::string&) { return Args{str("Gain")}; }},
        {"PrivatePaired",
         [](const std::string& n) {
             return systemClass(n)
                 .property(Prop("Gain").setAccess(qcos::kAccessPrivate))
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
                 .property(controlProperty("C", false));
         },
         "sourceSetPairedDisallowedAttributes",
         [](const std::string&) { return Args{str("Gain")}; }},
        {"TransientPaired",
         [](const std::string& n) {
             return systemClass(n)
                 .property(Prop("Gain").transient())
                 .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
                 .property(controlProperty("C", false));
         },
         "sourceSetPairedDisallowedAttributes",
         [](const std::string&) { return Args{str("Gain")}; }},
    };
    return rows;
}

class SourceSetRegistration : public ::testing::Test {
protected:
    // Runs once before the suite's first test. NumberNaming has to exist before the refused
    // table's builders run, and each superclass is defined ahead of its subclass.
    static void SetUpTestSuite() {
        // A source set whose control-property name is a number.
        ClassDef("t.sourceset.registration.NumberNaming")
            .inherits("quarn.system.SourceSet")
            .method(Method("getControlPropertyName")
                        .in("obj")
                        .in("which")
                        .out("name")
                        .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(1)); }))
            .define();
        // Two source sets share one control; one set names the same control twice.
        systemClass(std::string(kPrefix) + "Shared")
            .property(Prop("A"))
            .property(sourceSetProperty("ASet", {"PropertyOrInput", "C", "C"}))
            .property(Prop("B"))
            .property(sourceSetProperty("BSet", {"PropertyOrMethod", "C", "computeB"}))
            .property(controlProperty("C", false))
            .property(Prop("OtherSet").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("EmptySet").defaultValue(qxCreateDoubleMatrix(0, 0)))
            .define();
        // The paired and control properties come from the superclass.
        systemClass(std::string(kPrefix) + "Base")
            .property(Prop("Gain"))
            .property(controlProperty("C", false))
            .define();
        // Adds the source set alone. Gain and C are found through the superclass, so their
        // associations must be kept for this class without touching Base.
        ClassDef(std::string(kPrefix) + "Derived")
            .inherits(std::string(kPrefix) + "Base")
            .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
            .define();
        systemClass(std::string(kPrefix) + "Plain").property(Prop("Gain")).define();
        // A superclass whose control already serves a source set, and a subclass that adds
        // another source set on the same control.
        systemClass(std::string(kPrefix) + "SharedBase")
            .property(Prop("Gain"))
            .property(sourceSetProperty("GainSet", {"PropertyOrInput", "C"}))
            .property(controlProperty("C", false))
            .define();
        // C already serves GainSet in the superclass. No class here declares computeOffset as a
        // method, and registration must go through all the same.
        ClassDef(std::string(kPrefix) + "SharedDerived")
            .inherits(std::string(kPrefix) + "SharedBase")
            .property(Prop("Offset"))
            .property(sourceSetProperty("OffsetSet", {"PropertyOrMethod", "C", "computeOffset"}))
            .define();
    }
};

// define() runs outside raisedMessage, so the refusal is expected when the class is resolved, not
// when it is defined. Afterwards the lookup must give null: a refused class may not stay behind
// half registered.
TEST_F(SourceSetRegistration, EveryCheckRaisesItsMessageAndDiscardsTheClass) {
    for (const RefusedSourceSet& row : refusedSourceSets()) {
        const std::string name = std::string(kPrefix) + "Refused" + row.name;
        row.make(name).define();
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { qcos::COSClass::getClassInterface(qcos::COSNameID(name)); });
        EXPECT_EQ(msg.id(), std::string("QUARN:system:") + row.key) << row.name;
        EXPECT_EQ(msg.arguments, row.args(name)) << row.name;
        EXPECT_EQ(qcos::COSClass::findDefinedClass(qcos::COSNameID(name)), nullptr) << row.name;
    }
}

// Gives the framework's own record, not a copy. The class must be an accepted one that has such a
// record, since the pointer is dereferenced at once.
const soqcos::impl::MetaClass& recordOf(const std::string& name) {
    return *soqcos::getCustomMetaClass(
        qcos::COSInterfacePtr(qcos::COSClass::getClassInterface(qcos::COSNameID(name)), 2));
}

// Reads the list straight from the record and keeps its order. An unknown property, a property
// without data under the key and an empty list all give the same empty result. The key picks the
// role, paired or control.
std::vector<std::string> associated(const soqcos::impl::MetaClass& record, const char* name,
                                    std::int32_t key) {
    const soqcos::impl::MetaProperty* property =
        soqcos::findPropertyState(record, std::string(name));
    std::vector<std::string> names;
    const auto* data =
        property != nullptr ? property->pluginData.find<soqcos::SourceSetAssociate>(key) : nullptr;
    if (data != nullptr) {
        for (const qcos::COSNameID& id : data->sourceSets) {
            names.push_back(id.str());
        }
    }
    return names;
}

// ASet names C twice and BSet once, three mentions in all; the list must still hold two names. The
// object's answer and the record have to agree.
TEST_F(SourceSetRegistration, ASharedControlListsBothSetsInNameOrderAndOneSetOnce) {
    Object obj((std::string(kPrefix) + "Shared").c_str());
    const soqcos::impl::MetaClass& record = recordOf(std::string(kPrefix) + "Shared");
    EXPECT_TRUE(soqcos::hasSourceSets(record));
    std::vector<std::string> expected{"ASet", "BSet"};
    // Name identifiers need not sort alphabetically, so the expected order is taken from their own
    // operator; a fixed list could fail with nothing wrong.
    if (qcos::COSNameID("BSet") < qcos::COSNameID("ASet")) {
        std::swap(expected[0], expected[1]);
    }
    EXPECT_EQ(associatedNames(obj, "C"), expected);
    EXPECT_EQ(associated(record, "C", soqcos::kPropertySourceSetControlKey), expected);
    EXPECT_EQ(associated(record, "A", soqcos::kPropertySourceSetPairedKey),
              (std::vector<std::string>{"ASet"}));
    EXPECT_TRUE(
        soqcos::isSourceSetProperty(*soqcos::findPropertyState(record, std::string("ASet"))));
    // "...Set" properties without a source set are no source-set properties.
    EXPECT_FALSE(
        soqcos::isSourceSetProperty(*soqcos::findPropertyState(record, std::string("OtherSet"))));
    // EmptySet holds a 0x0 double. Shared has no property Empty or Other either, so if the ending
    // "Set" alone counted, the class would be refused as in MissingPaired.
    EXPECT_FALSE(
        soqcos::isSourceSetProperty(*soqcos::findPropertyState(record, std::string("EmptySet"))));
    EXPECT_TRUE(associatedNames(obj, "OtherSet").empty());
}

// If registration wrote into the superclass's records instead of local copies, Base and its other
// subclasses would show a source set that they do not have.
TEST_F(SourceSetRegistration, InheritedPropertiesGetClassLocalRecordsAndTheSuperclassKeepsItsOwn) {
    Object derived((std::string(kPrefix) + "Derived").c_str());
    const soqcos::impl::MetaClass& sub = recordOf(std::string(kPrefix) + "Derived");
    const soqcos::impl::MetaClass& base = recordOf(std::string(kPrefix) + "Base");
    EXPECT_EQ(associated(sub, "Gain", soqcos::kPropertySourceSetPairedKey),
              (std::vector<std::string>{"GainSet"}));
    EXPECT_EQ(associated(sub, "C", soqcos::kPropertySourceSetControlKey),
              (std::vector<std::string>{"GainSet"}));
    EXPECT_TRUE(associated(base, "Gain", soqcos::kPropertySourceSetPairedKey).empty());
    EXPECT_TRUE(associated(base, "C", soqcos::kPropertySourceSetControlKey).empty());
    EXPECT_FALSE(soqcos::hasSourceSets(base));
    // The copies are the class's records of those names, not properties it declares.
    EXPECT_EQ(sub.ownPropertyStates.count(qcos::COSNameID("Gain")), 0u);
    EXPECT_EQ(sub.ownPropertyStates.count(qcos::COSNameID("C")), 0u);
    EXPECT_TRUE(hasSourceSets(derived));
    // The first query settles the count while C is false. Setting C leaves the stored count at 0;
    // it becomes 1 only when numInputs asks again, so the order of these calls matters.
    numInputs(derived);
    derived.set("C", logical(true).get());
    EXPECT_EQ(derived.sysObj().numParamInputs, 0);
    numInputs(derived);
    EXPECT_EQ(derived.sysObj().numParamInputs, 1);
}

// The local record of C must start from the inherited list: GainSet from SharedBase plus the new
// OffsetSet gives two names. Starting empty would lose GainSet for the subclass.
TEST_F(SourceSetRegistration, AClassLocalRecordKeepsTheAssociationsItInherits) {
    Object derived((std::string(kPrefix) + "SharedDerived").c_str());
    const soqcos::impl::MetaClass& sub = recordOf(std::string(kPrefix) + "SharedDerived");
    const soqcos::impl::MetaClass& base = recordOf(std::string(kPrefix) + "SharedBase");
    std::vector<std::string> both{"GainSet", "OffsetSet"};
    if (qcos::COSNameID("OffsetSet") < qcos::COSNameID("GainSet")) {
        std::swap(both[0], both[1]);
    }
    EXPECT_EQ(associated(sub, "C", soqcos::kPropertySourceSetControlKey), both);
    EXPECT_EQ(associatedNames(derived, "C"), both);
    EXPECT_EQ(associated(sub, "Gain", soqcos::kPropertySourceSetPairedKey),
              (std::vector<std::string>{"GainSet"}));
    EXPECT_EQ(associated(base, "C", soqcos::kPropertySourceSetControlKey),
              (std::vector<std::string>{"GainSet"}));
    Object baseObject((std::string(kPrefix) + "SharedBase").c_str());
    EXPECT_EQ(associatedNames(baseObject, "C"), (std::vector<std::string>{"GainSet"}));
    // Both source sets follow the one control.
    derived.set("C", logical(true).get());
    // With C true, GainSet takes Gain from an input while OffsetSet takes Offset from a method, so
    // the count is 1 and not 2.
    numInputs(derived);
    EXPECT_EQ(derived.sysObj().numParamInputs, 1);
}

TEST_F(SourceSetRegistration, HasSourceSetsIsFalseForAClassWithout) {
    Object plain((std::string(kPrefix) + "Plain").c_str());
    EXPECT_FALSE(hasSourceSets(plain));
    EXPECT_TRUE(associatedNames(plain, "Gain").empty());
}

// The query method `name` of the custom meta-property, asked about property `property` of the
// class `className`; `nIn` limits the inputs given.
bool askPortQuery(const char* name, const std::string& className, const char* property,
                  int nIn = 2) {
    qcos::COSClass* meta = qcos::COSClass::getClassInterface("quarn.system.CustomMetaProp");
    const qcos::COSMethodInfo* method = qcos::cosiToMethod(meta->findMethodMember(name));
    EXPECT_NE(method, nullptr) << name;
    // Being hidden and sealed is part of what is tested, so that no subclass can override the
    // query.
    EXPECT_FALSE(method->isVisible());
    EXPECT_TRUE(method->isSealed());
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(qcos::COSNameID(className));
    // The lookup starts at the class asked about, also for an inherited property; the class name,
    // passed as second input, tells the query whose associations count.
    const matrix::unique_array member(
        qxCreateObjectArray("quarn.system.CustomMetaProp", {cls->findPropertyMember(property)}));
    const matrix::unique_array classText(qxCreateString(className.c_str()));
    const qcos::COSValue in[] = {qcos::COSValue(member.get()), qcos::COSValue(classText.get())};
    qcos::COSValue out[1];
    int nOut = 1;
    method->invoke(qcos::COSGetPublicClient(), nOut, out, nIn, in);
    EXPECT_EQ(nOut, 1);
    return out[0].scalarBool();
}

// In Shared, A is paired and C is the control, so each answers yes to one query and no to the
// other.
TEST_F(SourceSetRegistration, PropertyPortQueriesAnswerForPairedAndControlProperties) {
    const std::string shared = std::string(kPrefix) + "Shared";
    Object obj(shared.c_str());
    EXPECT_TRUE(askPortQuery("isPropertyPortTarget", shared, "A"));
    EXPECT_FALSE(askPortQuery("isPropertyPortTarget", shared, "C"));
    EXPECT_TRUE(askPortQuery("isPropertyPortControl", shared, "C"));
    EXPECT_FALSE(askPortQuery("isPropertyPortControl", shared, "A"));
    // The first question again, but with nIn 1 the class name is not passed on: the answer turns
    // from true to false and no error is raised.
    EXPECT_FALSE(askPortQuery("isPropertyPortTarget", shared, "A", 1));
    // An inherited paired property is a target of the subclass, not of its superclass.
    const std::string derived = std::string(kPrefix) + "Derived";
    Object sub(derived.c_str());
    EXPECT_TRUE(askPortQuery("isPropertyPortTarget", derived, "Gain"));
    EXPECT_FALSE(askPortQuery("isPropertyPortTarget", std::string(kPrefix) + "Base", "Gain"));
}

} // namespace
