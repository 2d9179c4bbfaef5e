// Objects, classes, class infos and custom meta-classes of the class-object system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <qcos/COSClient.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSProp.hpp>
#include <qcos/COSValue.hpp>
#include <qcos/HostAllocated.hpp>
#include <qcos/Refcount.hpp>

namespace qcos {

class COSClass;
class COSClassInfo;
class COSInterfacePtr;
class COSMethodInfo;
class COSPropInfo;
class COSDataType;

// What an interface stands for.
enum class COSKind { Object, Class, Method, Property };

// An object of the class-object system: a plain object, a class object (an instance of its
// meta-class), a method member or a property member (an instance of its meta-property class).
// Every one can carry per-object data under class name IDs and property values.
class COSInterface {
public:
    COSInterface(const COSInterface&) = delete;
    COSInterface& operator=(const COSInterface&) = delete;
    virtual ~COSInterface();

    COSKind kind() const { return kind_; }
    // The class of this object (for a class object: its meta-class; may be null for the roots).
    COSClass* getClass() const { return class_; }

    // Per-object data that the create hook of class `classID` returned for this object.
    void* getObjectData(const COSNameID& classID) const;
    void setObjectData(const COSNameID& classID, void* data);

    // The property member of this object's class with that name, or null.
    COSInterface* findProperty(const char* name) const;
    // Property access through a client: the host checks access, validates a value against the
    // property's type, and routes to the custom hooks of the class's meta-class where they are
    // switched on. A value returned by getPropertyValue is owned by the caller and is released
    // with releasePropertyValue. setPropertyValue does not take ownership.
    COSValue getPropertyValue(const COSClient* client, COSInterface* property);
    void setPropertyValue(const COSClient* client, COSInterface* property, COSValue value);
    void releasePropertyValue(const COSClient* client, COSInterface* property, COSValue value);
    // By name, for the public client; arrays in and out (the out value is owned by the caller).
    qxArray* getPropertyArray(const char* name, const COSClient* client = COSGetPublicClient());
    void setPropertyArray(const char* name, const qxArray* value,
                          const COSClient* client = COSGetPublicClient());

    // Deletion: a request marks the deletion under way; the object counts as deleted once a
    // delete called through the host's call entry has run, or when it is being destroyed (its
    // last owning reference gone). A handle object's delete method runs before it is destroyed.
    bool isDeletionUnderWay() const { return deleting_; }
    bool isDeleted() const { return deleted_; }
    void requestDeletion(const COSClient* client);

    // Raw storage of property values (bypassing get and set methods and custom hooks). The store
    // keeps its own copies; `get` returns a new value owned by the caller.
    COSValue storageGet(const COSNameID& property, bool isRawScalar) const;
    void storageSet(const COSNameID& property, COSValue value, bool isRawScalar);
    bool storageHas(const COSNameID& property) const;

    int referenceCount() const { return refs_; }

protected:
    COSInterface(COSKind kind, COSClass* cls);
    void setClass(COSClass* cls) { class_ = cls; }

private:
    friend void cosRetain(COSInterface*) noexcept;
    friend void cosRelease(COSInterface*) noexcept;
    friend class COSHostAccess;

    struct Stored {
        COSValue value;
        bool isRawScalar = false;
    };

    COSKind kind_;
    COSClass* class_;
    int refs_ = 0;
    bool deleting_ = false;
    bool deleted_ = false;
    bool dataCreated_ = false;
    std::vector<std::pair<COSNameID, void*>> objectData_;
    std::unordered_map<COSNameID, Stored> storage_;
};

// Reference to an interface. Reference type 1 owns (keeps a plain object alive); type 2 does not.
class COSInterfacePtr {
public:
    COSInterfacePtr() = default;
    COSInterfacePtr(COSInterface* p, int referenceType = 1); // NOLINT
    COSInterfacePtr(const COSInterfacePtr& o);
    COSInterfacePtr(COSInterfacePtr&& o) noexcept;
    COSInterfacePtr& operator=(const COSInterfacePtr& o);
    COSInterfacePtr& operator=(COSInterfacePtr&& o) noexcept;
    ~COSInterfacePtr();

    COSInterface* get() const { return p_; }
    COSInterface* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const COSInterfacePtr& o) const { return p_ == o.p_; }
    bool operator!=(const COSInterfacePtr& o) const { return p_ != o.p_; }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }
    bool operator!=(std::nullptr_t) const { return p_ != nullptr; }
    int getReferenceType() const { return type_; }
    void setReferenceType(int type);
    // Drops the reference; the pointer becomes null.
    void release();

private:
    COSInterface* p_ = nullptr;
    int type_ = 1;
};

// Iteration over member lists.
class COSIterator {
public:
    explicit COSIterator(std::vector<COSInterface*> items) : items_(std::move(items)) {}
    bool hasMoreElements() const { return pos_ < items_.size(); }
    COSInterfacePtr nextElement() { return COSInterfacePtr(items_[pos_++], 2); }

private:
    std::vector<COSInterface*> items_;
    std::size_t pos_ = 0;
};

template <class T> class COSVisitor {
public:
    virtual ~COSVisitor() = default;
    // Return false to stop the visit.
    virtual bool visit(T item) = 0;
};

// A class. While the class is being defined, the class object is the builder that the hooks get.
class COSClass : public COSInterface {
public:
    // The class of that fully qualified name, defined on first request (its superclasses first);
    // null when no such class is known. A class under definition is returned as it stands.
    static COSClass* getClassInterface(const COSNameID& id);
    static COSClass* getClassInterface(const char* name) {
        return getClassInterface(COSNameID(name));
    }
    // The class without defining it: null when it is not defined or being defined.
    static COSClass* findDefinedClass(const COSNameID& id);

    const COSNameID& getNameID() const { return name_; }
    // The name within its package ("SystemInterface" for "quarn.system.SystemInterface").
    const char* getName() const { return shortName_.c_str(); }
    const std::string& getFullName() const { return name_.str(); }
    const std::string& getPackageName() const { return package_; }
    // The class info of a built-in class; null for host-language classes.
    COSClassInfo* getClassInfo() const { return info_; }
    // The definition context: a client with this class's access.
    const COSClient* getDefinitionContext() const { return &context_; }
    COSClass* getMetaClass() const { return getClass(); }
    bool isDefined() const { return state_ == State::Defined; }
    bool isBeingDefined() const { return state_ == State::Defining; }
    bool isHandle() const;
    bool isEnumeration() const { return enumeration_; }
    bool isAbstractClass() const;

    // Superclasses in declared order.
    const std::vector<COSClass*>& getSuperclasses() const { return supers_; }
    std::vector<COSNameID> getSuperclassNameIDs() const;
    // True when this class is, or derives from, the named class.
    bool isA(const COSNameID& id) const;
    bool isA(const char* name) const { return isA(COSNameID(name)); }
    // Derives from, not is.
    bool derivesFrom(const COSNameID& id) const { return id != name_ && isA(id); }

    // Member lists, inherited members included: own members first, then each superclass's list
    // in declared order (depth first). One entry per name: the most-derived definition.
    COSIterator getMethods() const;
    COSIterator getProperties() const;
    // Every definition of a method of that name, most-derived first: for calling, and for
    // definitions. The two lists agree.
    std::vector<COSInterface*> getMethodsNamed(const char* name) const;
    std::vector<COSInterface*> getMethodDefinitionsNamed(const char* name) const;
    COSInterface* findPropertyMember(const char* name) const;
    COSInterface* findMethodMember(const char* name) const;
    // Members this class itself declares, in order of addition.
    const std::vector<COSInterface*>& getOwnMethods() const { return ownMethods_; }
    const std::vector<COSInterface*>& getOwnProperties() const { return ownProps_; }
    void visitProperties(COSVisitor<COSInterface*>& visitor) const;

    // ---- builder operations (while the class is being defined) ----
    // Declares a superclass by name; it is defined first when needed. Throws when unknown.
    void addSuperclass(const COSNameID& name, bool isPrimary, int access, bool isVisible);
    // Takes ownership of the method info.
    void addMethodInfo(COSMethodInfo* info);
    // Takes ownership of the property info. With a meta-property class the property member
    // becomes an instance of it (its create hooks run).
    COSInterface* addPropInfo(COSPropInfo* info);
    COSInterface* addPropInfo(COSPropInfo* info, const COSNameID& metaPropertyClass);
    // Types visible to this class's definition (falls back to the repository).
    COSDataType* getTypeFromScope(const char* name) const;

    ~COSClass() override;

private:
    friend class COSHostAccess;
    enum class State { Declared, Defining, Defined, Failed };
    COSClass(const COSNameID& name, COSClass* metaClass);

    COSNameID name_;
    std::string shortName_;
    std::string package_;
    COSClassInfo* info_ = nullptr;
    COSClient context_;
    State state_ = State::Declared;
    bool enumeration_ = false;
    bool handle_ = true;
    bool abstract_ = false;
    std::vector<COSClass*> supers_;
    std::vector<COSInterface*> ownMethods_;
    std::vector<COSInterface*> ownProps_;
    std::vector<std::unique_ptr<COSInterface>> ownedMembers_;
    mutable std::vector<COSInterface*> flatMethods_;
    mutable std::vector<COSInterface*> flatProps_;
    // The first member of each name in the flat lists, by name (the names are copies kept in
    // memberNames_, so a key never outlives its characters).
    mutable std::vector<COSInterface*> uniqueMethods_; // the first of each name, in list order
    mutable std::vector<COSInterface*> uniqueProps_;
    mutable std::unordered_map<std::string_view, COSInterface*> methodsByName_;
    mutable std::unordered_map<std::string_view, COSInterface*> propsByName_;
    // For each name that more than one distinct method has: all of them, in flat-list order
    // (with methodsByName_, what getMethodsNamed answers).
    mutable std::unordered_map<std::string_view, std::vector<COSInterface*>> sharedMethodNames_;
    mutable std::deque<std::string> memberNames_;
    mutable bool flatValid_ = false;
    // The name IDs of this class and all its ancestors, sorted (isA is a binary search).
    mutable std::vector<std::uint32_t> ancestorIDs_;
    mutable bool ancestorsValid_ = false;
    // This class and its ancestors, each once, every base before the classes deriving from it
    // (what ancestorsBaseFirst answers); kept once the class is defined.
    mutable std::vector<COSClass*> baseFirst_;
    mutable bool baseFirstValid_ = false;
    friend std::vector<COSClass*> ancestorsBaseFirst(const COSClass* cls);
    void* hostDefinition_ = nullptr; // the host-language definition, when there is one
    void buildFlatLists() const;
    void buildAncestorIDs() const;
};

// Describes a built-in class: its answers and its hooks.
class COSClassInfo : public HostAllocated {
public:
    virtual ~COSClassInfo() = default;

    // The name within its package.
    virtual const char* getName() const = 0;
    virtual const char* getDescription() const { return ""; }
    virtual const char* getDetailedDescription() const { return ""; }
    virtual int getAccess() const { return kAccessPublic; }
    // Declares superclasses, methods and properties on `builder`.
    virtual void defineClass(COSClass* builder, const COSClient* definitionContext) = 0;
    // Per-object data for a new instance of the class (or of a subclass); kept by the host under
    // the class's name ID and handed to the destroy hook.
    virtual void* createInstanceData(COSInterface* object) = 0;
    virtual void destroyInstanceData(COSInterface* object, void* data) = 0;
    // The class was redefined: called for every live instance with its data.
    virtual void updateInstance(void* /*data*/) {}
    virtual bool isOkToDestroy() const { return true; }
    virtual bool isHidden() const { return false; }
    virtual bool isCompatibleInexactProperties() const { return false; }
    virtual bool isFullNameDisplayed() const { return false; }
    virtual bool isPropertyNameReservedByThisClass(const char* /*name*/) const { return false; }
    virtual bool canOtherClassContainThisClass(const char* /*other*/) const { return false; }
    virtual bool canThisClassContainOtherClass(const char* /*other*/) const { return false; }
    virtual bool isHandleClass() const { return false; }
    virtual bool isHandleCompatible() const { return false; }
    virtual bool isEnumeration() const { return false; }
    virtual int getConnectAccess() const { return 0; }
    virtual int getConnectivity() const { return 0; }
    virtual bool areChildrenSaved() const { return true; }
    virtual bool isAbstract() const { return false; }
    virtual bool useClassDefaultsOnLoad() const { return false; }
    virtual bool isSealed() const { return false; }
    virtual bool isPropertyTruncationAllowed() const { return false; }
    virtual bool isConstructedOnLoad() const { return false; }
    virtual bool arePropertiesCaseInsensitive() const { return false; }
    virtual bool isInstanceLeaf() const { return false; }
    virtual bool isDestructible() const { return true; }
    virtual bool isLocked() const { return false; }
    virtual bool attemptToLoadProperty(const char* /*name*/) const { return false; }
    virtual bool attemptToLoadMethod(const char* /*name*/) const { return false; }
    virtual bool attemptToLoadEvent(const char* /*name*/) const { return false; }
    virtual void instanceLoaded(COSInterface* /*object*/) {}
    virtual bool customSave() const { return false; }
    virtual bool customLoad() const { return false; }
    virtual const char* getModule() const { return ""; }
    virtual bool areClassFunctionsAllowed() const { return true; }
    virtual bool areExtensionMethodsAllowed() const { return false; }
    virtual bool usesRootRecords() const { return false; }
    virtual bool doEventsHaveSeparateNamespace() const { return false; }
    virtual bool doesInexactPropertyNameIssueWarning() const { return false; }
    virtual bool usesCustomChildrenList() const { return false; }
    // 0 none, 1 the class's objects are handle arrays with indexing of their own.
    virtual int getArrayNature() const { return 0; }
    virtual std::vector<COSInterface*> getChildrenOfInstance(COSInterface* /*object*/) const {
        return {};
    }
    virtual bool classIsAbstract() const { return isAbstract(); }
    virtual bool allowInstanceUpdates() const { return true; }
};

// Second base of a class info whose class (and every subclass) is an instance of a custom
// meta-class.
class COSUseCustomMetaData {
public:
    virtual COSNameID getCustomMetaClassID() const = 0;
    virtual ~COSUseCustomMetaData() = default;
};

class MetaClassBase : public COSClassInfo {};

// Class info of a custom meta-class: the classes that are its instances get their definitions
// checked and configured by it, and the properties switched onto custom set and get reach it.
class COSCustomMetaClass : public MetaClassBase {
public:
    // The meta-property class that properties of its instance classes are declared with.
    virtual COSNameID getMetaPropertyClassID() const = 0;
    virtual COSNameID getMetaMethodClassID() const { return {}; }
    virtual COSNameID getMetaEventClassID() const { return {}; }
    virtual COSNameID getMetaEnumeratedValueClassID() const { return {}; }
    // Hooks, called in this order when a class is defined.
    virtual void validateClassDefinition(COSClass* builder) = 0;
    virtual void configureClassMembers(COSClass* builder) = 0;
    // Property set and get of properties switched onto the custom hooks. The set hook does not
    // own `value`; a value returned by the get hook is handed back to the release hook.
    virtual void customSetProperty(const COSClient* client, COSInterfacePtr& object,
                                   COSInterfacePtr& property, COSValue value) = 0;
    virtual COSValue customGetProperty(const COSClient* client, COSInterfacePtr& object,
                                       COSInterfacePtr& property) = 0;
    virtual void releaseCustomPropertyValue(const COSClient* client, COSInterfacePtr& object,
                                            COSInterfacePtr& property, COSValue value) = 0;

    // Switch a property member onto the custom set or get hook.
    static void turnOnCustomSet(COSClass* builder, COSInterface* property);
    static void turnOnCustomGet(COSClass* builder, COSInterface* property);
    static bool isCustomSetOn(const COSInterface* property);
    static bool isCustomGetOn(const COSInterface* property);
    // The stored value, bypassing get and set methods: a new value owned by the caller, to be
    // released with releasePropertyValue.
    static COSValue getPropertyValue(COSInterface* object, COSInterface* property);
    // Stores a copy of `value` (not taken over).
    static void setPropertyValue(COSInterface* object, COSInterface* property, COSValue value);
    static void releasePropertyValue(COSInterface* object, COSInterface* property, COSValue value);
};

struct COSClassPtrHelper {
    static COSClass* getObject(const COSInterfacePtr& p);
};

// Member interfaces.
COSClass* cosiToClass(const COSInterface* i);
const COSMethodInfo* cosiToMethod(const COSInterface* i);
COSPropInfo* cosiToProp(const COSInterface* i);
// The class that defines a method or property member.
COSClass* cosiClassOfMember(const COSInterface* i);

// For a raw scalar type ("double scalar", "logical scalar"): the raw value as a new scalar array
// (owned by the caller), and a scalar array's value as the raw value (0 for null or empty).
qxArray* rawScalarToArray(const char* typeName, COSValue value);
COSValue arrayToRawScalar(const char* typeName, const qxArray* array);

// ---- COSPropCPPT ----
template <class State, class T> State* COSPropCPPT<State, T>::stateOf(COSInterface* object) const {
    return static_cast<State*>(object->getObjectData(definingClassID()));
}
template <class State, class T>
COSValue COSPropCPPT<State, T>::getValue(COSInterface* object) const {
    static_assert(std::is_same_v<T, bool>, "state properties are logical");
    State* s = stateOf(object);
    return COSValue::fromBool(s != nullptr && getter_(*s));
}
template <class State, class T>
void COSPropCPPT<State, T>::setValueWithConversion(COSInterface* object, COSValue value) const {
    if (State* s = stateOf(object)) {
        setter_(*s, value.bits() != 0);
    }
}
template <class State, class T>
void COSPropCPPT<State, T>::setValue(COSInterface* object, COSValue value) const {
    if (plainSetter_ != nullptr) {
        if (State* s = stateOf(object)) {
            plainSetter_(*s, value.bits() != 0);
        }
    }
}

} // namespace qcos
