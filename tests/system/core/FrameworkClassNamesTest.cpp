// The name IDs of the framework's classes: each accessor gives its class's full name, the same
// interned ID on every call, and no two rows name the same class.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/FrameworkClassNames.hpp"

namespace {

namespace names = soqcos::frameworkClass;

struct NameCase {
    const qcos::COSNameID& (*accessor)();
    const char* fullName;
};

TEST(FrameworkClassNames, AccessorsGiveTheFullNames) {
    const NameCase cases[] = {
        {names::SystemImpl, "quarn.system.SystemImpl"},
        {names::SystemInterface, "quarn.system.SystemInterface"},
        {names::SystemAttributes, "quarn.system.SystemAttributes"},
        {names::SysObjCustomMetaClass, "quarn.system.SysObjCustomMetaClass"},
        {names::CustomMetaProp, "quarn.system.CustomMetaProp"},
        {names::NondirectCore, "quarn.system.mixin.NondirectCore"},
        {names::SampleTimeInternalMixin, "quarn.system.mixin.internal.SampleTime"},
        {names::CustomDisplayMixin, "quarn.mixin.CustomDisplay"},
        {names::ConstrainedSet, "quarn.system.internal.ConstrainedSet"},
        {names::System, "quarn.System"},
        {names::HostMetaClass, "meta.class"},
    };
    for (const NameCase& c : cases) {
        const qcos::COSNameID& id = c.accessor();
        EXPECT_EQ(id.str(), c.fullName);
        EXPECT_EQ(id, qcos::COSNameID(c.fullName)) << c.fullName;
        EXPECT_EQ(&c.accessor(), &id) << c.fullName << ": built once";
    }
}

TEST(FrameworkClassNames, EveryRowNamesAnotherClass) {
    std::set<std::string> fullNames;
    std::size_t rows = 0;
#define FRAMEWORK_CLASS(accessor, fullName)                                                        \
    ++rows;                                                                                        \
    fullNames.insert(names::accessor().str());                                                     \
    EXPECT_EQ(names::accessor().str(), fullName);
#include "core/FrameworkClassNames.def"
#undef FRAMEWORK_CLASS
    EXPECT_EQ(fullNames.size(), rows);
}

} // namespace
