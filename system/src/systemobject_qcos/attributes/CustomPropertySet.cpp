// The custom property set of System classes. Each set runs the steps below in this order; an
// error ends the set with the stored value unchanged, and a step marked "ends" returns without
// storing anything further.
//   1. Constant methods: a set from inside a constant method is an error.
//   2. The lock state is taken once; the later steps all use it.
//   A property without a class record goes from here straight to the store (step 13).
//   3. State properties: written only by protected clients or the framework itself.
//   4. Nontunable: an error while locked; else the port and source-set policy caches are
//      cleared (not for an internal update, nor in a System block that keeps them).
//      Tunable: a public write is an error while tunable writes are refused; a locked object
//      with generated code hands the value to that code (ends); a locked one keeps the data
//      types of its tunable properties.
//   5. Source sets: a paired property its policy does not let be set warns and ends.
//   6. Inactive properties: for a set through `set`, or an ordinary one from outside the
//      object of a property the System interface does not declare, the author's
//      isInactiveProperty is asked, and a true answer warns.
//   7. Constrained sets: the member the value names is stored; a "...Set" companion is replaced
//      only as the framework allows.
//   8. Logical (converted to logical) and PositiveInteger values are checked.
//   9. Dynamic enumerations: a value of another class ends without an error; a member must be
//      active for this object.
//   10. Discrete and continuous states go to their state managers (ends).
//   11. A locked object records the change of a public tunable property.
//   12. Inside the System block a class that declares its tunable formats has a single value
//       over a stored double widened to double.
//   13. Store; an unlocked nontunable set then updates the enumerations it controls.
// Only a set that passed the refusals of steps 1 to 5 asks isInactiveProperty, so such a refused
// set never warns; a value refused by a check of steps 7 to 9 is warned about first.
#include "attributes/CustomPropertySet.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "attributes/DynamicEnumerations.hpp"
#include "attributes/MemberConfiguration.hpp"
#include "attributes/PropertyAccessOrigin.hpp"
#include "attributes/SourceSets.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/StateProperties.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

namespace {

// A property value as an array. Properties declared with a scalar type ("double scalar",
// "logical scalar") hand the raw scalar over; the checks see it as a scalar array made here.
class ValueArray {
public:
    ValueArray(qcos::COSValue value, bool rawScalar, const char* typeName)
        : owned_(rawScalar ? qcos::rawScalarToArray(typeName, value) : nullptr),
          array_(rawScalar ? owned_.get() : value.array()) {}
    const qxArray* get() const { return array_; }

private:
    matrix::unique_array owned_;
    const qxArray* array_;
};

const char* dataTypeNameOf(const qcos::COSPropInfo& info) {
    const qcos::COSDataType* type = info.getDataType();
    return type != nullptr ? type->getName() : "any";
}

// A char row vector of `text`, owned by the caller.
matrix::unique_array makeCharRow(const std::string& text) {
    return matrix::unique_array(qxCreateString(text.c_str()));
}

// ---- one set ----

class PropertySet {
public:
    PropertySet(const qcos::COSClient* client, qcos::COSInterfacePtr& object,
                qcos::COSInterfacePtr& property, qcos::COSValue value, impl::Instance& instance)
        : client_(client), object_(object), property_(property), given_(value), instance_(instance),
          sysObj_(*instance.getSysObj()), info_(*qcos::cosiToProp(property.get())),
          name_(info_.getName()), record_(getCustomMetaPropertyState(property)),
          typeName_(dataTypeNameOf(info_)), rawScalar_(qcos::isRawScalarType(typeName_)),
          value_(value, rawScalar_, typeName_), store_(value) {}

    void run() {
        if (sysObj_.inQueryCall != 0) {
            sysObjHandleError(QUARN::system::invalidSetConstMethod(), true);
        }
        locked_ = sysObj_.isLocked();
        if (record_ != nullptr && !applyAttributeRules(*record_)) {
            return;
        }
        storeValue();
    }

private:
    const qcos::COSClass* declaringClass() const {
        return qcos::cosiClassOfMember(property_.get());
    }

    // Steps between the constant-method check and the store; false when the set ends early.
    bool applyAttributeRules(const impl::MetaProperty& record) {
        checkStateWriteAccess(record);
        if (record.Nontunable) {
            applyNontunableRules();
        } else if (!applyTunableRules(record)) {
            return false;
        }
        if (isSourceSetPairedProperty(&record, instance_.getMetaClass()) &&
            !canSetPairedProperty(instance_, record)) {
            return false;
        }
        // Only a set that passed the refusals above asks: the author's answer runs with the
        // object's life-cycle calls refused, so the lock state taken above still holds.
        warnWhenInactive();
        if (record.ConstrainedSet) {
            matchConstrainedValue(record);
        } else if (record.isConstrainingSet) {
            checkSetReplacement(record);
        }
        if (record.Logical) {
            checkLogicalValue();
        }
        if (record.PositiveInteger && !isIntegerScalarAtLeast(value_.get(), 1)) {
            sysObjHandleError(QUARN::system::positiveIntMustBePosIntValuedScalar(name_), true);
        }
        if (isDynamicEnumerationProperty(record)) {
            // A value that is no member of the property's enumeration class is refused without
            // an error; a member must be active for this object.
            if (!isValueOfEnumerationClass(record, value_.get())) {
                return false;
            }
            validateEnumerationValue(instance_, qcos::COSNameID(name_), value_.get());
        }
        if (value_.get() != nullptr && record.DiscreteState) {
            setDiscreteState();
            return false;
        }
        if (value_.get() != nullptr && record.ContinuousState) {
            setContinuousState();
            return false;
        }
        if (locked_ && !record.Nontunable && info_.getMemberSetAccess() == qcos::kAccessPublic) {
            sysObj_.setTunableParamHasChanged(name_);
        }
        widenInSystemBlock(record);
        return true;
    }

    // State properties are written by protected clients, or by the framework itself.
    void checkStateWriteAccess(const impl::MetaProperty& record) const {
        if (!isStateProperty(record) || sysObj_.stateWrite != 0) {
            return;
        }
        const qcos::COSClass* declaring = declaringClass();
        if (declaring == nullptr || !qcos::COSIsProtectedClient(client_, declaring->getNameID())) {
            sysObjHandleError(QUARN::system::stateInvalidPublicSet(name_), true);
        }
    }

    void applyNontunableRules() {
        if (locked_) {
            sysObj_.errorAboutUnlockProp(name_);
        }
        const bool blockKeepsCaches = sysObj_.inSystemBlock != 0 && sysObj_.blockCacheKeep != 0;
        if (sysObj_.internalUpdate == 0 && !blockKeepsCaches) {
            sysObj_.clearPortCaches();
            invalidateSourceSetPolicyCache(instance_);
        }
    }

    // False when the value went to the generated code (the set ends there).
    bool applyTunableRules(const impl::MetaProperty& record) {
        if (info_.getMemberSetAccess() == qcos::kAccessPublic && !record.DiscreteState &&
            sysObj_.tunableWriteGuard != 0) {
            sysObjHandleError(QUARN::system::invalidTunableModAccess(name_), true);
        }
        if (locked_ && sysObj_.isCompiled()) {
            forwardToGeneratedCode();
            return false;
        }
        if (locked_ && !sysObj_.isTunablePropertyDataTypeMutable() && !record.DiscreteState) {
            checkTunableDataType(record);
        }
        return true;
    }

    void forwardToGeneratedCode() {
        matrix::unique_array name = makeCharRow(name_);
        // The generated code takes arrays: a raw scalar goes as the scalar array made for it.
        const qcos::COSValue in[] = {qcos::COSValue(sysObj_.generatedCodeHandle),
                                     qcos::COSValue(name.get()),
                                     qcos::COSValue(const_cast<qxArray*>(value_.get()))};
        qcos::COSValue none[1];
        int nOut = 0;
        omCallMethod(frameworkClass::SysQex(), "SM_set", qcos::COSGetPublicClient(), nOut, none, 3,
                     in, false);
        qcos::COSCustomMetaClass::setPropertyValue(object_.get(), property_.get(), given_);
    }

    // A locked object keeps the data types of its tunable properties.
    void checkTunableDataType(const impl::MetaProperty& record) const {
        const StoredPropertyValue stored(instance_, record);
        const ValueArray storedArray(stored.value(), rawScalar_, typeName_);
        const qxArray* old = storedArray.get();
        if (old == nullptr) {
            return;
        }
        const std::string oldClass = qxGetClassName(old);
        const std::string newClass = qxGetClassName(value_.get());
        if (oldClass == newClass || (record.Logical && newClass == "double") || qxIsEmpty(old)) {
            return;
        }
        const matrix::unique_array self(omCreateQCOSScalar(object_));
        const std::string className = qxGetClassName(self.get());
        if (sysObj_.inSystemBlock == 0) {
            sysObjHandleError(QUARN::system::propTunableSpecsChanged(), className, true);
        }
        const bool singleOverDouble = oldClass == "double" && newClass == "single" &&
                                      qxIsComplex(old) == qxIsComplex(value_.get());
        if (!singleOverDouble) {
            sysObjHandleError(QUARN::system::propTunableSpecsChangedSystemBlock(), className, true);
        }
    }

    void warnWhenInactive() {
        const std::int32_t origin = sysObj_.propertySetOrigin;
        const qcos::COSClass* declaring = declaringClass();
        const bool declaredByInterface =
            declaring != nullptr && declaring->getNameID() == systemInterfaceClassID;
        if ((origin == kOriginOrdinary && !declaredByInterface && isExternalClient(client_)) ||
            origin == kOriginThroughSet) {
            warnIfInactiveProperty(instance_, info_);
        }
    }

    // A constrained property stores the member of its set that the value names.
    void matchConstrainedValue(const impl::MetaProperty& record) {
        if (rawScalar_ || record.constrainingSet == nullptr) {
            return;
        }
        const StoredPropertyValue set(instance_, *record.constrainingSet);
        matrix::unique_array match =
            callFindMatch(set.value().array(), value_.get(), name_, record.constrainedSetType);
        if (match) {
            converted_ = std::move(match);
            store_ = qcos::COSValue(converted_.get());
        }
    }

    // The "...Set" companion of a constrained property is replaced only by the framework, and
    // only while it holds a dynamic set that accepts the new value.
    void checkSetReplacement(const impl::MetaProperty& record) const {
        const StoredPropertyValue stored(instance_, record);
        const qxArray* current = rawScalar_ ? nullptr : stored.value().array();
        if (isAccessFromOutside(sysObj_, client_) ||
            !qxIsA(current, frameworkClass::DynamicStringSet().c_str())) {
            sysObjHandleError(QUARN::system::InvalidStringSetChange(name_), true);
        }
        const qcos::COSValue in[] = {qcos::COSValue(const_cast<qxArray*>(current)),
                                     qcos::COSValue(const_cast<qxArray*>(value_.get()))};
        qcos::COSValue out[1];
        int nOut = 1;
        const bool called =
            omCallMethod(frameworkClass::DynamicStringSet(), "isValidPerInstanceReplacement",
                         qcos::COSGetPublicClient(), nOut, out, 2, in, false);
        const matrix::unique_array answer(called ? out[0].array() : nullptr);
        if (!called || !qxIsLogicalScalarTrue(answer.get())) {
            sysObjHandleError(QUARN::system::InvalidStringSetChange(name_), true);
        }
    }

    void checkLogicalValue() {
        if (!isFiniteScalarOrLogical(value_.get())) {
            sysObjHandleError(QUARN::system::logicalMustBeLogicalScalar(name_), true);
        }
        if (!rawScalar_ && !qxIsLogical(value_.get())) {
            converted_.reset(qxMustBe(value_.get(), qxLOGICAL_CLASS));
            store_ = qcos::COSValue(converted_.get());
        }
    }

    void setDiscreteState() {
        const qxArray* value = value_.get();
        checkDiscreteStateValue(sysObj_, value);
        sysobj::StateManager& states = sysObj_.discreteStates();
        const int index = states.getStateIndexForQCOS(name_);
        if (isPropertyBackedStateValue(&sysObj_, value, &info_)) {
            states.setStateSpecsAsProperty(index, value);
            qcos::COSCustomMetaClass::setPropertyValue(object_.get(), property_.get(), store_);
            return;
        }
        states.setState(index, value);
    }

    void setContinuousState() {
        const qxArray* value = value_.get();
        const std::vector<std::size_t>& dims = qxGetDimensions(value);
        const bool vector = dims.size() == 2 && (dims[0] == 1 || dims[1] == 1);
        if (qxGetClassID(value) != qxDOUBLE_CLASS || qxIsComplex(value) || qxIsSparse(value) ||
            !vector) {
            sysObjHandleError(QUARN::system::unsupportedStateValueContinuous(), true);
        }
        sysobj::StateManager& states = sysObj_.continuousStates();
        states.setState(states.getStateIndexForQCOS(name_), value);
    }

    // Inside the System block, a class that declares the formats of its tunable
    // properties keeps them double: a single value over a stored double is stored widened.
    void widenInSystemBlock(const impl::MetaProperty& record) {
        if (rawScalar_ || sysObj_.inSystemBlock == 0 || !sysObj_.isLocked()) {
            return;
        }
        const qcos::COSClass* declaring = declaringClass();
        if (declaring == nullptr ||
            !isMethodAuthored(declaring, "getTunablePropertiesSpecificationImpl")) {
            return;
        }
        const StoredPropertyValue stored(instance_, record);
        const qxArray* old = stored.value().array();
        const qxArray* given = value_.get();
        if (old == nullptr || qxGetClassName(old) == qxGetClassName(given)) {
            return;
        }
        // Only a single value laid out like the stored one can be read as its elements.
        if (qxGetClassID(given) != qxSINGLE_CLASS ||
            qxGetNumberOfElements(given) != qxGetNumberOfElements(old) ||
            qxIsComplex(given) != qxIsComplex(old)) {
            return;
        }
        const bool complex = qxIsComplex(old);
        matrix::unique_array widened(qxCreateNumericArray(qxGetDimensions(old), qxDOUBLE_CLASS,
                                                          complex ? qxCOMPLEX : qxREAL));
        const std::size_t n = qxGetNumberOfElements(given);
        const auto* re = static_cast<const float*>(qxGetData(given));
        double* outRe = qxGetPr(widened.get());
        for (std::size_t i = 0; i < n; ++i) {
            outRe[i] = static_cast<double>(re[i]);
        }
        if (complex) {
            const auto* im = static_cast<const float*>(qxGetImagData(given));
            double* outIm = qxGetPi(widened.get());
            for (std::size_t i = 0; i < n; ++i) {
                outIm[i] = static_cast<double>(im[i]);
            }
        }
        qxSetArrayScope(widened.get(), qxSCOPE_NORMAL);
        converted_ = std::move(widened);
        store_ = qcos::COSValue(converted_.get());
    }

    void storeValue() {
        const std::int32_t origin = sysObj_.propertySetOrigin;
        const detail::SaveAndRestore originGuard(
            sysObj_.propertySetOrigin, origin == kOriginThroughSet ? kOriginOrdinary : origin);
        qcos::COSCustomMetaClass::setPropertyValue(object_.get(), property_.get(), store_);
        if (record_ != nullptr && record_->Nontunable && !sysObj_.isLocked()) {
            updateControlledEnumerations(instance_, *record_);
        }
    }

    const qcos::COSClient* client_;
    qcos::COSInterfacePtr& object_;
    qcos::COSInterfacePtr& property_;
    qcos::COSValue given_;
    impl::Instance& instance_;
    sysobj::SysObj& sysObj_;
    const qcos::COSPropInfo& info_;
    std::string name_;
    const impl::MetaProperty* record_;
    bool locked_ = false;  // taken once, before the rules
    const char* typeName_; // the declared data type's name, "any" when it has none
    bool rawScalar_;
    ValueArray value_;
    qcos::COSValue store_;
    matrix::unique_array converted_; // a value made here to be stored; destroyed after the store
};

} // namespace

void warnIfInactiveProperty(impl::Instance& instance, const qcos::COSPropInfo& property) {
    // The framework's own method answers "active" for every property: nothing to ask, and no
    // arrays to build for the question.
    if (impl::detail::recordOf(instance).usesFrameworkIsInactiveProperty) {
        return;
    }
    const matrix::unique_array self(omCreateQCOSScalar(instance.getObjectInterface()));
    const matrix::unique_array name = makeCharRow(property.getName());
    bool inactive = false;
    {
        // The set or read that asks goes on with the object as it found it: while the author's
        // method runs, release and delete (the in-Impl-call flag), setup, step and reset (the
        // running mark) of the object are refused.
        sysobj::SysObj& sysObj = *instance.getSysObj();
        const detail::SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
        const detail::SaveAndRestore running(sysObj.setupOrReleaseRunning,
                                             sysobj::SysObj::kInactivityQueryRunning);
        // The answer is read by the method's declared output type: an output declared
        // "logical scalar" or "double scalar" is the scalar itself, not an array.
        inactive = impl::detail::askIsInactiveProperty(instance, qcos::COSValue(self.get()),
                                                       qcos::COSValue(name.get()));
    }
    if (inactive) {
        sysObjHandleWarning(QUARN::system::nonRelevantProperty(std::string(property.getName())));
    }
}

void customSetProperty(const qcos::COSClient* client, qcos::COSInterfacePtr& object,
                       qcos::COSInterfacePtr& property, qcos::COSValue value) {
    impl::Instance* instance = getImplInstance(object);
    if (instance == nullptr || instance->getSysObj() == nullptr) {
        // An object of a class that uses the meta-class without the System interface has no
        // run-time state to check against: the value is stored as given.
        qcos::COSCustomMetaClass::setPropertyValue(object.get(), property.get(), value);
        return;
    }
    PropertySet(client, object, property, value, *instance).run();
}

} // namespace soqcos
