// cloneImpl and sysObjNodeCloneHelper of "quarn.System": the only ...Impl method the framework's
// host-language classes define, and the finishing step of a copy.
#include "SystemCloneMethods.hpp"

#include <host/HostFunctions.hpp>
#include <qx/qxArray.hpp>

namespace host::framework {

using authoring::Call;
using authoring::Method;

Method cloneImplMethod() {
    return Method("cloneImpl")
        .in("obj")
        .out("other")
        .access(qcos::kAccessProtected)
        .hidden()
        .body([](Call& c) {
            qxArray* self[1] = {c.in(0)};
            qxArray* copy[1] = {nullptr};
            // cloneHelper is protected: asked with this class's own context.
            callMethod("cloneHelper", 1, copy, 1, self, c.definitionContext());
            c.setOut(0, copy[0]);
        });
}

Method sysObjNodeCloneHelperMethod() {
    return Method("sysObjNodeCloneHelper")
        .in("obj")
        .in("source")
        .access(qcos::kAccessProtected)
        .hidden()
        .body([](Call&) {});
}

} // namespace host::framework
