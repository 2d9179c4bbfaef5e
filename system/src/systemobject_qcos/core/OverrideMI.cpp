// Forwarders of release, reset and isLocked on author System classes.
#include "core/OverrideMI.hpp"

#include <memory>
#include <new>
#include <string>

#include <fl/i18n/MessageCatalog.hpp>
#include <foundation/except.hpp>
#include <qcos/om.hpp>

#include "core/CatalogMessages.hpp"
#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos {

namespace {

// The catalog's text is wide, while method descriptions are plain char pointers, hence the
// narrowing.
std::string catalogText(const resource_core::BaseMsgID& message) {
    return fl::i18n::to_narrow(
        fl::i18n::MessageCatalog::get_message(message, fl::i18n::VqLocale::global()));
}

// Only running out of memory becomes null, whether in the allocation itself or inside the
// constructor, for example while the signature is built. Other exceptions pass on to the caller.
template <class MI> qcos::COSMethodInfo* createOrNull(qcos::COSClass* definingClass) {
    try {
        return new MI(definingClass);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

// ---- help texts: fetched once, on first request ----

const char* releaseHelpText() {
    // The static string keeps the returned pointer valid after the call. If the fetch throws, the
    // static stays uninitialized and the next request tries again.
    static const std::string text = catalogText(QUARN::system::helpCommandLineForRelease());
    return text.c_str();
}

const char* resetHelpText() {
    static const std::string text = catalogText(QUARN::system::helpCommandLineForReset());
    return text.c_str();
}

const char* isLockedHelpText() {
    static const std::string text = catalogText(QUARN::system::helpCommandLineForIsLocked());
    return text.c_str();
}

// ---- visibility ----

bool ReleaseTraits::isVisible(const impl::MetaClass& record) { return record.hasReleaseImpl; }

bool ResetTraits::isVisible(const impl::MetaClass& record) { return record.hasResetImpl; }

// Either method is enough: a class with only resetImpl shows reset and isLocked but hides release.
bool IsLockedTraits::isVisible(const impl::MetaClass& record) {
    return record.hasReleaseImpl || record.hasResetImpl;
}

// ---- forwarding ----

OverrideMI::OverrideMI(const char* name, qcos::COSClass* definingClass)
    : CommonMIBase(name, definingClass) {
    // The default without outputs; isLocked replaces it in its own constructor.
    setSignature(createObjectOnlySignature());
}

const impl::MetaClass* OverrideMI::definingRecord() const {
    // Looked up on each request and not stored, so isVisible follows the record as it is at that
    // moment.
    return getCustomMetaClassFromClassInfo(definingClass());
}

void OverrideMI::invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs,
                        int nInArgs, const qcos::COSValue* inArgs) const {
    qcos::COSValue result;
    // The lookup names the SystemInterface class explicitly. Starting from the object's own class
    // could find this forwarder again and recurse.
    const bool found = omCallMethod(systemInterfaceClassID, getName(), client, nOutArgs, &result,
                                    nInArgs, inArgs, false);
    if (!found) {
        // Nothing was called: a failure, never reported as a call that succeeded.
        throw foundation::core::except::InternalError(
            std::string("the forwarded method ") + getName() + " of SystemInterface was not found");
    }
    // Reached only after a successful call, so an error leaves outArgs as it was.
    outArgs[0] = result;
}

std::unique_ptr<qcos::COSMethodSignature> createIsLockedSignature() {
    std::unique_ptr<qcos::COSMethodSignature> signature = createObjectOnlySignature();
    signature->addOutput("logical", "flag");
    return signature;
}

UserIsLockedOverrideMI::UserIsLockedOverrideMI(qcos::COSClass* definingClass)
    : UserOverrideMI<IsLockedTraits>(definingClass) {
    // Runs after the base constructor, whose signature without outputs it replaces.
    setSignature(createIsLockedSignature());
}

void UserIsLockedOverrideMI::invoke(const qcos::COSClient* client, int& nOutArgs,
                                    qcos::COSValue* outArgs, int nInArgs,
                                    const qcos::COSValue* inArgs) const {
    // Raised before forwarding, so the SystemInterface method is itself asked for one output: a
    // bare isLocked(obj) turns 0 into 1.
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
    // The qualified name bypasses virtual dispatch, which would call this method again.
    OverrideMI::invoke(client, nOutArgs, outArgs, nInArgs, inArgs);
}

qcos::COSMethodInfo* createUserReleaseOverrideMI(qcos::COSClass* definingClass) {
    return createOrNull<UserOverrideMI<ReleaseTraits>>(definingClass);
}

qcos::COSMethodInfo* createUserResetOverrideMI(qcos::COSClass* definingClass) {
    return createOrNull<UserOverrideMI<ResetTraits>>(definingClass);
}

// Uses its own class, not the plain template, because isLocked needs an output in its signature
// and the raised count.
qcos::COSMethodInfo* createUserIsLockedOverrideMI(qcos::COSClass* definingClass) {
    return createOrNull<UserIsLockedOverrideMI>(definingClass);
}

} // namespace soqcos
