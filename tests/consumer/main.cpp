// A downstream program linked against the installed library: it asks the module for the record
// the host's loader reads and checks its fixed fields.
#include <cstdio>
#include <cstring>

#include <soqcos/Module.hpp>

int main() {
    const soqcos::FunctionTableDescriptor* descriptor = QueryQNFcnTable_systemobject_qcos();
    if (descriptor == nullptr || descriptor->functionTable == nullptr ||
        descriptor->moduleIdentifier == nullptr ||
        std::strlen(descriptor->moduleIdentifier) != 36 || descriptor->buildTime <= 0) {
        std::fprintf(stderr, "consumer: unexpected module record\n");
        return 1;
    }
    std::printf("consumer: systemobject_qcos %s, module %s\n", systemobject_qcos_version,
                descriptor->moduleIdentifier);
    return 0;
}
