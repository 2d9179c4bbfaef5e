// Module entry points: start-up registers the packages, classes, feature flags and data types of
// the framework; shut-down removes the data types.
#include <soqcos/Module.hpp>

#include <memory>
#include <string>

#include <host/HostFunctions.hpp>
#include <qcos/COSPackage.hpp>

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

// Hands a class info to the package, which owns it from then on.
template <class ClassInfo>
void addClassInfo(qcos::COSPackage* package) {
    package->addClassInfo(std::make_unique<ClassInfo>().release());
}

void registerSystemClasses(qcos::COSPackage* package) {
    if (systemClassesRegistered) {
        return;
    }
    addClassInfo<AuthorSystemImplCI>(package);
    addClassInfo<UserSystemInterfaceCI>(package);
    addClassInfo<CustomMetaClassCI>(package);
    addClassInfo<CustomMetaPropCI>(package);
    addClassInfo<SystemAttributesCI>(package);
    for (const FeatureFlag& flag : kFeatureFlags) {
        svRegisterFeature(flag.name, flag.defaultValue, nullptr, nullptr);
    }
    systemClassesRegistered = true;
}

void registerMixinClasses(qcos::COSPackage* package) {
    if (mixinClassesRegistered) {
        return;
    }
    addClassInfo<NondirectCI>(package);
    addClassInfo<PropagatesCI>(package);
    addClassInfo<SampleTimeInternalCI>(package);
    addClassInfo<SampleTimeCI>(package);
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

// ---- build time, from the compiler's __DATE__ ("Mmm dd yyyy") and __TIME__ ("hh:mm:ss") ----
constexpr int monthOf(const char* date) {
    const char* names = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (int m = 0; m < 12; ++m) {
        if (names[3 * m] == date[0] && names[3 * m + 1] == date[1] &&
            names[3 * m + 2] == date[2]) {
            return m + 1;
        }
    }
    return 1;
}
constexpr int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }
constexpr int dayOf(const char* date) { return digit(date[4]) * 10 + digit(date[5]); }
constexpr int yearOf(const char* date) {
    return digit(date[7]) * 1000 + digit(date[8]) * 100 + digit(date[9]) * 10 + digit(date[10]);
}
// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t daysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}
constexpr std::int64_t buildTimeSeconds(const char* date, const char* time) {
    const std::int64_t days = daysFromCivil(yearOf(date), monthOf(date), dayOf(date));
    const int seconds = (digit(time[0]) * 10 + digit(time[1])) * 3600 +
                        (digit(time[3]) * 10 + digit(time[4])) * 60 + digit(time[6]) * 10 +
                        digit(time[7]);
    return days * 86400 + seconds;
}

const void* const kFunctionTable[] = {nullptr};
constexpr const char* kModuleIdentifier = "5f0c2a9e_3b71_4d8a_9c64_1e2f7a8b0c3d";

const FunctionTableDescriptor kDescriptor = {
    kFunctionTable, 1, {0, 0, 0, 0}, buildTimeSeconds(__DATE__, __TIME__), 0, kModuleIdentifier,
};

} // namespace

namespace detail {

const char* buildDate() {
    static const std::string text = [] {
        const char* date = __DATE__;
        std::string out(date, 3);
        out += ' ';
        out += std::to_string(dayOf(date));
        out += ' ';
        out += std::string(date + 7, 4);
        return out;
    }();
    return text.c_str();
}

} // namespace detail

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
