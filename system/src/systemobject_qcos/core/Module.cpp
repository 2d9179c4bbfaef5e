// Module entry points: start-up registers the packages, classes, feature flags and data types of
// the framework; shut-down removes the data types.
#include <soqcos/Module.hpp>

#include <memory>

#include <host/HostFunctions.hpp>
#include <qcos/COSPackage.hpp>

#include "core/BuildStamp.hpp"
#include "core/ClassInfos.hpp"
#include "core/DataTypes.hpp"

namespace soqcos {

namespace {

// Guards (plain bytes: the loader calls the entry points once each, on one thread).
bool initialized = false;
bool terminated = false;
bool systemClassesRegistered = false;
bool mixinClassesRegistered = false;

struct FeatureFlag {
    const char* name;
    int defaultValue;
};

constexpr FeatureFlag kFeatureFlags[] = {
    {"SystemObjectsMultirate", 0},
    {"SystemObjectsPropagatesExemption", 1},
    {"SystemObjectsCompatibilityException", 1},
    {"SystemObjectsCodeGenPrettyPrintEnable", 0},
    {"SystemObjectsBus", 1},
    {"SystemObjectsCloneCodegen", 1},
};

// Hands the class infos to the package, in the order given; the package owns them from then on.
template <class... ClassInfos> void addClassInfos(qcos::COSPackage* package) {
    (package->addClassInfo(std::make_unique<ClassInfos>().release()), ...);
}

void registerSystemClasses(qcos::COSPackage* package) {
    if (systemClassesRegistered) {
        return;
    }
    addClassInfos<AuthorSystemImplCI, UserSystemInterfaceCI, CustomMetaClassCI, CustomMetaPropCI,
                  SystemAttributesCI>(package);
    for (const FeatureFlag& flag : kFeatureFlags) {
        svRegisterFeature(flag.name, flag.defaultValue, nullptr, nullptr);
    }
    systemClassesRegistered = true;
}

void registerMixinClasses(qcos::COSPackage* package) {
    if (mixinClassesRegistered) {
        return;
    }
    addClassInfos<NondirectCI, PropagatesCI, SampleTimeInternalCI, SampleTimeCI>(package);
    mixinClassesRegistered = true;
}

class MixinPackageInfo final : public qcos::COSPackageInfo {
public:
    const char* getName() const override { return "mixin"; }
    void initialize(qcos::COSPackage* package) override { registerMixinClasses(package); }
};

class SystemPackageInfo final : public qcos::COSPackageInfo {
public:
    const char* getName() const override { return "system"; }
    void initialize(qcos::COSPackage* package) override {
        package->addSubPackageInfo(std::make_unique<MixinPackageInfo>().release());
        registerSystemClasses(package);
    }
};

class QUARNPackageInfo final : public qcos::COSPackageInfo {
public:
    const char* getName() const override { return "quarn"; }
    void initialize(qcos::COSPackage* package) override {
        package->addSubPackageInfo(std::make_unique<SystemPackageInfo>().release());
    }
};

void registerPackages() {
    qcos::COSPackage* systemPackage = qcos::COSPackage::getPackage(qcos::COSNameID("quarn.system"));
    qcos::COSPackage* mixinPackage =
        qcos::COSPackage::getPackage(qcos::COSNameID("quarn.system.mixin"));
    if (systemPackage == nullptr || mixinPackage == nullptr) {
        // The class-object system initialises "quarn", which adds "system" and "mixin".
        qcos::COSPackage::addPackage(std::make_unique<QUARNPackageInfo>().release());
        return;
    }
    registerSystemClasses(systemPackage);
    registerMixinClasses(mixinPackage);
}

const void* const kFunctionTable[] = {nullptr};
constexpr const char* kModuleIdentifier = "5f0c2a9e_3b71_4d8a_9c64_1e2f7a8b0c3d";

const FunctionTableDescriptor kDescriptor = {
    kFunctionTable, 1, {0, 0, 0, 0}, build_stamp::kSecondsSinceEpoch, 0, kModuleIdentifier,
};

} // namespace

} // namespace soqcos

extern "C" {

void QNInitialize_systemobject_qcos() {
    if (soqcos::initialized) {
        return;
    }
    soqcos::registerPackages();
    soqcos::registerDataTypes();
    soqcos::initialized = true;
}

void QNTerminate_systemobject_qcos() {
    if (soqcos::terminated) {
        return;
    }
    // Set only once the types are gone, so that a failed removal is tried again.
    soqcos::unregisterDataTypes();
    soqcos::terminated = true;
}

const soqcos::FunctionTableDescriptor* QueryQNFcnTable_systemobject_qcos() {
    return &soqcos::kDescriptor;
}

} // extern "C"
