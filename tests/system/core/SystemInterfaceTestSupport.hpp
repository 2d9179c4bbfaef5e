// Helpers shared by the tests of the SystemInterface class, object creation, overrides, state
// properties and life-cycle methods.
#pragma once

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"

namespace systeminterface_test {

inline qcos::COSInterface* objectOf(const qxArray* array) {
    return omGetLiveArrayElement(array, 0);
}

inline soqcos::impl::Instance& implOf(const qxArray* array) {
    soqcos::impl::Instance* instance = soqcos::getImplInstance(objectOf(array));
    EXPECT_NE(instance, nullptr) << "a System object has an Instance";
    return *instance;
}

inline sysobj::SysObj& sysObjOf(const qxArray* array) { return *implOf(array).getSysObj(); }

inline soqcos::impl::MetaClass& recordOf(const char* className) {
    soqcos::impl::MetaClass* record = soqcos::getCustomMetaClassByName(qcos::COSNameID(className));
    EXPECT_NE(record, nullptr) << className;
    return *record;
}

// Fills the class record as the member configuration does for the attributes named here:
// every own property gets its record registered, the named ones their state or Nontunable
// flag, and the tables are merged.
inline void configureRecords(const char* className, std::initializer_list<const char*> discrete,
                             std::initializer_list<const char*> continuous = {},
                             std::initializer_list<const char*> nontunable = {}) {
    soqcos::impl::MetaClass& record = recordOf(className);
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(className);
    ASSERT_NE(cls, nullptr) << className;
    auto listed = [](std::initializer_list<const char*> names, const std::string& name) {
        for (const char* n : names) {
            if (name == n) {
                return true;
            }
        }
        return false;
    };
    for (qcos::COSInterface* member : cls->getOwnProperties()) {
        soqcos::impl::MetaProperty* property = soqcos::getCustomMetaPropertyState(member);
        ASSERT_NE(property, nullptr) << "declared with the custom meta-property";
        const std::string name = qcos::cosiToProp(member)->getName();
        property->DiscreteState = property->DiscreteState || listed(discrete, name);
        property->ContinuousState = property->ContinuousState || listed(continuous, name);
        property->Nontunable = property->Nontunable || listed(nontunable, name);
        soqcos::registerPropertyState(record, *property);
    }
    soqcos::mergeSuperclassPropertyTables(record);
}

inline matrix::unique_array construct(const char* className) {
    return matrix::unique_array(host::construct(className));
}

} // namespace systeminterface_test
