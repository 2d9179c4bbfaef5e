// Method-info bases, the ready-made signatures and the shared value conversions.
#include "core/MethodInfo.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <foundation/except.hpp>
#include <qcos/om.hpp>
#include <sysobj/DataTypeManager.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"
#include "core/ClassInfos.hpp"

namespace soqcos {

// ---- bases ----

CommonMIBase::CommonMIBase(const char* name, qcos::COSClass* definingClass)
    : name_(name), definingClass_(definingClass), description_(name_.str() + " method") {}

CommonMIBase::~CommonMIBase() = default;

CommonMI::CommonMI(const char* name, const CommonCI* owner)
    : CommonMIBase(name, owner->definingClass()), definitionContext_(owner->definitionContext()) {}

// ---- signatures ----

std::unique_ptr<qcos::COSMethodSignature> newSignature() {
    return std::unique_ptr<qcos::COSMethodSignature>(
        qcos::COSMethodSignature::createMethodSignature());
}

namespace {

// The inputs after the object: "inputs" : "any", a variable list.
void addVarArgInputs(qcos::COSMethodSignature& sig) {
    sig.addInput("any", "inputs");
    sig.setLastInputVarargin();
}

// The outputs: "outputs" : "any", a variable list.
void addVarArgOutputs(qcos::COSMethodSignature& sig) {
    sig.addOutput("any", "outputs");
    sig.setLastOutputVarargout();
}

} // namespace

std::unique_ptr<qcos::COSMethodSignature> createObjectOnlySignature() {
    auto sig = newSignature();
    sig->addInput(kObjectArgumentType, "obj");
    return sig;
}

std::unique_ptr<qcos::COSMethodSignature> createObjectToLogicalFlagSignature() {
    auto sig = createObjectOnlySignature();
    sig->addOutput("logical scalar", "flag");
    return sig;
}

std::unique_ptr<qcos::COSMethodSignature> createObjectToAnyFlagSignature() {
    auto sig = createObjectOnlySignature();
    sig->addOutput("any", "flag");
    return sig;
}

std::unique_ptr<qcos::COSMethodSignature> createObjectToStructSignature() {
    auto sig = createObjectOnlySignature();
    sig->addOutput("struct");
    return sig;
}

std::unique_ptr<qcos::COSMethodSignature> createVarArgInSignature() {
    auto sig = newSignature();
    sig->addInput(kObjectArgumentType, "object");
    addVarArgInputs(*sig);
    return sig;
}

std::unique_ptr<qcos::COSMethodSignature> createVarArgInOutSignature() {
    auto sig = newSignature();
    sig->addInput(kObjectArgumentType);
    addVarArgInputs(*sig);
    addVarArgOutputs(*sig);
    return sig;
}

std::unique_ptr<qcos::COSMethodSignature> createVarArgOutSignature() {
    auto sig = newSignature();
    addVarArgOutputs(*sig);
    return sig;
}

// ---- value helpers ----

namespace {

template <class T> T readScalar(const qxArray* a) {
    T v;
    std::memcpy(&v, qxGetData(a), sizeof v);
    return v;
}

// A 1-based index held in 32 bits, made 0-based. The subtraction is done unsigned so that the
// int32 minimum wraps instead of overflowing.
int toZeroBased(std::uint32_t oneBased) { return static_cast<int>(oneBased - 1u); }

// An integer index: its low 32 bits (a narrower integer is widened first).
template <class T> int integerIndex(const qxArray* a) {
    return toZeroBased(static_cast<std::uint32_t>(readScalar<T>(a)));
}

int floatingIndex(double d) {
    const double t = std::trunc(d);
    // NaN fails both comparisons.
    if (!(t >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          t <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        sysObjHandleError(QUARN::system::invalidIdxInput(), true);
    }
    return toZeroBased(static_cast<std::uint32_t>(static_cast<std::int32_t>(t)));
}

} // namespace

int getIndexFromCOSValue(const qcos::COSValue& value) {
    const qxArray* a = value.array();
    if (!qxIsNumeric(a) || !qxIsScalar(a)) {
        sysObjHandleError(QUARN::system::invalidIdxInput(), true);
    }
    switch (qxGetClassID(a)) {
    case qxDOUBLE_CLASS:
        return floatingIndex(readScalar<double>(a));
    case qxSINGLE_CLASS:
        return floatingIndex(readScalar<float>(a));
    case qxINT8_CLASS:
        return integerIndex<std::int8_t>(a);
    case qxUINT8_CLASS:
        return integerIndex<std::uint8_t>(a);
    case qxINT16_CLASS:
        return integerIndex<std::int16_t>(a);
    case qxUINT16_CLASS:
        return integerIndex<std::uint16_t>(a);
    case qxINT32_CLASS:
        return integerIndex<std::int32_t>(a);
    case qxUINT32_CLASS:
        return integerIndex<std::uint32_t>(a);
    case qxINT64_CLASS:
        return integerIndex<std::int64_t>(a);
    case qxUINT64_CLASS:
        return integerIndex<std::uint64_t>(a);
    default:
        sysObjHandleError(QUARN::system::unknownDataType(), true);
    }
}

namespace {

// Element 0 of a value with at least one element, read as a logical.
bool firstElementAsLogical(qxArray* value) {
    if (qxIsLogicalScalar(value)) {
        return qxIsLogicalScalarTrue(value);
    }
    const matrix::unique_array converted(qxMustBe(value, qxLOGICAL_CLASS));
    return static_cast<const bool*>(qxGetData(static_cast<const qxArray*>(converted.get())))[0];
}

} // namespace

bool convertToLogicalScalar(qxArray* value) {
    if (value == nullptr || qxGetNumberOfElements(value) == 0) {
        throw foundation::core::except::InternalError(
            "convertToLogicalScalar: the value has no element to read");
    }
    return firstElementAsLogical(value);
}

bool convertToLogicalScalar(qxArray* value, const std::string& sourceName) {
    if (value == nullptr || qxGetNumberOfElements(value) == 0) {
        sysObjHandleError(QUARN::system::invalidLogicalReturn(sourceName), true);
    }
    return firstElementAsLogical(value);
}

bool isDtEnum(const qxArray* value) {
    if (!sysobj::DataTypeManager::isDTypeIdFromQxArrayEnum(value)) {
        return false;
    }
    const qcos::COSInterface* first = omGetLiveArrayElement(value, 0);
    if (first == nullptr) {
        // An empty enumeration array: the data-type manager has already answered for its class.
        return true;
    }
    const qcos::COSClass* cls = first->getClass();
    return cls != nullptr && cls->isEnumeration();
}

// ---- member lookups ----

namespace {

// The first member that `members` gives whose info (the member seen through `asInfo`, null for
// a member of another kind) is named `name` exactly; a null pointer when there is none.
template <class Info>
qcos::COSInterfacePtr findMemberByName(qcos::COSIterator members, const std::string& name,
                                       Info* (*asInfo)(const qcos::COSInterface*)) {
    while (members.hasMoreElements()) {
        qcos::COSInterfacePtr member = members.nextElement();
        const Info* info = asInfo(member.get());
        if (info != nullptr && name == info->getName()) {
            return member;
        }
    }
    return {};
}

} // namespace

qcos::COSInterfacePtr findMethodInfoByName(const qcos::COSClass* cls, const std::string& name) {
    return findMemberByName(cls->getMethods(), name, qcos::cosiToMethod);
}

qcos::COSInterfacePtr findPropertyInfoByName(const qcos::COSClass* cls, const std::string& name) {
    return findMemberByName(cls->getProperties(), name, qcos::cosiToProp);
}

qcos::COSInterfacePtr findPropertyInfoByName(const qcos::COSClass* cls,
                                             const qcos::COSNameID& name) {
    return findPropertyInfoByName(cls, name.str());
}

qcos::COSInterfacePtr findPropertyInfoByName(const qcos::COSClass* cls, const char* name) {
    return findPropertyInfoByName(cls, std::string(name));
}

} // namespace soqcos
