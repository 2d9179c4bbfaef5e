// The demo's object services on the moving average of the walk-through: a clone made mid-run
// steps on its own, and a saved object loaded into a fresh one continues where it left off.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "DemoSections.hpp"
#include "DemoSupport.hpp"

namespace demo {

namespace {

constexpr const char* kMovingAverage = "demo.MovingAverage";

// One step of `obj` with the scalar `u`, printed under `label`; the output's first element.
double stepShown(const char* label, qxArray* obj, double u) {
    const matrix::unique_array in(qxCreateDoubleScalar(u));
    const matrix::unique_array y = callForOne("step", {obj, in.get()});
    std::printf("  %-9s step(%g) -> %s\n", label, u, text(y.get()).c_str());
    return qxGetScalar(y.get());
}

// Prints whether a number the demo printed is the one worked out by hand.
void check(const char* what, double got, double expected) {
    std::printf("    %s: %g, expected %g: %s\n", what, got, expected,
                std::fabs(got - expected) < 1e-12 ? "ok" : "MISMATCH");
}

// The class's own context: the host-language save and load code of the framework calls the
// protected save and load methods with it.
const qcos::COSClient* framework() { return ownClient(kMovingAverage); }

void callForNone(const char* method, std::vector<qxArray*> args) {
    host::callMethod(method, 0, nullptr, static_cast<int>(args.size()), args.data(), framework());
}

std::string fieldNames(const qxArray* s) {
    std::string names;
    for (int i = 0; i < qxGetNumberOfFields(s); ++i) {
        names += (i == 0 ? "" : ", ") + std::string(qxGetFieldNameByNumber(s, i));
    }
    return names;
}

bool isLocked(qxArray* obj) { return sysObjOf(obj)->isLocked(); }

void cloneMidRun(qxArray* average) {
    std::printf("\n  clone(average) after two steps:\n");
    const matrix::unique_array copy = callForOne("clone", {average});
    const matrix::unique_array length(qxGetPropertyShared(copy.get(), 0, "WindowLength"));
    std::printf("    a new %s, %s, WindowLength %s, its window empty\n",
                qxGetClassName(copy.get()).c_str(), isLocked(copy.get()) ? "locked" : "unlocked",
                text(length.get()).c_str());
    // The original's window is [2 4]; the copy starts from its defaults.
    check("original (4 + 6) / 2", stepShown("original", average, 6), 5);
    check("clone (0 + 6) / 2, after its own set-up", stepShown("clone", copy.get(), 6), 3);
    check("original (6 + 8) / 2", stepShown("original", average, 8), 7);
    check("clone (6 + 8) / 2", stepShown("clone", copy.get(), 8), 7);
}

void saveAndLoad(qxArray* average) {
    std::printf("\n  save the original (window [6 8]) and load it into a fresh object:\n");
    const matrix::unique_array objectData = callForOne("saveObjectImpl", {average}, framework());
    const matrix::unique_array systemData =
        callForOne("saveSystemObjectData", {average}, framework());
    std::printf("    object data: %s\n", fieldNames(objectData.get()).c_str());
    std::printf("    system data: %s\n", fieldNames(systemData.get()).c_str());

    const matrix::unique_array fresh(host::construct(kMovingAverage));
    const matrix::unique_array wasLocked(qxCreateLogicalScalar(true));
    callForNone("loadObjectImpl", {fresh.get(), objectData.get(), wasLocked.get()});
    callForNone("loadSystemObjectData", {fresh.get(), systemData.get()});
    callForNone("restoreLockStatus", {fresh.get(), wasLocked.get()});
    std::printf("    the loaded object is %s; no set-up runs on its next step:\n",
                isLocked(fresh.get()) ? "locked" : "unlocked");
    check("loaded (8 + 10) / 2", stepShown("loaded", fresh.get(), 10), 9);
    check("original (8 + 10) / 2", stepShown("original", average, 10), 9);

    std::printf("\n  saved data that do not fit are refused, and the object stays as it was:\n");
    const matrix::unique_array corrupt(qxDuplicateArray(systemData.get()));
    qxSetField(corrupt.get(), 0, "SetupStage", qxCreateDoubleScalar(-1));
    const matrix::unique_array other(host::construct(kMovingAverage));
    try {
        callForNone("loadSystemObjectData", {other.get(), corrupt.get()});
    } catch (const foundation::core::except::IException& e) {
        showError("refused", e);
    }
    std::printf("    the object is still %s\n", isLocked(other.get()) ? "locked" : "unlocked");
}

} // namespace

void runObjectServices() {
    std::printf("\nObject services on demo.MovingAverage (WindowLength 2):\n");
    const matrix::unique_array average(host::construct(kMovingAverage));
    set(average.get(), "WindowLength", 2);
    check("(0 + 2) / 2", stepShown("original", average.get(), 2), 1);
    check("(2 + 4) / 2", stepShown("original", average.get(), 4), 3);
    cloneMidRun(average.get());
    saveAndLoad(average.get());
}

} // namespace demo
