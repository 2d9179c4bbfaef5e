// Classes of the class-object system: definition on first use, member lists, builder operations.
#include "Registry.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>
#include <functional>
#include <unordered_set>

#include <foundation/except.hpp>
#include <qcos/COSDataType.hpp>
#include <qx/qxArray.hpp>

namespace qcos {

namespace except = foundation::core::except;

// Created on first use and never deleted, so classes and live objects can still be looked up while
// static objects are destroyed at program exit.
Registry& registry() {
    static Registry* r = new Registry();
    return *r;
}

namespace {

// Wraps one method description as a member. It has no class of its own (nullptr goes to the base),
// so unlike a property member it carries no per-object data and needs no create or destroy hooks.
class MethodMember final : public COSInterface {
public:
    MethodMember(COSClass* definer, COSMethodInfo* info)
        : COSInterface(COSKind::Method, nullptr), definer_(definer), info_(info),
          isDelete_(std::strcmp(info->getName(), "delete") == 0) {}
    ~MethodMember() override { delete info_; }
    COSClass* definer_;
    COSMethodInfo* info_; // owned
    bool isDelete_;       // the method is called "delete" (decided once)
};

class PropertyMember final : public COSInterface {
public:
    PropertyMember(COSClass* definer, COSPropInfo* info, COSClass* metaPropertyClass)
        : COSInterface(COSKind::Property, metaPropertyClass), definer_(definer), info_(info) {}
    ~PropertyMember() override {
        // The hooks run before the description is deleted, because a hook receives this member and
        // can still reach its description through cosiToProp.
        runDestroyHooks(this);
        delete info_;
    }
    COSClass* definer_;
    COSPropInfo* info_; // owned
};

class PlainObject final : public COSInterface {
public:
    explicit PlainObject(COSClass* cls) : COSInterface(COSKind::Object, cls) {}
};

// These numbers are cast straight to COSClass::State in setState, so the two lists must keep the
// same values.
enum { kDeclared = 0, kDefining = 1, kDefined = 2, kFailed = 3 };

COSNameID metaClassRoot() { return COSNameID("meta.class"); }
COSNameID metaPropertyRoot() { return COSNameID("meta.property"); }

// The meta-class that the class `id` is an instance of.
COSClass* chooseMetaClass(const COSNameID& id, const ClassSource& src,
                          const std::vector<COSClass*>& supers) {
    // The root meta-class has no meta-class itself. This ends the recursion: defining any other
    // class may define "meta.class" first, and that definition must not ask for itself again.
    if (id == metaClassRoot()) {
        return nullptr;
    }
    if (auto* custom = dynamic_cast<COSUseCustomMetaData*>(src.info)) {
        return COSClass::getClassInterface(custom->getCustomMetaClassID());
    }
    // The first superclass in declared order with a custom meta-class decides. With superclasses P
    // (plain) and Q (custom meta M), the new class gets M. A class defined by a class info comes
    // here with an empty list, as its superclasses are added only later.
    for (COSClass* s : supers) {
        COSClass* meta = s->getMetaClass();
        if (meta != nullptr && dynamic_cast<COSCustomMetaClass*>(meta->getClassInfo())) {
            return meta;
        }
    }
    return COSClass::getClassInterface(metaClassRoot());
}

// Splits at the last dot: "a.b.C" gives "C" here and "a.b" from packageOf. A name without a dot is
// its own short name and has an empty package.
std::string shortNameOf(const std::string& full) {
    auto dot = full.rfind('.');
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

std::string packageOf(const std::string& full) {
    auto dot = full.rfind('.');
    return dot == std::string::npos ? std::string() : full.substr(0, dot);
}

// Takes a class whose definition failed out of the name lookup, so that a later lookup starts
// again from the source. The object itself stays in ownedClasses, so pointers already handed out
// do not dangle. Its meta-class data is destroyed here.
void discardClass(COSClass* cls) {
    Registry& r = registry();
    r.classes.erase(cls->getNameID());
    COSHostAccess::setState(cls, kFailed);
    runDestroyHooks(cls);
}

// The classes whose superclasses are being looked up, innermost last: a class met again on that
// way derives from itself, which no definition may complete.
std::vector<COSNameID>& classesResolvingSuperclasses() {
    static auto* resolving = new std::vector<COSNameID>();
    return *resolving;
}

// Builds a class in a fixed order: superclasses, meta-class, registration by name, meta-class
// hooks, members, then the checks of a custom meta-class. An exception before registration leaves
// no trace of the class; a later one goes through discardClass.
COSClass* defineFromSource(const COSNameID& id, const ClassSource& src) {
    Registry& r = registry();
    std::vector<COSClass*> supers;
    if (src.def) {
        std::vector<COSNameID>& resolving = classesResolvingSuperclasses();
        // The class is not in r.classes yet, so a lookup of it from one of its superclasses comes
        // back to this function. If A names B and B names A, the list holds A, B when A is met
        // again, and the error is raised.
        if (std::find(resolving.begin(), resolving.end(), id) != resolving.end()) {
            hostError("circularInheritance", {id.str()});
        }
        resolving.push_back(id);
        // Removes the entry at the end of this block, also when a superclass fails to define. An
        // entry left behind would make the next attempt at this class look circular.
        struct PopOnExit {
            std::vector<COSNameID>& list;
            ~PopOnExit() { list.pop_back(); }
        } popOnExit{resolving};
        for (const std::string& s : src.def->supers_) {
            COSClass* sc = COSClass::getClassInterface(COSNameID(s));
            if (sc == nullptr) {
                hostError("undefinedClass", {s});
            }
            supers.push_back(sc);
        }
    }
    COSClass* meta = chooseMetaClass(id, src, supers);
    COSClass* cls = COSHostAccess::newClass(id, meta);
    COSHostAccess::setClassInfo(cls, src.info, src.package);
    COSHostAccess::setHostDefinition(cls, src.def.get());
    // Registered before its members exist, so code run by the hooks or the builder that looks the
    // name up gets this unfinished class instead of starting a second definition.
    r.classes[id] = cls;
    COSHostAccess::setState(cls, kDefining);
    try {
        // The meta-class data must exist before the builder runs, since defineClass and the custom
        // meta-class may store what they learn in it.
        if (meta != nullptr) {
            runCreateHooks(meta, cls);
        }
        if (src.info != nullptr) {
            src.info->defineClass(cls, cls->getDefinitionContext());
        } else {
            applyHostDefinition(cls, *src.def);
        }
        // Validation and configuration come after the members have been added but before the class
        // counts as defined, so a rejection here still discards it.
        COSClassInfo* metaInfo = meta != nullptr ? meta->getClassInfo() : nullptr;
        if (auto* custom = dynamic_cast<COSCustomMetaClass*>(metaInfo)) {
            custom->validateClassDefinition(cls);
            custom->configureClassMembers(cls);
        }
    } catch (...) {
        discardClass(cls);
        throw;
    }
    // From here on the class may keep its cached lists; until now each query rebuilt them.
    COSHostAccess::setState(cls, kDefined);
    return cls;
}

} // namespace

// ---- COSHostAccess ----
COSClass* COSHostAccess::newClass(const COSNameID& name, COSClass* metaClass) {
    // The registry owns every class made here and the rest of the code holds plain pointers.
    // Failed and replaced classes stay in that list too, which keeps old objects' class pointers
    // valid.
    auto cls = std::unique_ptr<COSClass>(new COSClass(name, metaClass));
    COSClass* raw = cls.get();
    registry().ownedClasses.push_back(std::move(cls));
    return raw;
}
void COSHostAccess::setState(COSClass* c, int state) {
    c->state_ = static_cast<COSClass::State>(state);
}
// Replaces the package that the constructor derived from the name with the one given by the
// source.
void COSHostAccess::setClassInfo(COSClass* c, COSClassInfo* info, const std::string& package) {
    c->info_ = info;
    c->package_ = package;
}
void COSHostAccess::setHostDefinition(COSClass* c, const void* def) {
    c->hostDefinition_ = const_cast<void*>(def);
}
const void* COSHostAccess::hostDefinition(const COSClass* c) { return c->hostDefinition_; }
void COSHostAccess::setClassFlags(COSClass* c, bool handle, bool abstract, bool enumeration) {
    c->handle_ = handle;
    c->abstract_ = abstract;
    c->enumeration_ = enumeration;
}

// ---- COSClass ----
COSClass::COSClass(const COSNameID& name, COSClass* metaClass)
    : COSInterface(COSKind::Class, metaClass), name_(name), shortName_(shortNameOf(name.str())),
      package_(packageOf(name.str())), context_(this) {}

COSClass::~COSClass() = default;

// Looks a class up by name and defines it on first use. The result may still be in the middle of
// its definition; callers that need a finished class use findDefinedClass, which never starts a
// definition. An empty or unknown name gives null, while a definition that fails throws.
COSClass* COSClass::getClassInterface(const COSNameID& id) {
    if (id.isEmpty()) {
        return nullptr;
    }
    Registry& r = registry();
    auto found = r.classes.find(id);
    if (found != r.classes.end()) {
        return found->second;
    }
    auto src = r.sources.find(id);
    if (src == r.sources.end()) {
        return nullptr;
    }
    ClassSource copy = src->second; // the source may be replaced while the class is defined
    return defineFromSource(id, copy);
}

COSClass* COSClass::findDefinedClass(const COSNameID& id) {
    Registry& r = registry();
    auto found = r.classes.find(id);
    return found != r.classes.end() && found->second->isDefined() ? found->second : nullptr;
}

// A class info answers for itself. A class defined by the host needs both the flag and "handle"
// among its ancestors, so the flag alone is not enough.
bool COSClass::isHandle() const {
    if (info_ != nullptr) {
        return info_->isHandleClass();
    }
    return handle_ && isA(COSNameID("handle"));
}

bool COSClass::isAbstractClass() const {
    return info_ != nullptr ? info_->isAbstract() : abstract_;
}

std::vector<COSNameID> COSClass::getSuperclassNameIDs() const {
    std::vector<COSNameID> ids;
    ids.reserve(supers_.size());
    for (const COSClass* s : supers_) {
        ids.push_back(s->getNameID());
    }
    return ids;
}

// Collects the name ids of the class and all its ancestors, sorted and without repeats. The
// sorting is what lets isA use a binary search; a base reached along two paths would otherwise
// appear twice.
void COSClass::buildAncestorIDs() const {
    if (ancestorsValid_) {
        return;
    }
    ancestorIDs_.clear();
    ancestorIDs_.push_back(name_.id());
    for (const COSClass* s : supers_) {
        s->buildAncestorIDs();
        ancestorIDs_.insert(ancestorIDs_.end(), s->ancestorIDs_.begin(), s->ancestorIDs_.end());
    }
    std::sort(ancestorIDs_.begin(), ancestorIDs_.end());
    ancestorIDs_.erase(std::unique(ancestorIDs_.begin(), ancestorIDs_.end()), ancestorIDs_.end());
    // Superclasses are added while the class is defined: only a defined class keeps the list.
    ancestorsValid_ = state_ == State::Defined;
}

bool COSClass::isA(const COSNameID& id) const {
    if (id == name_) {
        return true;
    }
    // An unfinished or replaced class walks its superclasses directly, because its list of ids is
    // not kept and would be built again for each question.
    if (state_ != State::Defined) {
        return std::any_of(supers_.begin(), supers_.end(),
                           [&](const COSClass* s) { return s->isA(id); });
    }
    buildAncestorIDs();
    return std::binary_search(ancestorIDs_.begin(), ancestorIDs_.end(), id.id());
}

namespace {
const char* memberName(const COSInterface* m);

using ClassOrder = std::vector<const COSClass*>;

// Merges the orders of the superclasses and the list of the superclasses themselves (C3): takes
// the first head that is in no other list's tail, so every class comes before each of its
// bases and the declared order of the superclasses is kept. False when no such head is left
// (two bases ordered one way in one list and the other way in another).
bool mergeC3(std::vector<ClassOrder> lists, ClassOrder& out) {
    auto inSomeTail = [&lists](const COSClass* c) {
        return std::any_of(lists.begin(), lists.end(), [c](const ClassOrder& l) {
            return l.size() > 1 && std::find(l.begin() + 1, l.end(), c) != l.end();
        });
    };
    for (;;) {
        lists.erase(std::remove_if(lists.begin(), lists.end(),
                                   [](const ClassOrder& l) { return l.empty(); }),
                    lists.end());
        if (lists.empty()) {
            return true;
        }
        const COSClass* next = nullptr;
        for (const ClassOrder& l : lists) {
            if (!inSomeTail(l.front())) {
                next = l.front();
                break;
            }
        }
        if (next == nullptr) {
            return false;
        }
        out.push_back(next);
        for (ClassOrder& l : lists) {
            if (!l.empty() && l.front() == next) {
                l.erase(l.begin());
            }
        }
    }
}

// For a hierarchy that C3 cannot order: the classes in depth-first order of first visit, each
// moved after every class that derives from it, so that a class still comes before its bases.
ClassOrder baseLastOrder(const COSClass* cls) {
    // Serves first as the list of classes already visited and then as the work list, from which
    // each class is taken once no class left in it names it as a direct superclass. Direct links
    // are enough, as the classes in between are still pending themselves.
    ClassOrder pending;
    std::function<void(const COSClass*)> visit = [&](const COSClass* c) {
        if (std::find(pending.begin(), pending.end(), c) != pending.end()) {
            return;
        }
        pending.push_back(c);
        for (const COSClass* s : c->getSuperclasses()) {
            visit(s);
        }
    };
    visit(cls);
    auto isBaseOfPending = [&pending](const COSClass* c) {
        return std::any_of(pending.begin(), pending.end(), [c](const COSClass* d) {
            const std::vector<COSClass*>& supers = d->getSuperclasses();
            return std::find(supers.begin(), supers.end(), c) != supers.end();
        });
    };
    ClassOrder out;
    while (!pending.empty()) {
        // The hierarchy has no cycle (a definition that would make one is refused while its
        // superclasses are looked up): some pending class is no base of another pending one.
        auto next = std::find_if_not(pending.begin(), pending.end(), isBaseOfPending);
        if (next == pending.end()) {
            assert(false && "a class hierarchy has no cycle");
            out.insert(out.end(), pending.begin(), pending.end());
            break;
        }
        out.push_back(*next);
        pending.erase(next);
    }
    return out;
}

// The order in which `cls` and its ancestors contribute their members: `cls` first, then its
// superclasses' orders merged (C3), each class once.
ClassOrder memberOrder(const COSClass* cls) {
    std::vector<ClassOrder> lists;
    const std::vector<COSClass*>& supers = cls->getSuperclasses();
    for (const COSClass* s : supers) {
        lists.push_back(memberOrder(s));
    }
    // The superclasses themselves form the last list to merge; without it their declared order
    // would not constrain the result.
    lists.emplace_back(supers.begin(), supers.end());
    ClassOrder out{cls};
    if (!mergeC3(std::move(lists), out)) {
        // Starts over from `cls`, since the merge may have filled `out` partly before it got
        // stuck.
        return baseLastOrder(cls);
    }
    return out;
}

} // namespace

// Builds all the member lists and name indexes in one pass for the lookups below, each of which
// calls it first. The lists keep a class's members in memberOrder, so a derived definition comes
// before the ones it overrides.
void COSClass::buildFlatLists() const {
    if (flatValid_) {
        return;
    }
    flatMethods_.clear();
    flatProps_.clear();
    for (const COSClass* c : memberOrder(this)) {
        flatMethods_.insert(flatMethods_.end(), c->ownMethods_.begin(), c->ownMethods_.end());
        flatProps_.insert(flatProps_.end(), c->ownProps_.begin(), c->ownProps_.end());
    }
    // The first member of a name is the most-derived definition: later ones do not replace it.
    methodsByName_.clear();
    propsByName_.clear();
    memberNames_.clear();
    auto index = [this](std::unordered_map<std::string_view, COSInterface*>& byName,
                        std::vector<COSInterface*>& firstOfEach,
                        const std::vector<COSInterface*>& members) {
        firstOfEach.clear();
        for (COSInterface* m : members) {
            const char* name = memberName(m);
            if (byName.find(name) == byName.end()) {
                // The map's key is a view of the text stored in memberNames_, not of the
                // description's own name. That text must live as long as the maps and stay where
                // it is, so the names are cleared only together with them.
                byName.emplace(memberNames_.emplace_back(name), m);
                firstOfEach.push_back(m);
            }
        }
    };
    index(methodsByName_, uniqueMethods_, flatMethods_);
    index(propsByName_, uniqueProps_, flatProps_);
    // Most names have one method: only the others get a list. A class inherited along two
    // paths lists its methods twice: each method is kept once.
    sharedMethodNames_.clear();
    // With f of D, g of D and f of B in the flat list, only the last differs from the first method
    // of its name. So "f" gets the list {f of D, f of B}, and "g" stays in methodsByName_ alone.
    for (COSInterface* m : flatMethods_) {
        const auto& [name, first] = *methodsByName_.find(memberName(m));
        if (m == first) {
            continue;
        }
        std::vector<COSInterface*>& named = sharedMethodNames_[name];
        if (named.empty()) {
            named.push_back(first);
        }
        if (std::find(named.begin(), named.end(), m) == named.end()) {
            named.push_back(m);
        }
    }
    // While the class is being defined the lists stay marked as out of date, so members and
    // superclasses added later are picked up by the next query.
    flatValid_ = state_ == State::Defined;
}

namespace {
const char* memberName(const COSInterface* m) {
    if (const COSMethodInfo* mi = cosiToMethod(m)) {
        return mi->getName();
    }
    if (const COSPropInfo* pi = cosiToProp(m)) {
        return pi->getName();
    }
    return "";
}

} // namespace

COSIterator COSClass::getMethods() const {
    buildFlatLists();
    return COSIterator(uniqueMethods_);
}

COSIterator COSClass::getProperties() const {
    buildFlatLists();
    return COSIterator(uniqueProps_);
}

// Gives the methods of that name, overridden ones included, with the most-derived first. An
// unknown or null name gives an empty list.
std::vector<COSInterface*> COSClass::getMethodsNamed(const char* name) const {
    buildFlatLists();
    if (name == nullptr) {
        return {};
    }
    const auto shared = sharedMethodNames_.find(name);
    if (shared != sharedMethodNames_.end()) {
        return shared->second;
    }
    const auto found = methodsByName_.find(name);
    return found == methodsByName_.end() ? std::vector<COSInterface*>()
                                         : std::vector<COSInterface*>{found->second};
}

std::vector<COSInterface*> COSClass::getMethodDefinitionsNamed(const char* name) const {
    return getMethodsNamed(name);
}

namespace {
COSInterface* memberNamed(const std::unordered_map<std::string_view, COSInterface*>& byName,
                          const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}
} // namespace

COSInterface* COSClass::findPropertyMember(const char* name) const {
    buildFlatLists();
    return memberNamed(propsByName_, name);
}

COSInterface* COSClass::findMethodMember(const char* name) const {
    buildFlatLists();
    return memberNamed(methodsByName_, name);
}

void COSClass::visitProperties(COSVisitor<COSInterface*>& visitor) const {
    buildFlatLists();
    // A copy: a visitor may change the class's members.
    const std::vector<COSInterface*> props = uniqueProps_;
    for (COSInterface* p : props) {
        if (!visitor.visit(p)) {
            return;
        }
    }
}

// Adding the same superclass twice has no effect. The superclass is defined now if it was not yet,
// and an unknown one raises an error before this class has changed.
void COSClass::addSuperclass(const COSNameID& name, bool /*isPrimary*/, int /*access*/,
                             bool /*isVisible*/) {
    if (std::any_of(supers_.begin(), supers_.end(),
                    [&](const COSClass* s) { return s->getNameID() == name; })) {
        return;
    }
    COSClass* sc = getClassInterface(name);
    if (sc == nullptr) {
        hostError("undefinedClass", {name.str()});
    }
    supers_.push_back(sc);
    // The member lists, the ancestor ids and the base-first order all depend on the superclasses,
    // so all three are dropped together.
    flatValid_ = false;
    ancestorsValid_ = false;
    baseFirstValid_ = false;
}

// Takes ownership of `info`: the member deletes it. ownMethods_ keeps the order of declaration
// with plain pointers, and ownedMembers_ keeps the members alive.
void COSClass::addMethodInfo(COSMethodInfo* info) {
    std::unique_ptr<COSMethodInfo> owned(info);
    auto member = newMethodMember(this, owned.release());
    ownMethods_.push_back(member.get());
    ownedMembers_.push_back(std::move(member));
    flatValid_ = false;
}

COSInterface* COSClass::addPropInfo(COSPropInfo* info) {
    COSClass* meta = getMetaClass();
    // A custom meta-class also chooses the class of the property members; otherwise they are
    // instances of "meta.property".
    auto* custom =
        meta != nullptr ? dynamic_cast<COSCustomMetaClass*>(meta->getClassInfo()) : nullptr;
    COSNameID metaProp = custom != nullptr ? custom->getMetaPropertyClassID() : metaPropertyRoot();
    return addPropInfo(info, metaProp);
}

COSInterface* COSClass::addPropInfo(COSPropInfo* info, const COSNameID& metaPropertyClass) {
    std::unique_ptr<COSPropInfo> owned(info);
    COSClass* metaProp = getClassInterface(metaPropertyClass);
    auto member = newPropertyMember(this, owned.release(), metaProp);
    COSInterface* raw = member.get();
    ownProps_.push_back(raw);
    ownedMembers_.push_back(std::move(member));
    flatValid_ = false;
    return raw;
}

COSDataType* COSClass::getTypeFromScope(const char* name) const {
    return COSTypeRepository::getType(name);
}

// ---- members ----
std::unique_ptr<COSInterface> newMethodMember(COSClass* definer, COSMethodInfo* info) {
    return std::make_unique<MethodMember>(definer, info);
}

// The hooks run on the complete member, so they can read its description. If one throws, the data
// made so far is destroyed and the member goes with its description.
std::unique_ptr<COSInterface> newPropertyMember(COSClass* definer, COSPropInfo* info,
                                                COSClass* metaPropertyClass) {
    auto member = std::make_unique<PropertyMember>(definer, info, metaPropertyClass);
    if (metaPropertyClass != nullptr) {
        runCreateHooks(metaPropertyClass, member.get());
    }
    return member;
}

// This and the functions below test the kind first and then cast without a further check. That
// holds only while the Method and Property kinds are used by MethodMember and PropertyMember
// alone; a null or another kind gives null.
COSClass* cosiToClass(const COSInterface* i) {
    return i != nullptr && i->kind() == COSKind::Class
               ? static_cast<COSClass*>(const_cast<COSInterface*>(i))
               : nullptr;
}
const COSMethodInfo* cosiToMethod(const COSInterface* i) {
    return i != nullptr && i->kind() == COSKind::Method ? static_cast<const MethodMember*>(i)->info_
                                                        : nullptr;
}
COSPropInfo* cosiToProp(const COSInterface* i) {
    return i != nullptr && i->kind() == COSKind::Property
               ? static_cast<const PropertyMember*>(i)->info_
               : nullptr;
}
bool cosiIsDeleteMethod(const COSInterface* i) {
    return i != nullptr && i->kind() == COSKind::Method &&
           static_cast<const MethodMember*>(i)->isDelete_;
}

COSClass* cosiClassOfMember(const COSInterface* i) {
    if (i == nullptr) {
        return nullptr;
    }
    if (i->kind() == COSKind::Method) {
        return static_cast<const MethodMember*>(i)->definer_;
    }
    if (i->kind() == COSKind::Property) {
        return static_cast<const PropertyMember*>(i)->definer_;
    }
    return nullptr;
}

// ---- per-object data and objects ----
std::vector<COSClass*> ancestorsBaseFirst(const COSClass* cls) {
    if (cls->baseFirstValid_) {
        return cls->baseFirst_;
    }
    std::vector<COSClass*> out;
    std::unordered_set<const COSClass*> seen;
    std::function<void(const COSClass*)> visit = [&](const COSClass* c) {
        if (!seen.insert(c).second) {
            return;
        }
        for (const COSClass* s : c->getSuperclasses()) {
            visit(s);
        }
        out.push_back(const_cast<COSClass*>(c));
    };
    visit(cls);
    // Superclasses are added while the class is defined: only a defined class keeps the list.
    if (cls->state_ == COSClass::State::Defined) {
        cls->baseFirst_ = out;
        cls->baseFirstValid_ = true;
    }
    return out;
}

// Base classes come first, so a hook finds the data of its ancestors already in place. Classes
// without a class info add no entry.
void runCreateHooks(COSClass* cls, COSInterface* object) {
    auto& data = COSHostAccess::objectData(object);
    for (COSClass* a : ancestorsBaseFirst(cls)) {
        COSClassInfo* info = a->getClassInfo();
        if (info == nullptr) {
            continue;
        }
        try {
            void* d =
                except::translateAllocFailure([&] { return info->createInstanceData(object); });
            data.emplace_back(a->getNameID(), d);
        } catch (...) {
            // Undoes the hooks that have succeeded, last one first, so that the caller receives
            // the failure with no data left on the object.
            runDestroyHooks(object);
            throw;
        }
    }
}

// Works from the back of the list, so derived data goes before the data of its bases. Each entry
// is removed before its hook is called, which keeps it from being destroyed twice if the hook
// leads back here. A second call on the same object does nothing.
void runDestroyHooks(COSInterface* object) noexcept {
    auto& data = COSHostAccess::objectData(object);
    while (!data.empty()) {
        auto [id, d] = data.back();
        data.pop_back();
        COSClass* owner = COSClass::findDefinedClass(id);
        // A class whose definition is still under way is not found as defined, though objects may
        // already carry its data; the plain lookup covers that case.
        if (owner == nullptr) {
            auto it = registry().classes.find(id);
            owner = it != registry().classes.end() ? it->second : nullptr;
        }
        if (owner != nullptr && owner->getClassInfo() != nullptr) {
            try {
                owner->getClassInfo()->destroyInstanceData(object, d);
            } catch (...) {
                // destroy hooks do not throw; a faulty one must not stop the others
            }
        }
    }
}

// Fills the storage with defaults before the create hooks run, so the hooks see an initialised
// object. Only one property per name is handled, the most-derived one.
COSInterface* createPlainObject(COSClass* cls) {
    if (cls->isAbstractClass()) {
        hostError("abstractClass", {cls->getFullName()});
    }
    auto object = std::make_unique<PlainObject>(cls);
    COSIterator props = cls->getProperties();
    while (props.hasMoreElements()) {
        COSInterfacePtr p = props.nextElement();
        const COSPropInfo* pi = cosiToProp(p.get());
        // Dependent and static properties get no entry in the object's storage.
        if (pi->isDependent() || pi->isStatic()) {
            continue;
        }
        COSValue def = pi->getFactoryDefault();
        COSDataType* t = pi->getDataType();
        const bool raw = t != nullptr && isRawScalarType(t->getName());
        // The array of a default is looked at only when the type is not a raw scalar, as a raw
        // value holds no array. A default without an array is stored as an empty 0-by-0 double.
        if (raw || def.array() != nullptr) {
            object->storageSet(COSNameID(pi->getName()), def, raw);
        } else {
            qxArray* empty = qxCreateDoubleMatrix(0, 0);
            object->storageSet(COSNameID(pi->getName()), COSValue(empty), false);
            // The storage took its own shared copy, so the local array is released here.
            qxDestroyArray(empty);
        }
    }
    runCreateHooks(cls, object.get());
    COSInterface* raw = object.release();
    // Membership in this set is what lets cosRelease destroy the object and redefineClass find it.
    registry().liveObjects.insert(raw);
    return raw;
}

// After a redefinition: the create hook of each class info among the object's ancestors that
// has no data for it yet (an ancestor the redefinition added), base first, so that every class
// info finds its per-object data as it does for an object created with the new hierarchy.
void runCreateHooksOfNewAncestors(COSClass* cls, COSInterface* object) {
    auto& data = COSHostAccess::objectData(object);
    for (COSClass* a : ancestorsBaseFirst(cls)) {
        COSClassInfo* info = a->getClassInfo();
        const COSNameID key = a->getNameID();
        const bool present = std::any_of(data.begin(), data.end(),
                                         [&key](const auto& entry) { return entry.first == key; });
        if (info == nullptr || present) {
            continue;
        }
        // Room first: nothing may throw between the hook and keeping its data.
        except::translateAllocFailure([&] { data.reserve(data.size() + 1); });
        void* d = except::translateAllocFailure([&] { return info->createInstanceData(object); });
        data.emplace_back(key, d);
    }
}

// Replaces a class and every defined class derived from it, then moves their live objects to the
// new versions. The new source must be registered before the call, because the classes are defined
// again from r.sources.
void redefineClass(const COSNameID& id) {
    Registry& r = registry();
    std::exception_ptr firstFailure;
    std::vector<COSClass*> affected;
    for (auto& [name, cls] : r.classes) {
        if (cls->isDefined() && cls->isA(id)) {
            affected.push_back(cls);
        }
    }
    // Base classes first: a class after every affected class it derives from.
    std::sort(affected.begin(), affected.end(), [](const COSClass* a, const COSClass* b) {
        return ancestorsBaseFirst(a).size() < ancestorsBaseFirst(b).size();
    });
    // All old classes leave the lookup before the first is defined again; otherwise a new derived
    // class would find the old version of its base by name and link to it.
    for (COSClass* old : affected) {
        r.classes.erase(old->getNameID());
        COSHostAccess::setState(old, kFailed);
    }
    for (COSClass* old : affected) {
        // This may return a class that already exists, when defining an earlier one needed it.
        COSClass* fresh = COSClass::getClassInterface(old->getNameID());
        for (COSInterface* o : r.liveObjects) {
            if (o->getClass() != old) {
                continue;
            }
            COSHostAccess::setObjectClass(o, fresh);
            for (auto& [key, data] : COSHostAccess::objectData(o)) {
                COSClass* owner = COSClass::findDefinedClass(key);
                // The data already on the object is kept, and only the class infos that allow
                // updates are asked to adapt it. This comes before the hooks for added ancestors,
                // whose fresh data needs no update.
                if (owner != nullptr && owner->getClassInfo() != nullptr &&
                    owner->getClassInfo()->allowInstanceUpdates()) {
                    owner->getClassInfo()->updateInstance(data);
                }
            }
            try {
                runCreateHooksOfNewAncestors(fresh, o);
            } catch (...) {
                // Every object still moves to its new class; the first failure is raised after.
                if (!firstFailure) {
                    firstFailure = std::current_exception();
                }
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

} // namespace qcos
