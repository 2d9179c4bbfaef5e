// Helpers of the custom property set tests: objects of author classes, their SysObj, sets from
// the public client or from the class's own code, and reads of the stored value.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"
#include "core/Instance.hpp"

namespace propertyset_test {

// One object of an author class.
class Object {
public:
    explicit Object(const char* className)
        : className_(className), array_(host::construct(className)) {}

    qcos::COSInterface* self() const { return omGetLiveArrayElement(array_.get(), 0); }
    const qxArray* array() const { return array_.get(); }
    soqcos::impl::Instance& impl() const { return *soqcos::getImplInstance(self()); }
    sysobj::SysObj& sysObj() const { return *impl().getSysObj(); }
    const qcos::COSClient* ownClient() const {
        return qcos::COSClass::getClassInterface(className_.c_str())->getDefinitionContext();
    }

    // A set through the public client (as a user's assignment).
    void set(const char* name, const qxArray* value) const {
        self()->setPropertyArray(name, value);
    }
    void set(const char* name, double value) const {
        matrix::unique_array v(qxCreateDoubleScalar(value));
        set(name, v.get());
    }
    // A set made by the class's own code (a protected client).
    void setOwn(const char* name, const qxArray* value) const {
        self()->setPropertyArray(name, value, ownClient());
    }
    void setOwn(const char* name, double value) const {
        matrix::unique_array v(qxCreateDoubleScalar(value));
        setOwn(name, v.get());
    }
    // The value in the property storage, without get methods or custom hooks (null when none).
    matrix::unique_array stored(const char* name) const {
        qcos::COSInterface* member = self()->findProperty(name);
        qcos::COSValue v = qcos::COSCustomMetaClass::getPropertyValue(self(), member);
        return matrix::unique_array(v.array());
    }
    double storedScalar(const char* name) const {
        matrix::unique_array v = stored(name);
        return v && !qxIsEmpty(v.get()) ? qxGetScalar(v.get()) : -1.0;
    }
    std::string storedClass(const char* name) const { return qxGetClassName(stored(name).get()); }

private:
    std::string className_;
    matrix::unique_array array_;
};

// The user's call of `method` with the object and then `more` (borrowed), for `nOut` outputs;
// the first output, owned.
inline matrix::unique_array call(const Object& obj, const char* method, int nOut = 1,
                                 const std::vector<qxArray*>& more = {}) {
    std::vector<qxArray*> in{const_cast<qxArray*>(obj.array())};
    in.insert(in.end(), more.begin(), more.end());
    qxArray* out[1] = {nullptr};
    host::callMethod(method, nOut, out, static_cast<int>(in.size()), in.data());
    return matrix::unique_array(out[0]);
}

// A protected stepImpl(obj, u) -> y that answers a copy of u.
inline host::authoring::Method copyingStep() {
    return host::authoring::Method("stepImpl")
        .in("obj")
        .in("u")
        .out("y")
        .access(qcos::kAccessProtected)
        .body([](host::authoring::Call& c) { c.setOut(0, qxDuplicateArray(c.in(1))); });
}

// Whether exactly one warning is recorded, with the message ID `id` and the arguments `args`.
inline ::testing::AssertionResult
onlyWarning(const std::string& id, const std::vector<resource_core::MessageArgument>& args) {
    const auto& recorded = host::warnings().recorded();
    if (recorded.size() != 1) {
        return ::testing::AssertionFailure() << recorded.size() << " warnings recorded, not 1";
    }
    if (recorded[0].id() != id) {
        return ::testing::AssertionFailure() << "the warning is " << recorded[0].id();
    }
    if (recorded[0].arguments != args) {
        return ::testing::AssertionFailure()
               << "the warning's arguments are " << ::testing::PrintToString(recorded[0].arguments);
    }
    return ::testing::AssertionSuccess();
}

// The class name text of the error `f` raised.
inline std::string raisedClassName(const std::function<void()>& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getClassName();
    }
    ADD_FAILURE() << "expected a catalog error";
    return {};
}

// The names the custom property set tests write unqualified, after
// `using namespace propertyset_test::names;`.
namespace names {
using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using propertyset_test::Object;
using testing_support::raisedID;
using testing_support::raisedMessage;
using testing_support::str;
} // namespace names

} // namespace propertyset_test
