// The host function dispatcher's file information: where a host-language class is written.
#pragma once

#include <optional>
#include <string>

// What the dispatcher knows of a function or class it can find.
struct qdFileInfo {
    std::string path; // the file the class is written in
};

// The file information of the host-language class named `name` (full name, UTF-16). None when
// no such class is declared, when it has no source file (ClassDef::sourceFile), or while the
// dispatcher is switched off (host::setDispatcherAvailable(false)).
std::optional<qdFileInfo> qdFindFunctionFromUserSpecifiedName(const std::u16string& name);
