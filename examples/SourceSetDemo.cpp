// The demo's source sets: a gain that comes either from its property or from a second step
// input, switched by the control property GainFromInput.
#include <cstdio>
#include <initializer_list>
#include <vector>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClient.hpp>
#include <qx/qxArray.hpp>

#include "DemoSections.hpp"
#include "DemoSupport.hpp"

namespace demo {

namespace {

void defineScaledSignal() {
    const qxArray* sourceSetArgs[] = {qxCreateString("PropertyOrInput"),
                                      qxCreateString("GainFromInput")};
    qxArray* gainSet =
        host::construct("quarn.system.SourceSet", 2, const_cast<qxArray* const*>(sourceSetArgs));
    for (const qxArray* a : sourceSetArgs) {
        qxDestroyArray(const_cast<qxArray*>(a));
    }
    ClassDef("demo.ScaledSignal")
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
        .property(Prop("GainSet").defaultValue(gainSet).setAccess(qcos::kAccessExtendedPrivate))
        .property(Prop("GainFromInput")
                      .defaultValue(qxCreateLogicalScalar(false))
                      .attr("Nontunable")
                      .attr("Logical"))
        .method(stepImpl().body([](Call& c) {
            const matrix::unique_array gain = getProp(c, "Gain");
            std::printf("    stepImpl gets %d arguments (the object, u) and Gain %s\n", c.nargin(),
                        text(gain.get()).c_str());
            c.setOut(0, qxCreateDoubleScalar(qxGetScalar(c.in(1)) * qxGetScalar(gain.get())));
        }))
        .define();
}

double numInputs(qxArray* obj) {
    const matrix::unique_array n = callForOne("getNumInputs", {obj});
    std::printf("  getNumInputs() -> %s\n", text(n.get()).c_str());
    return qxGetScalar(n.get());
}

// step(obj, inputs...), printing the call and its output; checks the output is `expected`.
void stepAndCheck(qxArray* obj, std::initializer_list<double> inputs, double expected) {
    std::vector<matrix::unique_array> owned;
    std::vector<qxArray*> in{obj};
    std::printf("  step(");
    const char* separator = "";
    for (double u : inputs) {
        owned.emplace_back(qxCreateDoubleScalar(u));
        in.push_back(owned.back().get());
        std::printf("%s%g", separator, u);
        separator = ", ";
    }
    std::printf(")\n");
    qxArray* out[1] = {nullptr};
    host::callMethod("step", 1, out, static_cast<int>(in.size()), in.data());
    const matrix::unique_array y(out[0]);
    const double value = qxGetScalar(y.get());
    std::printf("    -> %s %s\n", text(y.get()).c_str(),
                value == expected ? "(as expected)" : "(WRONG: expected another value)");
}

void check(const char* what, double value, double expected) {
    std::printf("  %s: %g %s\n", what, value,
                value == expected ? "(as expected)" : "(WRONG: expected another value)");
}

} // namespace

void runSourceSets() {
    std::printf("\n== a gain from its property or from a second input ==\n");
    defineScaledSignal();
    const matrix::unique_array obj(host::construct("demo.ScaledSignal"));
    std::printf("GainFromInput is false: the gain is the property (2)\n");
    check("inputs", numInputs(obj.get()), 1);
    stepAndCheck(obj.get(), {3}, 6);
    call0(obj.get(), "release");

    std::printf("GainFromInput is true: the gain is the second input, which stepImpl never gets\n");
    matrix::unique_array on(qxCreateLogicalScalar(true));
    qxGetObjectElement(obj.get(), 0)->setPropertyArray("GainFromInput", on.get());
    check("inputs", numInputs(obj.get()), 2);
    stepAndCheck(obj.get(), {3, 5}, 15);
    stepAndCheck(obj.get(), {3, 0.5}, 1.5);
    std::printf("setting the input-fed gain from outside is refused with a warning:\n");
    std::fflush(stdout); // the warning goes to the error stream
    set(obj.get(), "Gain", 9);
    std::fflush(stderr);
    const matrix::unique_array stored(qxGetObjectElement(obj.get(), 0)->getPropertyArray("Gain"));
    check("Gain outside a step", qxGetScalar(stored.get()), 2);
    call0(obj.get(), "release");
}

} // namespace demo
