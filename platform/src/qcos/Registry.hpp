// Private state of the class-object system: class sources, defined classes, live objects.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <host/Authoring.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSPackage.hpp>
#include <resource_core/BaseMsgID.hpp>

namespace qcos {

// Where a class comes from: a class info added to a package (built-in), or a host-language
// definition (authored and framework classes).
struct ClassSource {
    COSClassInfo* info = nullptr; // owned by its package
    std::shared_ptr<const host::authoring::ClassDef> def;
    std::string package;
};

struct Registry {
    std::unordered_map<COSNameID, ClassSource> sources;
    std::unordered_map<COSNameID, COSClass*> classes;    // defined or being defined
    std::vector<std::unique_ptr<COSClass>> ownedClasses; // every class object ever made
    std::unordered_set<COSInterface*> liveObjects;       // plain objects
    std::vector<std::unique_ptr<COSPackage>> topPackages;
    std::unordered_map<std::string, COSPackage*> packages; // by dotted name
    // Enumeration members: one object per member, alive for the life of the host.
    struct EnumMember {
        std::string name;
        std::int64_t value = 0;
    };
    std::unordered_map<const COSInterface*, EnumMember> enumMembers;
    std::unordered_map<std::string, COSInterface*> enumObjects; // "<class>.<member>"
};

// The registry lives for the whole process (never destroyed, so nothing that the host owns is
// freed while a component library may still use it at exit).
Registry& registry();

// Friend of the object types: the host's own operations on them.
class COSHostAccess {
public:
    static COSClass* newClass(const COSNameID& name, COSClass* metaClass);
    static void setState(COSClass* c, int state);
    static void setClassInfo(COSClass* c, COSClassInfo* info, const std::string& package);
    static void setHostDefinition(COSClass* c, const void* def);
    static const void* hostDefinition(const COSClass* c);
    static void setClassFlags(COSClass* c, bool handle, bool abstract, bool enumeration);
    static void setObjectClass(COSInterface* o, COSClass* c) { o->setClass(c); }
    static std::vector<std::pair<COSNameID, void*>>& objectData(COSInterface* o) {
        return o->objectData_;
    }
    static void setDeleted(COSInterface* o) { o->deleted_ = true; }
    static void invalidateFlatLists(COSClass* c) { c->flatValid_ = false; }
};

// Base-first linearisation of a class and its ancestors: every class after all of its
// superclasses, superclasses in declared order, each class once.
std::vector<COSClass*> ancestorsBaseFirst(const COSClass* cls);

// Runs the create hooks of every class info among the ancestors of `cls` (base first) for
// `object`, keeping the data under each class's name ID. On an exception the hooks already run
// are undone in reverse order.
void runCreateHooks(COSClass* cls, COSInterface* object);
void runDestroyHooks(COSInterface* object) noexcept;

// A new plain object of the class (abstract classes are refused). Its properties start with
// their factory defaults and its create hooks have run. Reference count 0.
COSInterface* createPlainObject(COSClass* cls);

// Whether a method member is called "delete".
bool cosiIsDeleteMethod(const COSInterface* member);

// Member access check used for calls and property access.
bool hasAccess(const COSClient* client, int access, const std::vector<std::string>& extended,
               const COSClass* definer);

// A new property or method member owned by its class.
std::unique_ptr<COSInterface> newMethodMember(COSClass* definer, COSMethodInfo* info);
std::unique_ptr<COSInterface> newPropertyMember(COSClass* definer, COSPropInfo* info,
                                                COSClass* metaPropertyClass);

// Applies a host-language definition to a class being defined.
void applyHostDefinition(COSClass* cls, const host::authoring::ClassDef& def);

// Re-defines a defined class and the defined classes that derive from it; live objects move to
// the new class objects and get their instance updates.
void redefineClass(const COSNameID& id);

// For a property declared with the type "<enumeration class> scalar": the member that a text
// value (a char row, a 0-by-0 char or a string scalar) names, as a new 1-by-1 array owned by the
// caller. Null when the type is another one or the value is no text (the type's own check then
// decides). A text that names no member of the class raises "quarnhost:cos:invalidValueForType"
// with the property name.
qxArray* enumerationMemberFromText(const COSDataType* type, COSValue value,
                                   const char* propertyName);

// Throws a host error with the given key and arguments.
[[noreturn]] void hostError(const char* key, std::vector<resource_core::MessageArgument> args = {});

} // namespace qcos
