// Property infos that built-in classes declare, and the logical kind whose value lives in the
// object's SysObj.
#pragma once

#include <cstdint>

#include <qcos/COSClass.hpp>
#include <qcos/COSProp.hpp>
#include <sysobj/SysObj.hpp>

namespace soqcos {

// A property info of a built-in class, with one byte flag of its own.
class CommonPIBase : public qcos::COSPropT {
public:
    CommonPIBase(const qcos::COSNameID& definingClass, const char* name, const char* dataTypeName,
                 qcos::COSValue defaultValue, int getAccess, int setAccess, unsigned flags,
                 const char* description, std::uint8_t ownFlag);
    ~CommonPIBase() override;

    bool hasInternalDefault() const override { return true; }
    qcos::COSValue getValue(qcos::COSInterface* object) const override = 0;
    void setValueWithConversion(qcos::COSInterface* object,
                                qcos::COSValue value) const override = 0;
    void setValue(qcos::COSInterface* object, qcos::COSValue value) const override = 0;

    std::uint8_t ownFlag() const { return ownFlag_; }

private:
    std::uint8_t ownFlag_;
};

template <class T> class CommonPI;

// A logical property read and written through functions of the object's SysObj.
template <> class CommonPI<bool> final : public CommonPIBase {
public:
    using Getter = bool (*)(sysobj::SysObj*);
    using Setter = void (*)(sysobj::SysObj*, bool);

    CommonPI(const qcos::COSNameID& definingClass, const char* name, const char* dataTypeName,
             qcos::COSValue defaultValue, int getAccess, int setAccess, unsigned flags,
             const char* description, std::uint8_t ownFlag, Getter getter, Setter convertingSetter,
             Setter plainSetter);

    // The getter's answer for the object's SysObj (false for an object without one).
    qcos::COSValue getValue(qcos::COSInterface* object) const override;
    // Converts the value with the property's data type and hands the truth to the converting
    // setter; the converted value is released through the data type.
    void setValueWithConversion(qcos::COSInterface* object, qcos::COSValue value) const override;
    // The plain setter with the value's truth; nothing when there is none.
    void setValue(qcos::COSInterface* object, qcos::COSValue value) const override;

private:
    Getter getter_;
    Setter convertingSetter_;
    Setter plainSetter_;
};

} // namespace soqcos
