// Tests of dispatch through the method cache, authored-method tests and "Set" properties.
#include "core/MethodCache.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>

#include "MessageAssertions.hpp"

namespace soqcos {
namespace {

using testing_support::str;

TEST(MethodSlots, TableGivesIndicesAndNames) {
    // The numbers index the method cache, so they are pinned here: inserting a slot in the middle
    // of the enumeration would shift the later ones and fail this test.
    EXPECT_EQ(static_cast<int>(MethodSlot::stepImpl), 0);
    EXPECT_EQ(static_cast<int>(MethodSlot::getNumInputs), 43);
    EXPECT_EQ(static_cast<int>(MethodSlot::getNumOutputs), 44);
    EXPECT_EQ(static_cast<int>(MethodSlot::propagatedInputSize), 61);
    EXPECT_STREQ(methodSlotName(MethodSlot::stepImpl), "stepImpl");
    EXPECT_STREQ(methodSlotName(MethodSlot::isInactiveProperty), "isInactiveProperty");
    // A reserved slot has a null name, so code that uses the name as text has to test for null
    // first.
    for (int reserved : {16, 52, 54, 56, 57, 58, 59, 60}) {
        EXPECT_EQ(methodSlotName(static_cast<MethodSlot>(reserved)), nullptr)
            << "slot " << reserved << " is reserved";
    }
}

TEST(SetSuffix, StripSetSuffixTable) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // The last three characters are dropped without a look at what they are: ModeSet gives Mode,
    // but Mode gives M. Names shorter than three characters stay as they are. A caller that needs
    // a real suffix asks endsWithSetSuffix first.
    const Case cases[] = {
        {"ModeSet", "Mode"}, {"Set", ""}, {"Se", "Se"}, {"", ""}, {"Mode", "M"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stripSetSuffix(c.name), c.expected) << c.name;
    }
}

TEST(SetSuffix, EndsWithSetSuffixIsCaseSensitive) {
    struct Case {
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"ModeSet", true}, {"Set", true}, {"Modeset", false}, {"Se", false}, {"SetMode", false},
    };
    for (const Case& c : cases) {
        // Only the name is filled in, which is enough because the answer depends on the name
        // alone. The suffix may be the whole name, as in Set, but must stand at the end, so
        // SetMode fails.
        impl::MetaProperty record;
        record.propertyName = qcos::COSNameID(c.name);
        EXPECT_EQ(endsWithSetSuffix(record), c.expected) << c.name;
    }
}

TEST(MethodCacheHost, FrameworkClassesAndTheSystemClassID) {
    EXPECT_EQ(getSystemClassID(), qcos::COSNameID("quarn.System"));
    const qcos::COSClass* impl = qcos::COSClass::getClassInterface("quarn.system.SystemImpl");
    ASSERT_NE(impl, nullptr);
    EXPECT_TRUE(isFrameworkClass(impl));
    const qcos::COSClass* adaptor = qcos::COSClass::getClassInterface("quarn.system.SystemAdaptor");
    ASSERT_NE(adaptor, nullptr);
    EXPECT_TRUE(isFrameworkClass(adaptor));
    // The counterexample: a class that exists in the host but is not one of the framework's, so
    // false is not the result of a failed class lookup.
    const qcos::COSClass* handle = qcos::COSClass::getClassInterface("handle");
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(isFrameworkClass(handle));
}

// Bodies record which version of stepImpl ran.
std::vector<std::string>& stepLog() {
    // Created at the first call and shared by the method bodies of every definition of the class,
    // so a test clears it before the steps that it wants to count.
    static std::vector<std::string> log;
    return log;
}

// Calling this again with another version redefines the same class name, which is how the tests
// below trigger an update of live objects.
void defineStepper(const char* version) {
    using namespace host::authoring;
    // The body runs long after this function has returned, so it captures a string by value and
    // not the caller's pointer.
    const std::string v = version;
    ClassDef("t.methodcache.Stepper")
        .inherits("quarn.System")
        .method(Method("stepImpl").in("obj").access(qcos::kAccessProtected).body([v](Call&) {
            stepLog().push_back(v);
        }))
        .method(Method("other").in("obj").body([](Call&) { stepLog().push_back("other"); }))
        .define();
}

// Gives null when the class has no method of that name. The class itself must be defined, because
// its pointer is used at once.
const qcos::COSMethodInfo* firstMethod(const char* cls, const char* name) {
    const qcos::COSClass* c = qcos::COSClass::getClassInterface(cls);
    const std::vector<qcos::COSInterface*> methods = c->getMethodsNamed(name);
    return methods.empty() ? nullptr : qcos::cosiToMethod(methods.front());
}

// Runs stepImpl through the cache with the object as the single argument and no outputs, hence the
// null output array with a count of 0.
void step(impl::Instance* instance, const qxArray* obj) {
    int nOut = 0;
    // The value type is built from a non-const pointer, so the const of the parameter has to be
    // cast away here.
    const qcos::COSValue in[] = {const_cast<qxArray*>(obj)};
    callCachedMethod<MethodSlot::stepImpl>(instance, nOut, nullptr, 1, in, "stepImpl");
}

TEST(MethodCacheHost, StepImplIsResolvedOnceAndAgainAfterRedefinition) {
    defineStepper("v1");
    const matrix::unique_array obj(host::construct("t.methodcache.Stepper"));
    ASSERT_NE(obj, nullptr);
    Instance* inst = getInstance(omGetLiveArrayElement(obj.get(), 0));
    ASSERT_NE(inst, nullptr);
    impl::Instance* impl = inst->getImpl();
    // A reference to the pointer inside the instance's cache. Later reads therefore see what a
    // call has stored, and an assignment plants a method in the cache.
    const qcos::COSMethodInfo*& slot = methodCacheSlot(*impl, MethodSlot::stepImpl);
    EXPECT_EQ(slot, nullptr) << "a new object starts with an empty cache";

    stepLog().clear();
    // The slot is empty, so this call looks the method up by name and stores it. The next call
    // finds the slot filled.
    step(impl, obj.get());
    EXPECT_EQ(slot, firstMethod("t.methodcache.Stepper", "stepImpl")) << "resolved into slot 0";
    step(impl, obj.get());
    EXPECT_EQ(stepLog(), (std::vector<std::string>{"v1", "v1"}));

    // A filled slot is used without any look-up: plant another method and watch it run.
    const qcos::COSMethodInfo* resolved = slot;
    // The step helper still passes the name stepImpl. If the name were looked up again, v1 would
    // be logged instead of other.
    slot = firstMethod("t.methodcache.Stepper", "other");
    stepLog().clear();
    step(impl, obj.get());
    EXPECT_EQ(stepLog(), (std::vector<std::string>{"other"})) << "the cached method runs";
    slot = resolved;

    // Redefinition: the instance update gives the object a fresh cache.
    defineStepper("v2");
    // The implementation pointer is fetched again because the earlier one, and the slot reference
    // taken from it, belong to the state before the redefinition.
    impl = inst->getImpl();
    EXPECT_EQ(methodCacheSlot(*impl, MethodSlot::stepImpl), nullptr)
        << "the instance update empties the cache";
    stepLog().clear();
    step(impl, obj.get());
    EXPECT_EQ(stepLog(), (std::vector<std::string>{"v2"}));
    // The expected method is also asked for again, so the comparison is with the method of the new
    // definition.
    EXPECT_EQ(methodCacheSlot(*impl, MethodSlot::stepImpl),
              firstMethod("t.methodcache.Stepper", "stepImpl"));
}

TEST(MethodCacheHost, MissingMethodRaisesMethodNotFoundAndLeavesTheSlotEmpty) {
    // Defining the class here keeps the test independent of whether the previous one ran and of
    // the version that it left behind.
    defineStepper("v1");
    const matrix::unique_array obj(host::construct("t.methodcache.Stepper"));
    Instance* inst = getInstance(omGetLiveArrayElement(obj.get(), 0));
    ASSERT_NE(inst, nullptr);
    // A local pointer takes the place of a cache slot. Being null, it makes callMethodDirect look
    // the name up.
    const qcos::COSMethodInfo* slot = nullptr;
    const qcos::COSValue in[] = {obj.get()};
    int nOut = 0;
    try {
        callMethodDirect(inst, nOut, nullptr, 1, in, "noSuchMethodImpl", slot);
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below cannot swallow it.
        FAIL() << "expected methodNotFound";
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageID().id(), "QUARN:system:methodNotFound");
        // The count is checked fatally because the next line reads element 0.
        ASSERT_EQ(e.getMessageID().arguments.size(), 1u);
        EXPECT_EQ(e.getMessageID().arguments[0], str("noSuchMethodImpl"));
        EXPECT_EQ(e.getClassName(), "t.methodcache.Stepper");
    }
    // With the slot still null, a later call looks the name up again and can find a method that
    // has been defined in the meantime.
    EXPECT_EQ(slot, nullptr) << "only successful look-ups are stored";
}

TEST(MethodCacheHost, AuthoredVersusInheritedMethods) {
    using namespace host::authoring;
    ClassDef("t.methodcache.Authored")
        .inherits("quarn.System")
        .method(Method("setupImpl").in("obj").in("u").access(qcos::kAccessProtected))
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u")
                    .in("v")
                    .out("y")
                    .out("z")
                    .access(qcos::kAccessProtected))
        .define();
    // One fixed input stands before varargin, which shows further down that a variable list gives
    // -1 and not the number of fixed arguments.
    ClassDef("t.methodcache.Variadic")
        .inherits("quarn.System")
        .method(Method("stepImpl").in("obj").varargin().varargout().access(qcos::kAccessProtected))
        .define();
    const qcos::COSClass* authored = qcos::COSClass::getClassInterface("t.methodcache.Authored");
    const qcos::COSClass* variadic = qcos::COSClass::getClassInterface("t.methodcache.Variadic");
    ASSERT_NE(authored, nullptr);
    ASSERT_NE(variadic, nullptr);

    EXPECT_TRUE(isMethodAuthored(authored, "setupImpl"));
    EXPECT_FALSE(isMethodAuthored(authored, "noSuchMethodImpl"));

    // Inherited from an author's class still counts as authored.
    ClassDef("t.methodcache.AuthoredChild").inherits("t.methodcache.Authored").define();
    // The child declares no method, so the answers below come from the definitions in its
    // superclass.
    const qcos::COSClass* child = qcos::COSClass::getClassInterface("t.methodcache.AuthoredChild");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(isMethodAuthored(child, "setupImpl"));
    EXPECT_EQ(getAuthoredMethodNumInputs(child, "stepImpl"), 3);

    ASSERT_NE(getAuthoredMethodSignature(authored, "stepImpl"), nullptr);
    // The object counts as an input: obj, u and v make 3, and setupImpl with obj and u makes 2.
    EXPECT_EQ(getAuthoredMethodNumInputs(authored, "stepImpl"), 3) << "stepImpl(obj, u, v)";
    EXPECT_EQ(getAuthoredMethodNumOutputs(authored, "stepImpl"), 2);
    EXPECT_EQ(getAuthoredMethodNumInputs(authored, "setupImpl"), 2);
    EXPECT_EQ(getAuthoredMethodNumInputs(variadic, "stepImpl"), -1) << "stepImpl(obj, varargin)";
    EXPECT_EQ(getAuthoredMethodNumOutputs(variadic, "stepImpl"), -1) << "varargout";
}

TEST(MethodCacheHost, InheritedFrameworkMethodIsNotAuthored) {
    using namespace host::authoring;
    ClassDef("t.methodcache.SetupOnly")
        .inherits("quarn.System")
        .method(Method("setupImpl").in("obj").access(qcos::kAccessProtected))
        .define();
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface("t.methodcache.SetupOnly");
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(isMethodAuthored(cls, "setupImpl"));

    // The method is first shown to exist in the class. The later false is then due to the class
    // that defines it, unlike the false for noSuchMethodImpl, which has no definition.
    const std::vector<qcos::COSInterface*> release = cls->getMethodDefinitionsNamed("releaseImpl");
    ASSERT_FALSE(release.empty()) << "releaseImpl is inherited from the framework's defaults";
    EXPECT_EQ(qcos::cosiClassOfMember(release.front())->getNameID(),
              qcos::COSNameID("quarn.system.SystemImpl"));
    EXPECT_FALSE(isMethodAuthored(cls, "releaseImpl"))
        << "the first definition belongs to quarn.system.SystemImpl";
    EXPECT_EQ(getAuthoredMethodSignature(cls, "releaseImpl"), nullptr);
    // A method that is not authored gives -1, the same value as one with a variable list. Callers
    // that must tell the two apart ask isMethodAuthored as well.
    EXPECT_EQ(getAuthoredMethodNumInputs(cls, "releaseImpl"), -1) << "not authored";
    EXPECT_EQ(getAuthoredMethodNumOutputs(cls, "releaseImpl"), -1) << "not authored";
}

TEST(MethodCacheHost, ForEachSetPropertyVisitsOwnSetPropertiesWithADefaultOfTheClass) {
    using namespace host::authoring;
    // Only ModeSet meets each condition for SourceSet. Mode and Source lack the suffix, and Source
    // does so despite a fitting default. EmptySet has an empty default, NumberSet and FlagSet have
    // defaults of other classes, and NoDefaultSet has none.
    ClassDef("t.methodcache.SetProps")
        .inherits("handle")
        .property(Prop("Mode").defaultValue(qxCreateString("a")))
        .property(Prop("ModeSet").defaultValue(host::construct("quarn.system.SourceSet")))
        .property(Prop("EmptySet").defaultValue(omCreateQCOSEmpty("quarn.system.SourceSet")))
        .property(Prop("NumberSet").defaultValue(qxCreateDoubleScalar(1)))
        .property(Prop("NoDefaultSet"))
        .property(Prop("FlagSet").type("logical scalar").defaultValue(qxCreateLogicalScalar(true)))
        .property(Prop("Source").defaultValue(host::construct("quarn.system.SourceSet")))
        .define();
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface("t.methodcache.SetProps");
    ASSERT_NE(cls, nullptr);

    // A class record with one property record per declared property.
    impl::MetaClass record;
    // The class record's table holds plain pointers, so this vector owns the property records and
    // has to live as long as the table is walked.
    std::vector<std::unique_ptr<impl::MetaProperty>> properties;
    for (const char* name :
         {"Mode", "ModeSet", "EmptySet", "NumberSet", "NoDefaultSet", "FlagSet", "Source"}) {
        qcos::COSInterface* member = cls->findPropertyMember(name);
        ASSERT_NE(member, nullptr) << name;
        auto property = std::make_unique<impl::MetaProperty>();
        property->propertyInterface = qcos::COSInterfacePtr(member, 2);
        property->propertyName = qcos::COSNameID(name);
        // The pointer is entered before the move in the next line, after which property is null.
        // The record keeps its address when the vector takes over or grows.
        record.ownPropertyStates[property->propertyName] = property.get();
        properties.push_back(std::move(property));
    }

    std::vector<std::string> visited;
    forEachSetProperty(record, "quarn.system.SourceSet", [&visited](impl::MetaProperty& p) {
        visited.push_back(p.propertyName.str());
    });
    EXPECT_EQ(visited, std::vector<std::string>{"ModeSet"});

    visited.clear();
    // The class is a parameter and not fixed to SourceSet: with double, the default 1 of NumberSet
    // fits and ModeSet drops out. FlagSet is left out again, as its default is logical.
    forEachSetProperty(record, "double", [&visited](impl::MetaProperty& p) {
        visited.push_back(p.propertyName.str());
    });
    EXPECT_EQ(visited, std::vector<std::string>{"NumberSet"});
}

} // namespace
} // namespace soqcos
