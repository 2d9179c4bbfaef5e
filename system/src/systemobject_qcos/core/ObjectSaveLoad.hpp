// The default saveObjectImpl and loadObjectImpl of "quarn.system.SystemImpl": the object data
// struct of the saveable properties and its assignment back to the object.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qx/qxArray.hpp>

#include "core/SystemImplClass.hpp"

namespace soqcos {

// Method infos of the two rows (allocated with qcos::COSMethodInfo's operator new; owned by the
// caller until handed to the class).
std::unique_ptr<qcos::COSMethodInfo> makeSaveObjectImplMI(const SystemImplMethodRow& row,
                                                          const CommonCI& owner);
std::unique_ptr<qcos::COSMethodInfo> makeLoadObjectImplMI(const SystemImplMethodRow& row,
                                                          const CommonCI& owner);

// A property is saved when its get and set access are public, it is neither abstract, transient,
// dependent nor constant, and its record (if any) marks no DiscreteState or ContinuousState.
bool isSavedProperty(qcos::COSInterface* propertyMember);

// The property's record marks it as a DiscreteState or ContinuousState property.
bool isStateProperty(qcos::COSInterface* propertyMember);
// The property's record names dynamic enumerations whose active members it decides: it is set
// before the properties it controls, which may be refused until it has its value.
bool isControllingProperty(qcos::COSInterface* propertyMember);
// `items` with those whose property member (`propertyOf(item)`) is a controlling property first,
// each group in its given order.
template <class Item, class PropertyOf>
std::vector<Item> controllingPropertiesFirst(std::vector<Item> items, PropertyOf propertyOf) {
    std::stable_partition(items.begin(), items.end(), [&propertyOf](const Item& item) {
        return isControllingProperty(propertyOf(item));
    });
    return items;
}

// Builds the object-data struct while the object's class visits its properties: one field per
// saved property (a duplicate of its value read with `client`; a 0-by-0 double for no value),
// then "SaveLockedData" (true) when the result is taken.
class SaveObjectVisitor final : public qcos::COSVisitor<qcos::COSInterface*> {
public:
    SaveObjectVisitor(qcos::COSInterfacePtr object, const qcos::COSClient* client);
    // Destroys a struct still owned, then releases the object.
    ~SaveObjectVisitor() override;
    SaveObjectVisitor(const SaveObjectVisitor&) = delete;
    SaveObjectVisitor& operator=(const SaveObjectVisitor&) = delete;

    // Raises "QUARN:system:outOfMemory" when the field cannot be added; errors of the property
    // read pass on.
    bool visit(qcos::COSInterface* propertyMember) override;
    // Adds "SaveLockedData" (true; a field of that name saved for a property is overwritten),
    // marks the struct persistent (scope 4) and hands it over (owned by the caller); the visitor
    // then owns nothing.
    qxArray* takeResult();

private:
    qcos::COSInterfacePtr object_;
    const qcos::COSClient* client_;
    matrix::unique_array result_;
};

// Assigns each field of element 0 of `s` to the object's property of the same name, through the
// property set with `client`, unless the property is missing, not public to set, constant, a
// state, or the value is null or a "quarn.system.internal.ConstrainedSet" object. The fields of
// controlling properties are assigned first, then the others in field order. Errors of a set end
// the load with the earlier fields assigned.
void loadObjectFields(qcos::COSInterface* object, const qcos::COSClient* client, const qxArray* s);

} // namespace soqcos
