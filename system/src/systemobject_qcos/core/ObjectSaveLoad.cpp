// Default saving of an object's public properties into a struct and their loading back.
#include "core/ObjectSaveLoad.hpp"

#include <memory>
#include <utility>
#include <vector>

#include <qcos/COSDataType.hpp>
#include <qcos/COSProp.hpp>
#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "attributes/DynamicEnumerations.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/HeldPropertyValue.hpp"
#include "core/MetaRecords.hpp"
#include "core/PropertyValues.hpp"

namespace soqcos {

namespace {

// Saves an object's public, settable properties into a 1-by-1 struct and assigns the fields of
// such a struct back to an object. Saving hands a visitor to the object's class; the visitor adds
// one field per accepted property, and its result is taken once the visit is over. Loading first
// collects the fields that may be assigned, then sets them by name with controlling properties
// ahead of the others. State properties are left out in both directions. The two method infos at
// the top connect these halves to the method table rows and pass their definition context as the
// client for property access.
constexpr const char* kSaveLockedData = "SaveLockedData";

void addFieldOrRaise(qxArray* s, const char* name) {
    if (qxAddField(s, name) == -1) {
        sysObjHandleError(makeOutOfMemoryMessage(), true);
    }
}

class AuthorSaveObjectImplMI final : public DefaultImplMI {
public:
    using DefaultImplMI::DefaultImplMI;
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int,
                const qcos::COSValue* inArgs) const override {
        qcos::COSInterface* object = omGetLiveArrayElement(inArgs[0].array(), 0);
        SaveObjectVisitor visitor(qcos::COSInterfacePtr(object), definitionContext());
        object->getClass()->visitProperties(visitor);
        // A call that asks for no output still gets the struct: the count is raised to 1 because
        // outArgs[0] is written in every case.
        if (nOutArgs == 0) {
            nOutArgs = 1;
        }
        outArgs[0] = qcos::COSValue(visitor.takeResult());
    }
};

class AuthorLoadObjectImplMI final : public DefaultImplMI {
public:
    using DefaultImplMI::DefaultImplMI;
    // wasLocked (and the optional trailing input) are not read.
    void invoke(const qcos::COSClient*, int&, qcos::COSValue*, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        // Checked first because the struct is read from inArgs[1].
        requireBodyInputs(nInArgs, 2, "loadObjectImpl");
        loadObjectFields(omGetLiveArrayElement(inArgs[0].array(), 0), definitionContext(),
                         inArgs[1].array());
    }
};

} // namespace

std::unique_ptr<qcos::COSMethodInfo> makeSaveObjectImplMI(const SystemImplMethodRow& row,
                                                          const CommonCI& owner) {
    return makeDefaultImplMI<AuthorSaveObjectImplMI>(row, owner);
}

std::unique_ptr<qcos::COSMethodInfo> makeLoadObjectImplMI(const SystemImplMethodRow& row,
                                                          const CommonCI& owner) {
    return makeDefaultImplMI<AuthorLoadObjectImplMI>(row, owner);
}

// Stricter than the test made on loading, which looks only at set access, constancy and the state
// marks. A transient or dependent property is therefore never written here, yet a struct that has
// a field of its name still assigns it.
bool isSavedProperty(qcos::COSInterface* propertyMember) {
    const qcos::COSPropInfo* p = qcos::cosiToProp(propertyMember);
    // A constant cannot be assigned on load: it is never saved as a settable value.
    if (p == nullptr || p->getMemberGetAccess() != qcos::kAccessPublic ||
        p->getMemberSetAccess() != qcos::kAccessPublic || p->isAbstract() || p->isTransient() ||
        p->isDependent() || p->isConstant()) {
        return false;
    }
    return !isStateProperty(propertyMember);
}

// True when the property's record marks it as a state: states travel in the system data.
bool isStateProperty(qcos::COSInterface* propertyMember) {
    // A property without a record counts as no state, so it is saved and loaded like an ordinary
    // one.
    const impl::MetaProperty* record =
        getCustomMetaPropertyState(qcos::COSInterfacePtr(propertyMember, 2));
    return record != nullptr && (record->DiscreteState || record->ContinuousState);
}

// True only when the record has enumeration data that lists at least one controlled property; an
// empty list does not count.
bool isControllingProperty(qcos::COSInterface* propertyMember) {
    const impl::MetaProperty* record =
        getCustomMetaPropertyState(qcos::COSInterfacePtr(propertyMember, 2));
    const EnumPropertyData* data = record != nullptr ? findEnumPropertyData(*record) : nullptr;
    return data != nullptr && !data->controlled.empty();
}

// ---- saving ----

SaveObjectVisitor::SaveObjectVisitor(qcos::COSInterfacePtr object, const qcos::COSClient* client)
    : object_(std::move(object)), client_(client), result_(qxCreateStructMatrix(1, 1, {})) {
    qxSetArrayScope(result_.get(), qxSCOPE_NORMAL);
}

// After takeResult the struct pointer is already empty and the reset does nothing; otherwise the
// partly filled struct is destroyed here, before the object pointer is let go.
SaveObjectVisitor::~SaveObjectVisitor() {
    result_.reset();
    object_.release();
}

// Skipped and saved properties both answer true, so a failure leaves only as a raised error.
bool SaveObjectVisitor::visit(qcos::COSInterface* propertyMember) {
    if (!isSavedProperty(propertyMember)) {
        return true;
    }
    const qcos::COSPropInfo* p = qcos::cosiToProp(propertyMember);
    const char* name = p->getName();
    // The field must exist before the value can be stored under its name.
    addFieldOrRaise(result_.get(), name);
    // The value read stays the object's to release, also when the copy fails.
    const HeldPropertyValue value(object_.get(), client_, propertyMember);
    // The struct receives its own copy and owns it from here on, independent of the held value.
    qxSetField(result_.get(), 0, name, copyOfPropertyValue(*p, value.value()).release());
    return true;
}

// Call once, after the visit: ownership passes to the caller and the visitor keeps no struct.
qxArray* SaveObjectVisitor::takeResult() {
    // A public property of that name was saved already: its field takes the lock mark.
    if (qxGetFieldNumber(result_.get(), kSaveLockedData) < 0) {
        addFieldOrRaise(result_.get(), kSaveLockedData);
    }
    qxSetField(result_.get(), 0, kSaveLockedData, qxCreateLogicalScalar(true));
    qxSetArrayScope(result_.get(), qxSCOPE_PERSISTENT);
    return result_.release();
}

// ---- loading ----

void loadObjectFields(qcos::COSInterface* object, const qcos::COSClient* client, const qxArray* s) {
    const int fields = qxGetNumberOfFields(s);
    // The fields to assign (field number, property); controlling properties go first.
    std::vector<std::pair<int, qcos::COSInterface*>> assignments;
    // Collected before anything is set, since the struct's field order may put a controlled
    // property first. With field 0 controlled and field 1 controlling, the pairs are gathered as
    // 0, 1 and assigned as 1, 0.
    for (int i = 0; i < fields; ++i) {
        qcos::COSInterface* property = object->findProperty(qxGetFieldNameByNumber(s, i));
        // Names unknown to the object are passed over silently; the lock mark takes this path
        // unless the class has a property of that name.
        if (property == nullptr) {
            continue;
        }
        const qcos::COSPropInfo* info = qcos::cosiToProp(property);
        if (info->getMemberSetAccess() != qcos::kAccessPublic || info->isConstant() ||
            isStateProperty(property)) {
            continue;
        }
        // Only element 0 of the struct is read; a field without a value leaves the property as it
        // is.
        const qxArray* value = qxGetFieldByNumber(s, 0, i);
        if (value == nullptr || qxIsA(value, frameworkClass::ConstrainedSet().c_str())) {
            continue;
        }
        assignments.emplace_back(i, property);
    }
    const auto ordered = controllingPropertiesFirst(
        std::move(assignments), [](const auto& assignment) { return assignment.second; });
    for (const auto& assignment : ordered) {
        // The field number kept in the pair still finds both name and value after the reordering.
        const int i = assignment.first;
        // The set by name converts the array to the property's declared representation.
        object->setPropertyArray(qxGetFieldNameByNumber(s, i), qxGetFieldByNumber(s, 0, i), client);
    }
}

} // namespace soqcos
