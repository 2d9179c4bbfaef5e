// The dispatcher's file information of host-language classes, from their authoring records.
#include "qcos/Registry.hpp"

#include <qd/Dispatcher.hpp>

#include <fl/i18n/MessageCatalog.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>

std::optional<qdFileInfo> qdFindFunctionFromUserSpecifiedName(const std::u16string& name) {
    if (!host::isDispatcherAvailable()) {
        return std::nullopt;
    }
    const qcos::Registry& r = qcos::registry();
    auto found = r.sources.find(qcos::COSNameID(fl::i18n::to_narrow(name)));
    if (found == r.sources.end() || found->second.def == nullptr ||
        found->second.def->sourceFile_.empty()) {
        return std::nullopt;
    }
    return qdFileInfo{found->second.def->sourceFile_};
}
