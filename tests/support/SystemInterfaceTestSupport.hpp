// Helpers shared by the tests of the SystemInterface class, object creation, overrides, state
// properties and life-cycle methods.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSClient.hpp>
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

// The class's own code as a caller: it may call the class's protected methods.
inline const qcos::COSClient* ownClient(const char* className) {
    return qcos::COSClass::getClassInterface(className)->getDefinitionContext();
}

// The call of `name` with the arguments (borrowed), by `client` (the user by default), for
// `nOut` outputs (one by default); the first output, owned.
inline matrix::unique_array call(const char* name, const std::vector<const qxArray*>& args,
                                 const qcos::COSClient* client = qcos::COSGetPublicClient(),
                                 int nOut = 1) {
    std::vector<qxArray*> in;
    in.reserve(args.size());
    for (const qxArray* a : args) {
        in.push_back(const_cast<qxArray*>(a));
    }
    qxArray* out[1] = {nullptr};
    host::callMethod(name, nOut, out, static_cast<int>(in.size()), in.data(), client);
    return matrix::unique_array(out[0]);
}

// The user's step of the object with the scalar `u`; its one output read as a double.
inline double stepValue(const qxArray* object, double u) {
    const matrix::unique_array input(qxCreateDoubleScalar(u));
    const matrix::unique_array y = call("step", {object, input.get()});
    return qxGetScalar(y.get());
}

// stepImpl: y = Gain * u.
inline host::authoring::Method gainStep() {
    return host::authoring::Method("stepImpl")
        .in("obj")
        .in("u")
        .out("y")
        .access(qcos::kAccessProtected)
        .body([](host::authoring::Call& c) {
            const matrix::unique_array gain(
                c.self()->getPropertyArray("Gain", c.definitionContext()));
            c.setOut(0, qxCreateDoubleScalar(qxGetScalar(gain.get()) * qxGetScalar(c.in(1))));
        });
}

// stepImpl: Count += u; y = Gain * Count.
inline host::authoring::Method summingStep() {
    using host::authoring::Call;
    return host::authoring::Method("stepImpl")
        .in("obj")
        .in("u")
        .out("y")
        .access(qcos::kAccessProtected)
        .body([](Call& c) {
            const qcos::COSClient* inside = c.definitionContext();
            const matrix::unique_array count(c.self()->getPropertyArray("Count", inside));
            const matrix::unique_array gain(c.self()->getPropertyArray("Gain", inside));
            const double next = qxGetScalar(count.get()) + qxGetScalar(c.in(1));
            const matrix::unique_array value(qxCreateDoubleScalar(next));
            c.self()->setPropertyArray("Count", value.get(), inside);
            c.setOut(0, qxCreateDoubleScalar(next * qxGetScalar(gain.get())));
        });
}

} // namespace systeminterface_test
