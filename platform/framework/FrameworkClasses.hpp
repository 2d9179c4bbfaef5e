// The framework's host-language classes that live outside the component library.
#pragma once

namespace host::framework {

// Which groups of classes to declare.
struct Selection {
    bool systemPackage = true; // classes in "quarn.system" and below
    bool mixinPackage = true;  // classes in "quarn.system.mixin" and below
};

// Declares the classes (they are defined on first use). Declaring twice does nothing new.
void declareClasses(const Selection& which);

} // namespace host::framework
