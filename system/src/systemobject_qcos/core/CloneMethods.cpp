// Bodies of clone and cloneHelper: the copy asked of the author's cloneImpl, checked and
// finished by its class, and the library's own copy of the public properties.
#include "core/CloneMethods.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/COSProp.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/HeldPropertyValue.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/ObjectSaveLoad.hpp"
#include "core/PropertyValues.hpp"
#include "core/QueryFrame.hpp"

namespace soqcos {

namespace {

constexpr const char* kFinishMethod = "sysObjNodeCloneHelper";

// (obj) -> ("other" : "quarn.system.SystemImpl scalar")
std::unique_ptr<qcos::COSMethodSignature> objectToOther() {
    auto signature = createObjectOnlySignature();
    signature->addOutput(kObjectArgumentType, "other");
    return signature;
}

// ---- cloneHelper ----

// The "...Set" companion of a constrained property.
bool isConstrainingSet(qcos::COSInterface* member) {
    const impl::MetaProperty* record = getCustomMetaPropertyState(qcos::COSInterfacePtr(member, 2));
    return record != nullptr && record->isConstrainingSet;
}

// Whether a value read is copied: a "...Set" companion only while it holds a per-object
// DynamicStringSet (the class's own ConstrainedSet stays as the new object has it, as a load
// leaves it); any other candidate always.
bool isCopiedProperty(qcos::COSInterface* member, const qxArray* value) {
    if (isConstrainingSet(member)) {
        return value != nullptr && qxIsA(value, frameworkClass::DynamicStringSet().c_str());
    }
    return true;
}

// A candidate for the copy: public to read and to set, not abstract, not constant, not a state.
bool isCandidate(qcos::COSInterface* member) {
    const qcos::COSPropInfo* p = qcos::cosiToProp(member);
    return p != nullptr && p->getMemberGetAccess() == qcos::kAccessPublic &&
           p->getMemberSetAccess() == qcos::kAccessPublic && !p->isAbstract() && !p->isConstant() &&
           !isStateProperty(member);
}

// Collects the properties to copy in the order the class visits them.
class CloneHelperPropertyVisitor final : public qcos::COSVisitor<qcos::COSInterface*> {
public:
    bool visit(qcos::COSInterface* member) override {
        if (isCandidate(member)) {
            members_.push_back(member);
        }
        return true;
    }
    const std::vector<qcos::COSInterface*>& members() const { return members_; }

private:
    std::vector<qcos::COSInterface*> members_; // the class's property members, not owned
};

// The objects whose copies the running cloneHelper calls are making, each mapped to its new
// object (borrowed: the making cloneHelper owns it). A System object met again while its copy
// is being made (a child that refers back to its owner) takes that copy instead of being
// cloned once more, so that a cycle of System objects ends.
using CopiesInProgress = std::map<const qcos::COSInterface*, qcos::COSInterface*>;
CopiesInProgress& copiesInProgress() {
    thread_local CopiesInProgress copies;
    return copies;
}

// Enters source -> copy for the length of one cloneHelper (an entry already there, from an
// outer copy of the same object, stays).
class [[nodiscard]] CopyInProgress {
public:
    CopyInProgress(const qcos::COSInterface* source, qcos::COSInterface* copy)
        : entered_(copiesInProgress().emplace(source, copy).second), source_(source) {}
    ~CopyInProgress() {
        if (entered_) {
            copiesInProgress().erase(source_);
        }
    }
    CopyInProgress(const CopyInProgress&) = delete;
    CopyInProgress& operator=(const CopyInProgress&) = delete;

private:
    bool entered_;
    const qcos::COSInterface* source_;
};

// A non-empty object array of a class deriving from quarn.System: a value that owns System
// objects, whose copy clones them.
bool holdsSystemObjects(const qxArray* value) {
    return value != nullptr && qxIsObject(value) && qxGetNumberOfElements(value) > 0 &&
           qxIsA(value, frameworkClass::System().c_str());
}

// The copy of one System object through its own class's clone, as a new 1-by-1 array.
matrix::unique_array cloneThroughItsClass(qcos::COSInterface* object,
                                          const qcos::COSClient* client) {
    const qcos::COSClass* cls = object->getClass();
    qcos::COSInterface* member = cls->findMethodMember("clone");
    if (member == nullptr) {
        throw foundation::core::except::InternalError("cloneHelper found no clone method of " +
                                                      cls->getFullName());
    }
    const matrix::unique_array self(qxCreateObjectArray(cls->getFullName(), {object}));
    impl::detail::CallOutputs outputs(qcos::cosiToMethod(member), 1);
    int given = 1;
    const qcos::COSValue in[1] = {qcos::COSValue(self.get())};
    omCallMethod(cls->getNameID(), "clone", client, given, outputs.data(), 1, in, false);
    matrix::unique_array copy(given >= 1 ? outputs.takeArray(0) : nullptr);
    if (copy == nullptr || !qxIsScalar(copy.get()) ||
        qxGetObjectElement(copy.get(), 0) == nullptr) {
        throw foundation::core::except::InternalError("clone of " + cls->getFullName() +
                                                      " gave no object");
    }
    return copy;
}

// The value `shared` (a copy that shares the System objects of the source's property) with
// each of its elements replaced by that element's own clone, or by the copy already being made
// of it. `shared` keeps the source's elements alive while their clones run.
matrix::unique_array cloneEachElement(const qxArray* shared, const qcos::COSClient* client) {
    std::vector<matrix::unique_array> clones; // keep the new objects until the array holds them
    std::vector<qcos::COSInterface*> elements;
    const std::size_t n = qxGetNumberOfElements(shared);
    for (std::size_t i = 0; i < n; ++i) {
        qcos::COSInterface* element = qxGetObjectElement(shared, i);
        const auto inProgress = copiesInProgress().find(element);
        if (inProgress != copiesInProgress().end()) {
            elements.push_back(inProgress->second);
            continue;
        }
        clones.push_back(cloneThroughItsClass(element, client));
        elements.push_back(qxGetObjectElement(clones.back().get(), 0));
    }
    return matrix::unique_array(qxCreateObjectArray(qxGetClassName(shared), elements));
}

// Copies one property from `source` to `destination` with `client`: the value read (converted
// to an array for a raw scalar property) is released, the copy set and then destroyed. A value
// that holds System objects is copied by cloning each of them; any other handle is shared.
void copyProperty(qcos::COSInterface* source, qcos::COSInterface* destination,
                  const qcos::COSClient* client, qcos::COSInterface* member) {
    const qcos::COSPropInfo* p = qcos::cosiToProp(member);
    matrix::unique_array copy;
    {
        const HeldPropertyValue value(source, client, member);
        copy = copyOfPropertyValue(*p, value.value());
    }
    if (!isCopiedProperty(member, copy.get())) {
        return;
    }
    if (holdsSystemObjects(copy.get())) {
        copy = cloneEachElement(copy.get(), client);
    }
    // The set by name converts the array to the property's declared representation.
    destination->setPropertyArray(p->getName(), copy.get(), client);
}

// The order of the sets on the new object: a "...Set" companion before the value it allows, and
// a controlling property before the enumerations it controls; otherwise the visit order.
std::vector<qcos::COSInterface*> copyOrder(const std::vector<qcos::COSInterface*>& members) {
    std::vector<qcos::COSInterface*> ordered =
        controllingPropertiesFirst(members, [](qcos::COSInterface* member) { return member; });
    std::stable_partition(ordered.begin(), ordered.end(), isConstrainingSet);
    return ordered;
}

class UserCloneHelperMI final : public SignedSystemInterfaceMI<objectToOther> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // A new object of the object's class made without arguments, with the object's public
    // settable properties copied (controlling properties first). Any failure of the host's
    // family raises "cloneFailed" with the object's class name, the new object destroyed.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        const std::string className = getImplClassName(&instance);
        matrix::unique_array copy;
        try {
            copy.reset(omConstructObjectWithClient(qcos::COSNameID(className), 0, nullptr,
                                                   qcos::COSGetPublicClient()));
            qcos::COSInterface* source = omGetLiveArrayElement(inArgs[0].array(), 0);
            qcos::COSInterface* destination = omGetLiveArrayElement(copy.get(), 0);
            const CopyInProgress inProgress(source, destination);
            CloneHelperPropertyVisitor visitor;
            source->getClass()->visitProperties(visitor);
            for (qcos::COSInterface* member : copyOrder(visitor.members())) {
                copyProperty(source, destination, definitionContext(), member);
            }
        } catch (const foundation::core::except::IException&) {
            copy.reset();
            sysObjHandleError(QUARN::system::cloneFailed(), className, true);
        }
        if (nOutArgs == 0) {
            nOutArgs = 1;
        }
        outArgs[0] = qcos::COSValue(copy.release());
    }
};

// ---- clone ----

class UserCloneMI final : public SignedSystemInterfaceMI<objectToOther> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = oneAnswerObjectOf(nOutArgs, nInArgs, inArgs);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        matrix::unique_array copy = askCloneImpl(instance, sysObj, inArgs);
        const std::string copyClass = qxGetClassName(copy.get());
        if (copyClass != sysObj.getClassName()) {
            copy.reset();
            sysObjHandleError(
                QUARN::system::cloneImplReturnedBadClass(copyClass, sysObj.getClassName()),
                sysObj.getClassName(), true);
        }
        finishClone(copy, inArgs[0]);
        outArgs[0] = qcos::COSValue(copy.release());
    }

private:
    // The author's cloneImpl with the object only, for one output read by its declared type
    // (null when it gave none), under the query flags.
    static matrix::unique_array askCloneImpl(impl::Instance& instance, sysobj::SysObj& sysObj,
                                             const qcos::COSValue* inArgs) {
        const impl::detail::QueryFrameWithoutTunableWrite frame(sysObj);
        return impl::detail::askWithObjectOnly(instance, MethodSlot::cloneImpl, inArgs[0]);
    }

    // The copy's class finishes it through its "sysObjNodeCloneHelper" (copy, source). On any
    // error the copy is destroyed.
    void finishClone(matrix::unique_array& copy, qcos::COSValue source) const {
        const std::string copyClass = qxGetClassName(copy.get());
        qcos::COSInterface* object =
            qxIsScalar(copy.get()) ? omGetLiveArrayElement(copy.get(), 0) : nullptr;
        if (object == nullptr) {
            // An empty array of the class holds no object to finish.
            copy.reset();
            sysObjHandleError(QUARN::system::cloneFailed(), copyClass, true);
        }
        const qcos::COSInterfacePtr finisher =
            findMethodInfoByName(object->getClass(), kFinishMethod);
        if (finisher.get() == nullptr) {
            copy.reset();
            sysObjHandleError(QUARN::system::methodNotFound(kFinishMethod), copyClass, true);
        }
        const qcos::COSMethodInfo* method = qcos::cosiToMethod(finisher.get());
        try {
            impl::detail::CallOutputs ignored(method, 0);
            int nOut = 0;
            const qcos::COSValue args[2] = {qcos::COSValue(copy.get()), source};
            method->invoke(definitionContext(), nOut, ignored.data(), 2, args);
        } catch (const foundation::core::except::IException&) {
            copy.reset();
            sysObjHandleError(QUARN::system::cloneFailed(), copyClass, true);
        }
    }
};

} // namespace

CommonMI* createUserCloneHelperMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserCloneHelperMI>(owner, row);
}
CommonMI* createUserCloneMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserCloneMI>(owner, row);
}

} // namespace soqcos
