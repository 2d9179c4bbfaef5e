// Loads the library as the host's loader does and shows what it registered.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <foundation/except.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/COSPackage.hpp>

namespace {

void* symbol(void* library, const char* name) {
    void* s = dlsym(library, name);
    if (s == nullptr) {
        std::fprintf(stderr, "missing symbol %s\n", name);
        std::exit(1);
    }
    return s;
}

void showPackage(const char* name) {
    qcos::COSPackage* p = qcos::COSPackage::getPackage(qcos::COSNameID(name));
    std::printf("package %s:\n", name);
    if (p == nullptr) {
        std::printf("  (absent)\n");
        return;
    }
    for (const std::string& c : p->getClassNames()) {
        std::printf("  %s\n", c.c_str());
    }
}

void showDataTypes() {
    for (const char* t : {"PositiveInteger", "NonnegativeInteger"}) {
        std::printf("  %-20s %s\n", t,
                    qcos::COSTypeRepository::getType(t) != nullptr ? "registered" : "absent");
    }
}

} // namespace

int main() {
    host::initialize();
    void* library = dlopen(SOQCOS_LIBRARY_PATH, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", SOQCOS_LIBRARY_PATH, dlerror());
        return 1;
    }
    using EntryPoint = void (*)();
    auto start = reinterpret_cast<EntryPoint>(symbol(library, "QNInitialize_systemobject_qcos"));
    auto stop = reinterpret_cast<EntryPoint>(symbol(library, "QNTerminate_systemobject_qcos"));
    auto version = static_cast<const char**>(symbol(library, "systemobject_qcos_version"));
    auto buildDate = static_cast<const char**>(symbol(library, "systemobject_qcos_build_date"));

    try {
        std::printf("loaded systemobject_qcos %s (built %s)\n", *version, *buildDate);
        start();
        showPackage("quarn.system");
        showPackage("quarn.system.mixin");
        std::printf("feature flags:\n");
        for (const host::Feature& f : host::registeredFeatures()) {
            std::printf("  %-40s %d\n", f.name.c_str(), f.defaultValue);
        }
        std::printf("data types:\n");
        showDataTypes();

        qcos::COSClass* system = qcos::COSClass::getClassInterface("quarn.System");
        std::printf("quarn.System derives from quarn.system.SystemInterface: %s\n",
                    system != nullptr && system->isA("quarn.system.SystemInterface") ? "yes" : "no");

        stop();
        std::printf("after stopping, data types:\n");
        showDataTypes();
    } catch (const foundation::core::except::IException& e) {
        std::fprintf(stderr, "error: %s\n", e.convert_str().c_str());
        return 1;
    }
    return 0;
}
