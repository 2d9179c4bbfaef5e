// Property infos of built-in classes whose values live in the object's SysObj.
#include "core/CommonPI.hpp"

#include <qcos/COSDataType.hpp>
#include <soqcos/MethodInfo.hpp>

#include "core/Instance.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos {

CommonPIBase::CommonPIBase(const qcos::COSNameID& definingClass, const char* name,
                           const char* dataTypeName, qcos::COSValue defaultValue, int getAccess,
                           int setAccess, unsigned flags, const char* description,
                           std::uint8_t ownFlag)
    : qcos::COSPropT(definingClass, name, dataTypeName, defaultValue, getAccess, setAccess, flags,
                     description),
      ownFlag_(ownFlag) {}

CommonPIBase::~CommonPIBase() = default;

CommonPI<bool>::CommonPI(const qcos::COSNameID& definingClass, const char* name,
                         const char* dataTypeName, qcos::COSValue defaultValue, int getAccess,
                         int setAccess, unsigned flags, const char* description,
                         std::uint8_t ownFlag, Getter getter, Setter convertingSetter,
                         Setter plainSetter)
    : CommonPIBase(definingClass, name, dataTypeName, defaultValue, getAccess, setAccess, flags,
                   description, ownFlag),
      getter_(getter), convertingSetter_(convertingSetter), plainSetter_(plainSetter) {}

namespace {

sysobj::SysObj* sysObjOf(qcos::COSInterface* object) {
    Instance* instance = getInstance(object);
    return instance != nullptr ? instance->getSysObj() : nullptr;
}

} // namespace

qcos::COSValue CommonPI<bool>::getValue(qcos::COSInterface* object) const {
    return qcos::COSValue::fromBool(getter_(sysObjOf(object)));
}

void CommonPI<bool>::setValueWithConversion(qcos::COSInterface* object,
                                            qcos::COSValue value) const {
    const qcos::COSDataType* type = getDataType();
    bool truth = false;
    if (type == nullptr || type->isScalarValued()) {
        // A scalar type's value reaches the property already in its representation.
        truth = value.scalarBool();
    } else {
        const qcos::COSValue converted = type->convertValue(value);
        struct Release {
            const qcos::COSDataType* type = nullptr;
            qcos::COSValue value;
            ~Release() { type->releaseConvertedValue(value); }
        } release{type, converted};
        truth = convertToLogicalScalar(converted.array(), getName());
    }
    convertingSetter_(sysObjOf(object), truth);
}

void CommonPI<bool>::setValue(qcos::COSInterface* object, qcos::COSValue value) const {
    if (plainSetter_ != nullptr) {
        plainSetter_(sysObjOf(object), value.scalarBool());
    }
}

} // namespace soqcos
