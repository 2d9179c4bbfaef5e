// Shared pieces of the Impl-call tests: objects of test classes, their records and SysObjs,
// and author bodies that look at the object's flags.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <resource_core/BaseMsgID.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "MessageAssertions.hpp"
#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"

namespace implcalls_test {

// An object of a test class with its Instance, SysObj and class record.
class TestObject {
public:
    explicit TestObject(const char* className) : array_(host::construct(className)) {
        EXPECT_NE(array_, nullptr) << className;
        soqcos::Instance* handle = soqcos::getInstance(omGetLiveArrayElement(array_.get(), 0));
        EXPECT_NE(handle, nullptr) << className << " objects have an Instance";
        impl_ = handle != nullptr ? handle->getImpl() : nullptr;
    }
    soqcos::impl::Instance& impl() { return *impl_; }
    sysobj::SysObj& sys() { return *impl_->getSysObj(); }
    soqcos::impl::MetaClass& record() { return *impl_->getMetaClass(); }
    qcos::COSValue obj() const { return qcos::COSValue(array_.get()); }
    qxArray* array() const { return array_.get(); }

private:
    matrix::unique_array array_;
    soqcos::impl::Instance* impl_ = nullptr;
};

// The SysObj of the object a body runs on.
inline sysobj::SysObj& sysObjOf(host::authoring::Call& c) {
    return *soqcos::getInstance(c.self())->getSysObj();
}

// Raises a foundation (catalog) error from an author body.
[[noreturn]] inline void authorFails() {
    sysObjHandleError(resource_core::CatalogMessage("t:implCalls", "authorFailed"), true);
}

// A protected Impl method of a test class.
inline host::authoring::Method implMethod(const char* name) {
    return host::authoring::Method(name).access(qcos::kAccessProtected);
}

// Names of the methods that ran, in order.
inline std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}

// The flag bytes of a SysObj that the callers raise.
struct Flags {
    std::uint8_t implCall, queryCall, portCountCall, tunableRead, tunableWrite;
    bool operator==(const Flags& o) const {
        return implCall == o.implCall && queryCall == o.queryCall &&
               portCountCall == o.portCountCall && tunableRead == o.tunableRead &&
               tunableWrite == o.tunableWrite;
    }
};

inline Flags flagsOf(const sysobj::SysObj& s) {
    return {s.inImplCall, s.inQueryCall, s.inPortCountCall, s.tunableReadGuard,
            s.tunableWriteGuard};
}

inline std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "{impl " << int(f.implCall) << ", query " << int(f.queryCall) << ", portCount "
              << int(f.portCountCall) << ", tunableRead " << int(f.tunableRead) << ", tunableWrite "
              << int(f.tunableWrite) << "}";
}

// The names the Impl-call tests write unqualified (`using namespace implcalls_test::names;`).
namespace names {
using namespace host::authoring;
using implcalls_test::implMethod;
using implcalls_test::TestObject;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;
} // namespace names

} // namespace implcalls_test
