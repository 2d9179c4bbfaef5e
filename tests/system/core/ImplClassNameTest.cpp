// The class name that messages carry for an object's implementation: the class record's name,
// else the name of the object's class, else nothing.
#include <memory>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <sysobj/SysObj.hpp>

#include "core/Instance.hpp"

namespace {

TEST(ImplClassName, ObjectOfAClassWithoutRecordIsNamedByItsClass) {
    host::authoring::ClassDef("t.implclassname.Handle").inherits("handle").define();
    const matrix::unique_array array(host::construct("t.implclassname.Handle"));
    qcos::COSInterface* object = omGetLiveArrayElement(array.get(), 0);
    ASSERT_NE(object, nullptr);
    const soqcos::impl::Instance instance(std::make_unique<sysobj::SysObj>(), object);
    ASSERT_EQ(instance.getMetaClass(), nullptr) << "a handle class has no class record";
    EXPECT_EQ(soqcos::getImplClassName(&instance), "t.implclassname.Handle");
}

TEST(ImplClassName, NoObjectAndNoImplementationHaveNoName) {
    const soqcos::impl::Instance instance(std::make_unique<sysobj::SysObj>(), nullptr);
    EXPECT_EQ(soqcos::getImplClassName(&instance), "");
    EXPECT_EQ(soqcos::getImplClassName(nullptr), "");
}

} // namespace
