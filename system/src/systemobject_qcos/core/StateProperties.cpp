// State properties of System classes and the "DiscreteState" field of saved object data.
#include "core/StateProperties.hpp"

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <sysobj/DataTypeManager.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/MetaRecords.hpp"

namespace soqcos {

namespace {

constexpr const char* kDiscreteStateField = "DiscreteState";

template <class Selected>
void appendStateProperties(const impl::Instance& instance, std::vector<qcos::COSPropInfo*>& out,
                           Selected selected) {
    const impl::MetaClass* record = instance.getMetaClass();
    if (record == nullptr) {
        return;
    }
    for (const auto& entry : record->propertyStates) {
        const impl::MetaProperty* property = entry.second;
        if (property == nullptr || !selected(*property)) {
            continue;
        }
        if (qcos::COSPropInfo* info = propInfoOf(*property)) {
            out.push_back(info);
        }
    }
}

qcos::COSInterface* objectOf(const impl::Instance& instance) {
    return instance.getObjectInterface().get();
}

// The discrete-state record of `name`; null when the class has none or it is no discrete state.
const impl::MetaProperty* discreteStateRecord(const impl::Instance& instance,
                                              const std::string& name) {
    const impl::MetaClass* record = instance.getMetaClass();
    const impl::MetaProperty* property =
        record != nullptr ? findPropertyState(*record, name) : nullptr;
    return property != nullptr && property->DiscreteState ? property : nullptr;
}

// The property info of the object's property `name`; null when the object has none.
const qcos::COSPropInfo* objectProperty(const impl::Instance& instance, const std::string& name) {
    const qcos::COSInterface* object = objectOf(instance);
    const qcos::COSInterface* member =
        object != nullptr ? object->findProperty(name.c_str()) : nullptr;
    return member != nullptr ? qcos::cosiToProp(member) : nullptr;
}

matrix::unique_array emptyDouble() { return matrix::unique_array(qxCreateDoubleMatrix(0, 0)); }

// ---- saving and loading ----

// The saved value of one discrete state: a new array owned by the caller.
matrix::unique_array savedStateValue(impl::Instance& instance, const qcos::COSClient* client,
                                     const std::string& name) {
    sysobj::SysObj* sysObj = instance.getSysObj();
    const qcos::COSPropInfo* property = objectProperty(instance, name);
    if (property != nullptr && isPropertyBackedState(sysObj, property)) {
        const matrix::unique_array read(objectOf(instance)->getPropertyArray(name.c_str(), client));
        return matrix::unique_array(qxDuplicateArray(read.get()));
    }
    const int index = sysObj->discreteStates().getStateIndexForQCOS(name);
    return matrix::unique_array(sysObj->discreteStates().getState(index));
}

// Restores one saved state value that names a current discrete state.
void restoreStateValue(impl::Instance& instance, const qcos::COSClient* client,
                       const std::string& name, const qxArray* value) {
    sysobj::SysObj* sysObj = instance.getSysObj();
    sysobj::StateManager& states = sysObj->discreteStates();
    const int index = states.getStateIndexForQCOS(name);
    const qcos::COSPropInfo* property = objectProperty(instance, name);
    if (isPropertyBackedStateValue(sysObj, value, property)) {
        objectOf(instance)->setPropertyArray(name.c_str(), value, client);
        states.setStateSpecsAsProperty(index, value);
    } else {
        states.setState(index, value);
    }
}

// What one state held before a load restored it: the manager's entry and, when the restore
// stores into the property, the property's stored value. Put back (without set rules or author
// code) when a later restore of the same load is refused.
class PriorState {
public:
    PriorState(impl::Instance& instance, std::string name, const qxArray* value)
        : name_(std::move(name)), object_(objectOf(instance)) {
        sysobj::SysObj* sysObj = instance.getSysObj();
        entry_ = sysObj->discreteStates().copyEntry(
            sysObj->discreteStates().getStateIndexForQCOS(name_));
        const qcos::COSPropInfo* info = objectProperty(instance, name_);
        if (isPropertyBackedStateValue(sysObj, value, info)) {
            property_ = qcos::COSInterfacePtr(object_->findProperty(name_.c_str()));
            stored_ = qcos::COSCustomMetaClass::getPropertyValue(object_.get(), property_.get());
        }
    }
    ~PriorState() {
        if (property_) {
            qcos::COSCustomMetaClass::releasePropertyValue(object_.get(), property_.get(), stored_);
        }
    }
    PriorState(const PriorState&) = delete;
    PriorState& operator=(const PriorState&) = delete;

    const std::string& name() const { return name_; }

    // Looks the state up again: the restores in between ran the property set.
    void putBack(sysobj::StateManager& states) {
        if (property_) {
            qcos::COSCustomMetaClass::setPropertyValue(object_.get(), property_.get(), stored_);
        }
        const int index = states.getStateIndexForQCOS(name_);
        if (index >= 0) {
            states.restoreEntry(index, std::move(entry_));
        }
    }

private:
    std::string name_;
    qcos::COSInterfacePtr object_;
    sysobj::StateManager::Entry entry_;
    qcos::COSInterfacePtr property_; // set when the restore stores into the property
    qcos::COSValue stored_;          // its stored value before, owned here
};

// Restores each saved value in turn. When one is refused, every state restored before it (and
// the refused one) gets back what it held; a refusal by the property's rules becomes
// "quarnhost:sysobj:invalidSavedData" naming the field.
void restoreAll(impl::Instance& instance, const qcos::COSClient* client,
                const std::vector<std::pair<const std::string*, const qxArray*>>& restores) {
    std::vector<std::unique_ptr<PriorState>> prior;
    prior.reserve(restores.size());
    bool refused = false;
    try {
        for (const auto& [name, value] : restores) {
            prior.push_back(std::make_unique<PriorState>(instance, *name, value));
            try {
                restoreStateValue(instance, client, *name, value);
            } catch (const foundation::core::except::IMsgIDException&) {
                refused = true;
                throw;
            }
        }
    } catch (...) {
        sysobj::StateManager& states = instance.getSysObj()->discreteStates();
        for (auto it = prior.rbegin(); it != prior.rend(); ++it) {
            (*it)->putBack(states);
        }
        if (refused) {
            const std::string& name = prior.back()->name();
            sysobj::SysObj::errorAboutSavedData(std::string(kDiscreteStateField) + "." + name,
                                                "a value that its property " + name + " accepts");
        }
        throw;
    }
}

// The saved fields not consumed, as a new 1-by-1 struct of shared copies in saved order.
matrix::unique_array leftOverFields(const qxArray* saved, const std::vector<bool>& consumed) {
    std::vector<std::string> names;
    std::vector<int> fields;
    for (std::size_t f = 0; f < consumed.size(); ++f) {
        if (!consumed[f]) {
            names.emplace_back(qxGetFieldNameByNumber(saved, static_cast<int>(f)));
            fields.push_back(static_cast<int>(f));
        }
    }
    matrix::unique_array rest(qxCreateStructMatrix(1, 1, names));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        qxSetFieldByNumber(rest.get(), 0, static_cast<int>(i),
                           qxCreateSharedCopy(qxGetFieldByNumber(saved, 0, fields[i])));
    }
    return rest;
}

} // namespace

// ---- lists ----

void getContinuousStateProperties(const impl::Instance& instance,
                                  std::vector<qcos::COSPropInfo*>& out) {
    appendStateProperties(instance, out,
                          [](const impl::MetaProperty& p) { return p.ContinuousState; });
}

void getDiscreteStateProperties(const impl::Instance& instance,
                                std::vector<qcos::COSPropInfo*>& out) {
    appendStateProperties(instance, out,
                          [](const impl::MetaProperty& p) { return p.DiscreteState; });
}

std::vector<qcos::COSPropInfo*> getContinuousStateProperties(const impl::Instance& instance) {
    std::vector<qcos::COSPropInfo*> out;
    getContinuousStateProperties(instance, out);
    return out;
}

std::vector<qcos::COSPropInfo*> getDiscreteStateProperties(const impl::Instance& instance) {
    std::vector<qcos::COSPropInfo*> out;
    getDiscreteStateProperties(instance, out);
    return out;
}

// ---- property-backed states ----

bool isPropertyBackedState(sysobj::SysObj* sysObj, const qcos::COSPropInfo* property) {
    if (sysObj == nullptr || property == nullptr || !sysObj->isAuthoredSystemObject() ||
        sysObj->inSystemBlock != 0) {
        return false;
    }
    const sysobj::StateManager& states = sysObj->discreteStates();
    const int index = states.getStateIndexForQCOS(property->getName());
    // A name that is no discrete state has no format the manager could hold.
    if (index >= 0 &&
        states.getStateSpecification(index).kind == sysobj::StateSpecification::kManagerHeld) {
        return false;
    }
    return property->getMemberSetAccess() == qcos::kAccessPublic;
}

bool isPropertyBackedStateValue(sysobj::SysObj* sysObj, const qxArray* value,
                                const qcos::COSPropInfo* property) {
    if (sysObj == nullptr || property == nullptr || !sysObj->isAuthoredSystemObject() ||
        sysObj->inSystemBlock != 0 || sysobj::isFi(value)) {
        return false;
    }
    return property->getMemberSetAccess() == qcos::kAccessPublic;
}

void checkDiscreteStateValue(const sysobj::SysObj& sysObj, const qxArray* value) {
    const bool supported = qxIsNumeric(value) || qxIsLogical(value) || sysobj::isFi(value) ||
                           sysobj::DataTypeManager::isDTypeIdFromQxArrayEnum(value) ||
                           sysObj.isDiscreteStateSpecificationMutable();
    if (!supported || qxIsSparse(value)) {
        sysObjHandleError(QUARN::system::unsupportedStateValueDiscrete(), true);
    }
}

namespace {

// Whether a property of `type` can hold `value`: it converts and validates as a set would.
bool typeHoldsValue(const qcos::COSDataType& type, const qxArray* value) {
    try {
        const qcos::COSValue converted =
            type.convertValue(qcos::COSValue(const_cast<qxArray*>(value)));
        const bool fits = type.validate(converted, false);
        type.releaseConvertedValue(converted);
        return fits;
    } catch (const foundation::core::except::IException&) {
        return false;
    }
}

} // namespace

void clearPropertyBackedDiscreteStates(impl::Instance* instance, const qcos::COSClient* client) {
    sysobj::SysObj* sysObj = instance->getSysObj();
    const std::vector<std::string> names = sysObj->getDiscreteStateNames();
    if (names.empty()) {
        return;
    }
    detail::SaveAndRestore stateWrite(sysObj->stateWrite, std::uint8_t{1});
    detail::SaveAndRestore internalUpdate(sysObj->internalUpdate, std::uint8_t{1});
    const matrix::unique_array empty = emptyDouble();
    qcos::COSInterface* object = objectOf(*instance);
    for (const std::string& name : names) {
        if (discreteStateRecord(*instance, name) == nullptr) {
            continue;
        }
        const qcos::COSPropInfo* property = objectProperty(*instance, name);
        if (property == nullptr || !isPropertyBackedState(sysObj, property)) {
            continue;
        }
        // A state whose declared type cannot hold the empty double ("double scalar") keeps its
        // value: clearing it would refuse the release itself.
        const qcos::COSDataType* type = property->getDataType();
        if (type != nullptr && !typeHoldsValue(*type, empty.get())) {
            continue;
        }
        object->setPropertyArray(name.c_str(), empty.get(), client);
    }
}

// ---- saving and loading ----

void saveDiscreteStateField(impl::Instance* instance, const qcos::COSClient* client,
                            qxArray* saveStruct) {
    const std::vector<std::string> names = instance->getSysObj()->getDiscreteStateNames();
    matrix::unique_array value;
    if (names.empty()) {
        value = emptyDouble();
    } else {
        value.reset(qxCreateStructMatrix(1, 1, names));
        for (std::size_t i = 0; i < names.size(); ++i) {
            qxSetFieldByNumber(value.get(), 0, static_cast<int>(i),
                               savedStateValue(*instance, client, names[i]).release());
        }
    }
    int field = qxGetFieldNumber(saveStruct, kDiscreteStateField);
    if (field < 0) {
        field = qxAddField(saveStruct, kDiscreteStateField);
    }
    assert(field >= 0 && "the save struct is a struct that can take the field");
    qxSetFieldByNumber(saveStruct, 0, field, value.release());
}

qxArray* loadDiscreteStateField(impl::Instance* instance, const qcos::COSClient* client,
                                const qxArray* savedStruct) {
    sysobj::SysObj* sysObj = instance->getSysObj();
    const std::vector<std::string> names = sysObj->getDiscreteStateNames();
    if (qxGetFieldNumber(savedStruct, kDiscreteStateField) < 0) {
        return emptyDouble().release();
    }
    const qxArray* saved = qxGetField(savedStruct, 0, kDiscreteStateField);
    detail::SaveAndRestore stateWrite(sysObj->stateWrite, std::uint8_t{1});
    std::vector<bool> consumed(static_cast<std::size_t>(qxGetNumberOfFields(saved)), false);
    // The saved values to restore, by state name; every one is checked before any is restored.
    std::vector<std::pair<const std::string*, const qxArray*>> restores;
    for (const std::string& name : names) {
        const int field = qxGetFieldNumber(saved, name.c_str());
        if (field < 0 || discreteStateRecord(*instance, name) == nullptr) {
            continue;
        }
        consumed[static_cast<std::size_t>(field)] = true;
        const qxArray* value = qxGetFieldByNumber(saved, 0, field);
        if (value != nullptr && !qxIsEmpty(value)) {
            checkDiscreteStateValue(*sysObj, value);
            restores.emplace_back(&name, value);
        }
    }
    restoreAll(*instance, client, restores);
    for (bool used : consumed) {
        if (!used) {
            return leftOverFields(saved, consumed).release();
        }
    }
    return emptyDouble().release();
}

} // namespace soqcos
