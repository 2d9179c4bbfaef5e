// The demo's global variables inside the System block: a counter that keeps its count in the
// global "count" from one block step to the next, apart from the host's own globals, and a type
// change of that global that the library refuses.
#include <cstdio>
#include <memory>
#include <string>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <in/Workspace.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/StepCall.hpp>
#include <sysobj/GlobalVarsInfoCache.hpp>
#include <sysobj/SysObj.hpp>

#include "DemoSections.hpp"
#include "DemoSupport.hpp"

namespace demo {

namespace {

// When set, the next step leaves its count as an int8 instead of a double.
bool countBecomesInt8 = false;

double globalNumber(const char* name) {
    const qxArray* v = inGetValueFromWorkspace(inGetGlobalWorkSpacePointer(), name);
    return v != nullptr && qxGetNumberOfElements(v) > 0 ? qxGetElementAsDouble(v, 0) : -1.0;
}

void setGlobal(const char* name, qxArray* value) {
    const matrix::unique_array owned(value);
    inAssignInDesiredWS(inGetGlobalWorkSpacePointer(), name, owned.get());
}

// The names of the global workspace, in its order.
std::string globalNames() {
    std::string names;
    const char* name = nullptr;
    for (bool more = inGetSeqVarPtrsFromGlobalWS(true, &name, nullptr); more;
         more = inGetSeqVarPtrsFromGlobalWS(false, &name, nullptr)) {
        names += names.empty() ? name : std::string(", ") + name;
    }
    return "{" + names + "}";
}

void defineGlobalCounter() {
    ClassDef("demo.GlobalCounter")
        .inherits("quarn.System")
        .method(
            Method("stepImpl").in("obj").out("y").access(qcos::kAccessProtected).body([](Call& c) {
                const double count = globalNumber("count") + 1;
                std::printf("    stepImpl sees the globals %s, count %g\n", globalNames().c_str(),
                            count - 1);
                setGlobal("count", countBecomesInt8
                                       ? qxCreateNumericMatrix(1, 1, qxINT8_CLASS, qxREAL)
                                       : qxCreateDoubleScalar(count));
                c.setOut(0, qxCreateDoubleScalar(count));
            }))
        .define();
}

// The block's call of the object's stepImpl; the answer printed.
void blockStep(qxArray* obj, double expected) {
    qcos::COSValue in[1] = {qcos::COSValue(obj)};
    qcos::COSValue out[1];
    int nOut = 1;
    try {
        soqcos::callStepImpl(nOut, out, 1, in);
        const matrix::unique_array y(out[0].array());
        const double got = qxGetScalar(y.get());
        std::printf("  block step -> %g%s\n", got, got == expected ? "" : "  (NOT AS EXPECTED)");
    } catch (const foundation::core::except::IException& e) {
        showError("block step refused", e);
    }
}

void showHostGlobals() {
    std::printf("  the host's globals: %s, count %g, userData %g\n", globalNames().c_str(),
                globalNumber("count"), globalNumber("userData"));
}

} // namespace

void runGlobals() {
    std::printf("\n== global variables inside the System block ==\n");
    defineGlobalCounter();
    setGlobal("count", qxCreateDoubleScalar(100));
    setGlobal("userData", qxCreateDoubleScalar(42));
    const matrix::unique_array obj(host::construct("demo.GlobalCounter"));
    showHostGlobals();

    // The block runs the object with a workspace for the host's globals, keeps the count at 0
    // to start with and tells the library that stepImpl uses it.
    sysobj::SysObj* sysObj = sysObjOf(obj.get());
    sysObj->inSystemBlock = 1;
    sysObj->createTempWorkspace();
    auto kept = std::make_shared<sysobj::GlobalVarsInfoCache>();
    kept->setNames({"count"});
    {
        const matrix::unique_array zero(qxCreateDoubleScalar(0));
        kept->store("count", zero.get());
    }
    sysObj->setGlobalVarsInfoCache(kept);
    sysObj->cacheGlobalDSMStringsForMethod("stepImpl", {"count"});

    for (double expected = 1; expected <= 3; ++expected) {
        blockStep(obj.get(), expected);
    }
    const matrix::unique_array count(kept->value("count"));
    std::printf("  the block keeps count %g\n", qxGetScalar(count.get()));
    showHostGlobals();

    std::printf("  the next step leaves count as an int8:\n");
    countBecomesInt8 = true;
    blockStep(obj.get(), 4);
    countBecomesInt8 = false;
    const matrix::unique_array stillKept(kept->value("count"));
    std::printf("  the block still keeps count %g\n", qxGetScalar(stillKept.get()));
    showHostGlobals();

    inClearArraysInDesiredWS(inGetGlobalWorkSpacePointer());
}

} // namespace demo
