// The definition of "quarn.system.SystemInterface" and the creation, update and name lists of
// the Instance of every System object.
#include "core/SystemInterfaceClass.hpp"

#include <memory>
#include <string>
#include <utility>

#include <foundation/except.hpp>
#include <qcos/om.hpp>
#include <sysobj/SysObj.hpp>

#include "attributes/DynamicEnumerations.hpp"
#include "attributes/SourceSets.hpp"
#include "core/AccelerationMethod.hpp"
#include "core/CloneMethods.hpp"
#include "core/CommonPI.hpp"
#include "core/ConstantQueries.hpp"
#include "core/DataRateMethods.hpp"
#include "core/ElaborationMethods.hpp"
#include "core/FeedthroughMethod.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/Instance.hpp"
#include "core/LifeCycleMethods.hpp"
#include "core/MetaRecords.hpp"
#include "core/OtherPublicMethods.hpp"
#include "core/PortCountMethods.hpp"
#include "core/PortQueryMethods.hpp"
#include "core/SetupSequence.hpp"
#include "core/StateAccessMethods.hpp"
#include "core/StateProperties.hpp"
#include "core/StepMethod.hpp"
#include "core/SystemObjectDataMethods.hpp"
#include "mixins/FunctionNames.hpp"
#include "mixins/GlobalNamesQuery.hpp"

namespace soqcos {

namespace {

// Attribute word of isInQUARNSystemBlock: hidden, transient, not copied, no abort-set, no
// get or set listeners.
constexpr unsigned kSystemBlockPropertyFlags =
    qcos::kPropHidden | qcos::kPropTransient | qcos::kPropNonCopyable | qcos::kPropNoAbortSet |
    qcos::kPropNoGetListeners | qcos::kPropNoSetListeners;
static_assert(kSystemBlockPropertyFlags == 0x3cc, "the attribute word of the property");

void addSystemBlockProperty(qcos::COSClass* builder) {
    auto property = std::make_unique<CommonPI<bool>>(
        frameworkClass::SystemInterface(), "isInQUARNSystemBlock", "logical scalar",
        qcos::COSValue::fromBool(false), qcos::kAccessProtected, qcos::kAccessProtected,
        kSystemBlockPropertyFlags, "Is object executing in the QUARN System Block", std::uint8_t{1},
        &sysobj::SysObj::isInQUARNSystemBlock, &sysobj::SysObj::setIsInQUARNSystemBlock, nullptr);
    // The class owns the property info from here on.
    builder->addPropInfo(property.release());
}

} // namespace

// Rows of the method table whose bodies this library has; the class lists them in this order.
const std::vector<SystemInterfaceMethodRow>& systemInterfaceMethodTable() {
    static const std::vector<SystemInterfaceMethodRow> rows = {
        {"SystemInterface", &createUserSystemInterfaceMI, qcos::kAccessPublic, {}, false, false},
        {"accelerate", &createUserAccelerateMI, qcos::kAccessPublic, {}, true, true},
        {"step", &createUserStepMI, qcos::kAccessPublic, {}, true, false},
        {"parenReference", &createUserParenReferenceMI, qcos::kAccessPublic, {}, true, true},
        {"feval", &createUserFevalMI, qcos::kAccessPublic, {}, false, true},
        {"reset", &createUserResetMI, qcos::kAccessPublic, {}, true, true},
        {"release", &createUserReleaseMI, qcos::kAccessPublic, {}, true, true},
        {"getNumInputs", &createUserGetNumInputsMI, qcos::kAccessPublic, {}, true, true},
        {"nargin", &createUserNarginMI, qcos::kAccessPublic, {}, true, true},
        {"getNumFixedInputs",
         &createUserGetNumFixedInputsMI,
         qcos::kAccessExtended,
         {"quarn.system.SystemProp"},
         true,
         true},
        {"getNumOutputs", &createUserGetNumOutputsMI, qcos::kAccessPublic, {}, true, true},
        {"nargout", &createUserNargoutMI, qcos::kAccessPublic, {}, true, true},
        {"delete", &createUserDeleteMI, qcos::kAccessPublic, {}, true, true},
        {"setup", &createUserSetupMI, qcos::kAccessPublic, {}, true, true},
        {"getEmptyAllowedStatus",
         &createUserGetEmptyAllowedStatusMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"cloneHelper", &createUserCloneHelperMI, qcos::kAccessProtected, {}, true, true},
        {"hasOutput", &createUserHasOutputMI, qcos::kAccessPublic, {}, false, true},
        {"hasSourceSets", &createUserHasSourceSetsMI, qcos::kAccessPublic, {}, true, true},
        {"getAssociatedSourceSetPropertyName",
         &createUserGetAssociatedSourceSetPropertyNameMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"getActiveEnumerationMemberIndices",
         &createUserGetActiveEnumerationMemberIndicesMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"isInputDirectFeedthrough",
         &createUserIsInputDirectFeedthroughMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"isLocked", &createUserIsLockedMI, qcos::kAccessPublic, {}, true, true},
        {"info", &createUserInfoMI, qcos::kAccessPublic, {}, true, true},
        {"clone", &createUserCloneMI, qcos::kAccessPublic, {}, true, true},
        {"isChangedProperty", &createUserIsChangedPropertyMI, qcos::kAccessPublic, {}, true, true},
        {"getDiscreteState", &createUserGetDiscreteStateMI, qcos::kAccessPublic, {}, true, true},
        {"setDiscreteState", &createUserSetDiscreteStateMI, qcos::kAccessPublic, {}, true, true},
        {"getContinuousState",
         &createUserGetContinuousStateMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"setContinuousState",
         &createUserSetContinuousStateMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"saveSystemObjectData",
         &createUserSaveSystemObjectDataMI,
         qcos::kAccessProtected,
         {},
         true,
         true},
        {"loadSystemObjectData",
         &createUserLoadSystemObjectDataMI,
         qcos::kAccessProtected,
         {},
         true,
         true},
        {"getSaveLoadNotImplementedWarnStatus",
         &createGetSaveLoadNotImplementedWarnStatusMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"restoreLockStatus", &createUserRestoreLockStatusMI, qcos::kAccessPublic, {}, true, true},
        {"validateProperties",
         &createUserValidatePropertiesMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"supportsMultipleInstance",
         &createUserSupportsMultipleInstanceMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"getExecutionSemantics",
         &createUserGetExecutionSemanticsMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"getGlobalNames", &createUserGetGlobalNamesMI, qcos::kAccessPublic, {}, true, true},
        {"getDravonFunctionNames",
         &createUserGetDravonFunctionNamesMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"constantSampleTimePropagation",
         &createUserConstantSampleTimePropagationMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"allowModelReferenceDiscreteSampleTimeInheritance",
         &createUserModelReferenceDiscreteSampleTimeInheritanceMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"getInputDimensionConstraint",
         &createUserGetInputDimensionConstraintMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"getOutputDimensionConstraint",
         &createUserGetOutputDimensionConstraintMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"getImpulseResponseLength",
         &createUserGetImpulseResponseLengthMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"overrideDataType", &createUserOverrideDataTypeMI, qcos::kAccessPublic, {}, true, true},
        {"getFixptDataTypeOverride",
         &createInternalGetFixptDataTypeOverrideMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"getFixptDataTypeOverrideAppliesTo",
         &createInternalGetFixptDataTypeOverrideAppliesToMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"getInputDataRate", &createUserGetInputDataRateMI, qcos::kAccessPublic, {}, true, true},
        {"getInputDataRateImpl",
         &createUserGetInputDataRateImplMI,
         qcos::kAccessProtected,
         {},
         false,
         true},
        {"getOutputDataRate", &createUserGetOutputDataRateMI, qcos::kAccessPublic, {}, true, true},
        {"getOutputDataRateImpl",
         &createUserGetOutputDataRateImplMI,
         qcos::kAccessProtected,
         {},
         false,
         true},
        {"hasDiscreteState", &createUserHasDiscreteStateMI, qcos::kAccessPublic, {}, true, true},
        {"propagatedInputSize",
         &createUserPropagatedInputSizeMI,
         qcos::kAccessProtected,
         {},
         true,
         false},
        {"getPropagatedInputSize",
         &createUserPropagatesGetPropagatedInputSizeMI,
         qcos::kAccessPublic,
         {},
         true,
         true},
        {"elaborate",
         &createSystemInterfaceElaborateMI,
         qcos::kAccessExtended,
         {"dataflow.internal.SystemNodeBase", "dataflow.internal.SystemNode"},
         true,
         true},
        {"doElaborate",
         &createSystemInterfaceDoElaborateMI,
         qcos::kAccessProtected,
         {},
         true,
         true},
        {"elaborateRelease",
         &createSystemInterfaceElaborateReleaseMI,
         qcos::kAccessProtected,
         {},
         true,
         true},
    };
    return rows;
}

void defineSystemInterfaceMembers(CommonCI& info, qcos::COSClass* builder) {
    builder->addSuperclass(frameworkClass::SystemImpl(), true, 0, true);
    builder->addSuperclass(frameworkClass::IndexingParenMixin(), false, 0, true);
    addSystemBlockProperty(builder);
    for (const SystemInterfaceMethodRow& row : systemInterfaceMethodTable()) {
        std::unique_ptr<CommonMI> method(row.create(info, row));
        // The class owns the method info from here on.
        builder->addMethodInfo(method.release());
    }
}

// ---- object creation and update ----

Instance* createSystemInterfaceInstance(qcos::COSInterface* object) {
    auto instance = std::make_unique<Instance>(std::make_unique<sysobj::SysObj>(), object);
    impl::setInstanceNameLists(*instance->getImpl());
    registerDynamicEnumProperties(*instance->getImpl());
    // Kept by the class-object system under systemInterfaceClassID; freed by the destroy hook.
    return instance.release();
}

void updateSystemInterfaceInstance(Instance& instance) {
    impl::Instance* impl = instance.getImpl();
    if (impl == nullptr) {
        return;
    }
    impl::refreshClassAndMethodCache(*impl);
    impl::setInstanceNameLists(*impl);
    registerDynamicEnumProperties(*impl);
    // The port counts cached so far are those of the class the object had. An unlocked object
    // has no set-up to keep: its next set-up asks the class it has now. A locked one keeps its
    // set-up, and its counts go with the release that ends it.
    sysobj::SysObj* sysObj = impl->getSysObj();
    if (sysObj->isLocked()) {
        sysObj->markPortCountsToForget({true, true});
    } else {
        sysObj->cacheNumFixedInputs(sysobj::SysObj::kNotFixed);
        sysObj->cacheNumOutputs(sysobj::SysObj::kNotFixed);
    }
}

namespace impl {

void refreshClassAndMethodCache(Instance& instance) {
    instance.resetMethodCache();
    instance.refreshClass();
}

namespace {

std::vector<std::string> propertyNames(const std::vector<qcos::COSPropInfo*>& properties) {
    std::vector<std::string> names;
    names.reserve(properties.size());
    for (const qcos::COSPropInfo* property : properties) {
        names.emplace_back(property->getName());
    }
    return names;
}

} // namespace

void setInstanceNameLists(Instance& instance) {
    sysobj::SysObj* sysObj = instance.getSysObj();
    const qcos::COSClass* cls = detail::recordClass(instance);
    sysObj->setClassName(cls != nullptr ? cls->getFullName() : std::string());

    std::vector<std::string> discrete = propertyNames(getDiscreteStateProperties(instance));
    std::vector<std::string> continuous = propertyNames(getContinuousStateProperties(instance));
    TunablePropertyNameCollector collector;
    if (cls != nullptr) {
        cls->visitProperties(collector);
    }
    std::vector<std::string> tunable(collector.names().begin(), collector.names().end());

    sysObj->discreteStates().setStateNames(std::move(discrete));
    sysObj->continuousStates().setStateNames(std::move(continuous));
    sysObj->setPublicTunableNames(std::move(tunable));
}

} // namespace impl

bool TunablePropertyNameCollector::visit(qcos::COSInterface* member) {
    const qcos::COSPropInfo* property = qcos::cosiToProp(member);
    if (property == nullptr || property->getMemberSetAccess() != qcos::kAccessPublic ||
        property->isAbstract()) {
        return true;
    }
    const impl::MetaProperty* record = getCustomMetaPropertyState(qcos::COSInterfacePtr(member, 2));
    if (record == nullptr || !record->Nontunable) {
        names_.push_back(property->getName());
    }
    return true;
}

} // namespace soqcos
