// Answers of the framework's class infos to the class-object system.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <qcos/COSClass.hpp>

#include "core/ClassInfos.hpp"
#include "core/Instance.hpp"

namespace {

struct ClassInfoAnswers {
    const char* name;
    const char* description;
    bool hidden;
    bool abstract;
    int arrayNature;
    bool handle;
    int connectAccess;
    int connectivity;
    bool containsAll; // canOther/canThisClassContain... answer true
    bool nullDetailedDescription;
    const char* customMetaClass; // null: not a custom-meta-data user
};

struct Case {
    std::unique_ptr<qcos::COSClassInfo> info;
    ClassInfoAnswers expected;
};

template <class T> std::unique_ptr<qcos::COSClassInfo> make() { return std::make_unique<T>(); }

constexpr const char* kMeta = "quarn.system.SysObjCustomMetaClass";

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({make<soqcos::AuthorSystemImplCI>(),
                 {"SystemImpl", "Base class for all System objects", true, true, 0, true, 5, 0,
                  true, true, nullptr}});
    c.push_back({make<soqcos::UserSystemInterfaceCI>(),
                 {"SystemInterface", "Public QUARN API for all System objects", true, true, 1, true,
                  5, 0, true, true, kMeta}});
    c.push_back({make<soqcos::CustomMetaClassCI>(),
                 {"SysObjCustomMetaClass", "Custom meta-data class info for System objects", false,
                  false, 0, false, 0, 0, false, false, nullptr}});
    c.push_back({make<soqcos::CustomMetaPropCI>(),
                 {"CustomMetaProp", "Custom meta-data property info for S-Components", false, false,
                  0, true, 1, 3, false, true, nullptr}});
    c.push_back({make<soqcos::SystemAttributesCI>(),
                 {"SystemAttributes", "Base class for System object custom property attributes",
                  true, true, 1, true, 5, 0, true, true, kMeta}});
    c.push_back({make<soqcos::NondirectCI>(),
                 {"NondirectCore", "Output Update mixin for System objects", false, false, 0, true,
                  5, 0, true, true, nullptr}});
    c.push_back(
        {make<soqcos::PropagatesCI>(),
         {"PropagatesCore", "Mixin for System objects to enable model compilation (propagation)",
          false, false, 0, true, 5, 0, true, true, nullptr}});
    c.push_back({make<soqcos::SampleTimeInternalCI>(),
                 {"SampleTimeInternalCore", "Internal Sample Time mixin for System objects", false,
                  false, 0, true, 5, 0, true, true, nullptr}});
    c.push_back({make<soqcos::SampleTimeCI>(),
                 {"SampleTimeCore", "Sample Time mixin for System objects", false, false, 0, true,
                  5, 0, true, true, nullptr}});
    return c;
}

TEST(ClassInfos, AnswerAsTheirTable) {
    for (const Case& c : cases()) {
        const qcos::COSClassInfo& ci = *c.info;
        const ClassInfoAnswers& e = c.expected;
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(ci.getName(), e.name);
        EXPECT_STREQ(ci.getDescription(), e.description);
        EXPECT_EQ(ci.isHidden(), e.hidden);
        EXPECT_EQ(ci.isAbstract(), e.abstract);
        EXPECT_EQ(ci.getArrayNature(), e.arrayNature);
        EXPECT_EQ(ci.isHandleClass(), e.handle);
        EXPECT_EQ(ci.getConnectAccess(), e.connectAccess);
        EXPECT_EQ(ci.getConnectivity(), e.connectivity);
        for (const char* other : {"quarn.System", "anything", ""}) {
            EXPECT_EQ(ci.canOtherClassContainThisClass(other), e.containsAll) << other;
            EXPECT_EQ(ci.canThisClassContainOtherClass(other), e.containsAll) << other;
        }
        EXPECT_EQ(ci.getDetailedDescription() == nullptr, e.nullDetailedDescription);
        auto* custom = dynamic_cast<const qcos::COSUseCustomMetaData*>(&ci);
        if (e.customMetaClass == nullptr) {
            EXPECT_EQ(custom, nullptr);
        } else {
            ASSERT_NE(custom, nullptr);
            EXPECT_EQ(custom->getCustomMetaClassID(), qcos::COSNameID(e.customMetaClass));
        }
    }
}

TEST(ClassInfos, CustomMetaClassNamesItsMetaProperty) {
    soqcos::CustomMetaClassCI info;
    EXPECT_EQ(info.getMetaPropertyClassID(), qcos::COSNameID("quarn.system.CustomMetaProp"));
}

TEST(ClassInfos, DefineHookKeepsItsArguments) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SystemImpl");
    ASSERT_NE(cls, nullptr);
    auto* info = dynamic_cast<soqcos::CommonCI*>(cls->getClassInfo());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->definingClass(), cls);
    EXPECT_EQ(info->definitionContext(), cls->getDefinitionContext());

    soqcos::NondirectCI fresh;
    EXPECT_EQ(fresh.definingClass(), nullptr);
    EXPECT_EQ(fresh.definitionContext(), nullptr);
}

TEST(ClassInfos, SystemInterfaceDefinitionSetsTheInstanceKey) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SystemInterface");
    ASSERT_NE(cls, nullptr);
    auto* info = dynamic_cast<soqcos::UserSystemInterfaceCI*>(cls->getClassInfo());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(soqcos::systemInterfaceClassID, cls->getNameID());
}

} // namespace
