// Start-up of the stand-in host.
#pragma once

namespace host {

// Brings the host up (idempotent): the host's own data types and the framework's host-language
// classes, which creates the packages "quarn.system", "quarn.system.mixin" and the others they
// live in. A component library is loaded after this.
void initialize();

// Like initialize, but without the framework classes that live in "quarn.system.mixin", so
// that package does not exist (start-up tests of a library that must then create it).
void initializeWithoutMixinPackage();
// Only the host's types and the classes outside "quarn.system" (no "quarn.system" package).
void initializeWithoutSystemPackage();

bool isInitialized();

} // namespace host
