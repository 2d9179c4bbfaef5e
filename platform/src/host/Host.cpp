// Start-up of the stand-in host: its own functions and the framework's host-language classes.
#include <host/Host.hpp>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qx/qxArray.hpp>

#include "../../framework/FrameworkClasses.hpp"

namespace host {

namespace {

bool initialized = false;

void registerEquality(const char* name, bool nanUnequal) {
    registerFunction(
        name, [name, nanUnequal](int /*nOut*/, qxArray** out, int nIn, qxArray* const* in) {
            if (nIn != 2) {
                foundation::core::except::throwHostError(resource_core::BaseMsgID(
                    "quarnhost:function", "undefinedFunction", {std::string(name)}));
            }
            out[0] = qxCreateLogicalScalar(qxAreMatricesEqualNanOptional(in[0], in[1], nanUnequal));
        });
}

void start(const framework::Selection& which) {
    if (initialized) {
        return;
    }
    registerEquality("isequal", true);
    registerEquality("isequalwithequalnans", false);
    framework::declareClasses(which);
    initialized = true;
}

} // namespace

void initialize() { start({}); }
void initializeWithoutMixinPackage() { start({true, false}); }
void initializeWithoutSystemPackage() { start({false, false}); }
bool isInitialized() { return initialized; }

} // namespace host
