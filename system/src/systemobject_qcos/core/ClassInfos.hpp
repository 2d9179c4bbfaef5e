// Class infos of the framework's built-in classes: their answers to the class-object system and
// their define, create and destroy hooks.
#pragma once

#include <qcos/COSClass.hpp>

namespace soqcos {

// Base of the framework's class infos. The define hook of every derived class info stores its
// two arguments here before it declares anything; method infos made during the definition read
// them back (definingClass(), definitionContext()).
class CommonCI : public qcos::COSClassInfo {
public:
    CommonCI() = default;
    ~CommonCI() override = default;

    const char* getDetailedDescription() const override { return nullptr; }
    bool canOtherClassContainThisClass(const char* other) const override;
    bool canThisClassContainOtherClass(const char* other) const override;
    bool isHandleClass() const override { return true; }
    int getConnectAccess() const override { return 5; }
    int getConnectivity() const override { return 0; }
    bool isAbstract() const override { return true; }
    // No per-object data: the class infos that keep some override both hooks.
    void* createInstanceData(qcos::COSInterface* object) override;
    void destroyInstanceData(qcos::COSInterface* object, void* data) override;

    // The class whose definition is running or ran last; null before the first definition.
    qcos::COSClass* definingClass() const { return definingClass_; }
    // The definition context the define hook received; null before the first definition.
    const qcos::COSClient* definitionContext() const { return definitionContext_; }

protected:
    void storeDefinitionArguments(qcos::COSClass* cls, const qcos::COSClient* context) {
        definingClass_ = cls;
        definitionContext_ = context;
    }

private:
    const qcos::COSClient* definitionContext_ = nullptr;
    qcos::COSClass* definingClass_ = nullptr;
};

// "quarn.system.SystemImpl": default bodies of the overridable ...Impl methods.
class AuthorSystemImplCI final : public CommonCI {
public:
    const char* getName() const override { return "SystemImpl"; }
    const char* getDescription() const override { return "Base class for all System objects"; }
    bool isHidden() const override { return true; }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) override;
};

// Base of the hidden class infos whose classes keep their members' records through the System
// meta-class ("quarn.system.SysObjCustomMetaClass").
class CustomMetaDataCI : public CommonCI, public qcos::COSUseCustomMetaData {
public:
    bool isHidden() const override { return true; }
    int getArrayNature() const override { return 1; }
    qcos::COSNameID getCustomMetaClassID() const override;
};

// "quarn.system.SystemInterface": the public methods of every System object. Its create hook
// makes the object's Instance, kept by the host under the class's name ID.
class UserSystemInterfaceCI final : public CustomMetaDataCI {
public:
    UserSystemInterfaceCI() = default;
    ~UserSystemInterfaceCI() override;

    const char* getName() const override { return "SystemInterface"; }
    const char* getDescription() const override {
        return "Public QUARN API for all System objects";
    }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) override;
    // Returns the object's new soqcos::Instance (owning a new SysObj).
    void* createInstanceData(qcos::COSInterface* object) override;
    // Destroys the Instance; null is ignored.
    void destroyInstanceData(qcos::COSInterface* object, void* data) override;
    // The class was redefined: the Instance gets an empty method cache, the new class and its
    // record; its SysObj and plug-in data stay.
    void updateInstance(void* data) override;
};

// "quarn.system.SysObjCustomMetaClass": the meta-class of every System class. Its per-object
// data (one per class that uses it) is a MetaClassState holding the class record.
class CustomMetaClassCI final : public qcos::COSCustomMetaClass {
public:
    const char* getName() const override { return "SysObjCustomMetaClass"; }
    const char* getDescription() const override {
        return "Custom meta-data class info for System objects";
    }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) override;
    void* createInstanceData(qcos::COSInterface* classObject) override;
    void destroyInstanceData(qcos::COSInterface* classObject, void* data) override;
    qcos::COSNameID getMetaPropertyClassID() const override;

    void validateClassDefinition(qcos::COSClass* builder) override;
    void configureClassMembers(qcos::COSClass* builder) override;
    void customSetProperty(const qcos::COSClient* client, qcos::COSInterfacePtr& object,
                           qcos::COSInterfacePtr& property, qcos::COSValue value) override;
    qcos::COSValue customGetProperty(const qcos::COSClient* client, qcos::COSInterfacePtr& object,
                                     qcos::COSInterfacePtr& property) override;
    void releaseCustomPropertyValue(const qcos::COSClient* client, qcos::COSInterfacePtr& object,
                                    qcos::COSInterfacePtr& property, qcos::COSValue value) override;
};

// "quarn.system.CustomMetaProp": the meta-property of System class properties. Its per-object
// data (one per property member) is a MetaPropertyState holding the property record.
class CustomMetaPropCI final : public qcos::COSClassInfo {
public:
    const char* getName() const override { return "CustomMetaProp"; }
    const char* getDescription() const override {
        return "Custom meta-data property info for S-Components";
    }
    const char* getDetailedDescription() const override { return nullptr; }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) override;
    void* createInstanceData(qcos::COSInterface* propertyObject) override;
    void destroyInstanceData(qcos::COSInterface* propertyObject, void* data) override;
    bool isHandleClass() const override { return true; }
    int getConnectAccess() const override { return 1; }
    int getConnectivity() const override { return 3; }
};

// "quarn.system.SystemAttributes": get, set, pvParse and the display.
class SystemAttributesCI final : public CustomMetaDataCI {
public:
    const char* getName() const override { return "SystemAttributes"; }
    const char* getDescription() const override {
        return "Base class for System object custom property attributes";
    }
    // Records the class ID, declares the superclasses and adds the methods.
    void defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) override;
    // The object's new display state (core/ObjectDisplay.hpp), all fields zero.
    void* createInstanceData(qcos::COSInterface* object) override;
    // Destroys the display state; null is ignored.
    void destroyInstanceData(qcos::COSInterface* object, void* data) override;
};

// Base of the four mixin class infos of "quarn.system.mixin": concrete (not abstract) classes.
class MixinCI : public CommonCI {
public:
    bool isAbstract() const override { return false; }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) override;
};

// "quarn.system.mixin.NondirectCore": an object's step split into output and update. Its
// per-object data is the object's Nondirect method cache (mixins/NondirectClass.hpp); the hooks
// are defined there.
class NondirectCI final : public MixinCI {
public:
    const char* getName() const override { return "NondirectCore"; }
    const char* getDescription() const override { return "Output Update mixin for System objects"; }
    // Records the class ID, declares "handle" and adds the 6 methods.
    void defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) override;
    // A new method cache with every slot empty (allocation failures throw).
    void* createInstanceData(qcos::COSInterface* object) override;
    void destroyInstanceData(qcos::COSInterface* object, void* data) override;
    // The class was redefined: every slot is emptied, so each method is looked up again.
    void updateInstance(void* data) override;
};

// "quarn.system.mixin.PropagatesCore": the questions the block diagram asks while it compiles
// a model. Its per-object data is the object's propagates method cache
// (mixins/PropagatesClass.hpp); the hooks are defined there.
class PropagatesCI final : public MixinCI {
public:
    const char* getName() const override { return "PropagatesCore"; }
    const char* getDescription() const override {
        return "Mixin for System objects to enable model compilation (propagation)";
    }
    // Records the class ID, declares "handle" and adds the 26 methods.
    void defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) override;
    // A new method cache with every slot empty (allocation failures throw).
    void* createInstanceData(qcos::COSInterface* object) override;
    void destroyInstanceData(qcos::COSInterface* object, void* data) override;
    // The class was redefined: every slot is emptied, so each method is looked up again.
    void updateInstance(void* data) override;
};

// Base of the two sample-time mixins' class infos. Each object keeps a two-slot method cache
// under the class's name ID, from the create hook to the destroy hook; updateInstance empties it.
// These hooks are in mixins/SampleTimeSupport.cpp, the define hooks in mixins/SampleTime.cpp and
// mixins/SampleTimeInternal.cpp.
class SampleTimeMixinCI : public MixinCI {
public:
    void* createInstanceData(qcos::COSInterface* object) override;
    void destroyInstanceData(qcos::COSInterface* object, void* data) override;
    void updateInstance(void* data) override;
};

class SampleTimeInternalCI final : public SampleTimeMixinCI {
public:
    const char* getName() const override { return "SampleTimeInternalCore"; }
    const char* getDescription() const override {
        return "Internal Sample Time mixin for System objects";
    }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) override;
};

class SampleTimeCI final : public SampleTimeMixinCI {
public:
    const char* getName() const override { return "SampleTimeCore"; }
    const char* getDescription() const override { return "Sample Time mixin for System objects"; }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) override;
};

// The class ID of "quarn.system.SystemAttributes", kept by its define hook (empty before).
qcos::COSNameID getSystemAttributesClassID();

} // namespace soqcos
