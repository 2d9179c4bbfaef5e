// The release, reset and isLocked method infos that author System classes receive: each
// forwards to the SystemInterface method of the same name, visible only when the author
// implements the matching Impl method.
#pragma once

#include <memory>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>

#include "core/MethodInfo.hpp"

namespace soqcos {

namespace impl {
struct MetaClass;
}

// Help texts of the three methods (catalog keys "helpCommandLineForRelease", "...ForReset",
// "...ForIsLocked"), fetched on first request in the host locale and kept for the process.
const char* releaseHelpText();
const char* resetHelpText();
const char* isLockedHelpText();

// (obj) -> ("flag" : logical): isLocked on SystemInterface and on the author's class.
std::unique_ptr<qcos::COSMethodSignature> createIsLockedSignature();

// A forwarder declared on the author's class (definingClass): (obj) -> ().
class OverrideMI : public CommonMIBase {
public:
    OverrideMI(const char* name, qcos::COSClass* definingClass);

    // Calls the SystemInterface method of this name with the caller's client and arguments.
    // Errors of that method propagate unchanged.
    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override;
    bool isSealed() const override { return false; }

protected:
    // The class record of the author's class; null when it has none.
    const impl::MetaClass* definingRecord() const;
};

struct ReleaseTraits {
    static constexpr const char* kName = "release";
    static const char* description() { return releaseHelpText(); }
    static bool isVisible(const impl::MetaClass& record);
};

struct ResetTraits {
    static constexpr const char* kName = "reset";
    static const char* description() { return resetHelpText(); }
    static bool isVisible(const impl::MetaClass& record);
};

struct IsLockedTraits {
    static constexpr const char* kName = "isLocked";
    static const char* description() { return isLockedHelpText(); }
    static bool isVisible(const impl::MetaClass& record);
};

template <class Traits> class UserOverrideMI : public OverrideMI {
public:
    explicit UserOverrideMI(qcos::COSClass* definingClass)
        : OverrideMI(Traits::kName, definingClass) {}

    const char* getDescription() const override { return Traits::description(); }
    // Follows the authored-method flags of the class record (hidden without a record).
    bool isVisible() const override {
        const impl::MetaClass* record = definingRecord();
        return record != nullptr && Traits::isVisible(*record);
    }
};

// isLocked: (obj) -> (flag "logical"); always gives its value, even when none is asked for.
class UserIsLockedOverrideMI final : public UserOverrideMI<IsLockedTraits> {
public:
    explicit UserIsLockedOverrideMI(qcos::COSClass* definingClass);
    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override;
};

// New forwarders for the author's class being defined; null when allocation fails. The caller
// owns the result until it hands it to the class.
qcos::COSMethodInfo* createUserReleaseOverrideMI(qcos::COSClass* definingClass);
qcos::COSMethodInfo* createUserResetOverrideMI(qcos::COSClass* definingClass);
qcos::COSMethodInfo* createUserIsLockedOverrideMI(qcos::COSClass* definingClass);

} // namespace soqcos
