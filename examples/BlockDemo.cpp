// The demo's block section: the block diagram drives a running sum only through the library's
// exported calls (no method of the object is called by name), then the dataflow tool elaborates
// the object once.
#include <cstdio>
#include <string>
#include <vector>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSValue.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/BlockCalls.hpp>
#include <soqcos/HostCalls.hpp>
#include <soqcos/Instance.hpp>
#include <soqcos/StepCall.hpp>
#include <sysobj/SysObj.hpp>

#include "DemoSections.hpp"
#include "DemoSupport.hpp"

namespace demo {

namespace {

// y = the sum of every u since the last reset; the sum is a discrete state.
void defineRunningSum() {
    // The traced methods print their names when they run, so the demo's output shows which of them
    // an exported call really reached.
    ClassDef("demo.RunningSum")
        .inherits("quarn.System")
        .property(Prop("Sum").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
        .method(trace("validatePropertiesImpl"))
        .method(traceSetup())
        .method(traceReset("Sum", [] { return qxCreateDoubleScalar(0); }))
        .method(trace("releaseImpl"))
        .method(stepImpl().body([](Call& c) {
            // Input 0 is the object itself, so u is input 1.
            const matrix::unique_array sum = getProp(c, "Sum");
            // Sum has no default value here; an empty one counts as zero, so a step before any
            // reset still works.
            const double before = qxIsEmpty(sum.get()) ? 0.0 : qxGetScalar(sum.get());
            const double after = before + qxGetScalar(c.in(1));
            // setProp destroys the array it is given, so the output below needs a scalar of its
            // own.
            setProp(c, "Sum", qxCreateDoubleScalar(after));
            c.setOut(0, qxCreateDoubleScalar(after));
        }))
        .define();
}

// Only prints: a failed expectation neither throws nor stops the section, and the later calls
// still run.
void check(bool ok, const char* what) {
    if (!ok) {
        std::printf("  ** unexpected: %s\n", what);
    }
}

// One flag or number answered by a forwarder, printed; returns it as a double.
double ask(const char* label,
           void (*call)(soqcos::Instance*, int&, qcos::COSValue*, int, const qcos::COSValue*),
           soqcos::Instance* inst, qxArray* obj) {
    const qcos::COSValue in[1] = {qcos::COSValue(obj)};
    qcos::COSValue out[1];
    int nOut = 1;
    call(inst, nOut, out, 1, in);
    // Takes over the output array, which is then freed on return, after it has been printed and
    // read.
    const matrix::unique_array answer(out[0].array());
    std::printf("  %s -> %s\n", label, text(answer.get()).c_str());
    // An empty answer gives -1, which cannot be mistaken for a flag of 0 or 1.
    return qxIsEmpty(answer.get()) ? -1.0 : qxGetScalar(answer.get());
}

// callStepImpl(obj, u): the author's stepImpl straight from the block.
double blockStep(qxArray* obj, double u) {
    // Held here so that the input array outlives the call that reads it through in.
    const matrix::unique_array input(qxCreateDoubleScalar(u));
    const qcos::COSValue in[2] = {qcos::COSValue(obj), qcos::COSValue(input.get())};
    qcos::COSValue out[1];
    int nOut = 1;
    // Unlike the forwarders that ask() calls, this one takes no Instance: the object in in[0] is
    // all it gets to find the method.
    soqcos::callStepImpl(nOut, out, 2, in);
    const matrix::unique_array y(out[0].array());
    std::printf("  callStepImpl(%g) -> %s\n", u, text(y.get()).c_str());
    return qxGetScalar(y.get());
}

// Does by hand, in order, what the block needs before stepping: read the port counts, validate,
// fix the number of inputs, set up, reset. Then it steps, queries and resets the object, and ends
// with a release so that the same object can be used again afterwards.
void driveThroughExports(qxArray* obj) {
    std::printf("\nthe block drives demo.RunningSum through the exported calls:\n");
    soqcos::Instance* inst = soqcos::getInstance(omGetArrayElement(obj, 0));
    const qcos::COSValue self(obj);
    const int nIn = soqcos::getNumInputs(inst, self);
    const int nOutputs = soqcos::getNumOutputs(inst, self);
    std::printf("  getNumInputs -> %d, getNumOutputs -> %d\n", nIn, nOutputs);
    check(nIn == 1 && nOutputs == 1, "one input and one output");

    std::printf("  callValidatePropertiesImpl\n");
    soqcos::callValidatePropertiesImpl(self);
    std::printf("  setInputSizeLocked(1 input)\n");
    soqcos::setInputSizeLocked(inst, self, 1);
    // Setup is handed the object plus one example per input, hence the count of 2 below. The value
    // 0 does not matter to this class, whose setupImpl only prints.
    const matrix::unique_array example(qxCreateDoubleScalar(0));
    const qcos::COSValue setupIn[2] = {self, qcos::COSValue(example.get())};
    std::printf("  callSetupImpl\n");
    soqcos::callSetupImpl(2, setupIn);
    std::printf("  callResetImpl\n");
    // Stores 0 in Sum, so the first step below starts from a real value and not from the empty
    // case.
    soqcos::callResetImpl(self);

    double y = 0;
    // The sum runs 0 + 1 = 1, 1 + 2 = 3, 3 + 3 = 6; only the last output is kept for the check.
    for (const double u : {1.0, 2.0, 3.0}) {
        y = blockStep(obj, u);
    }
    check(y == 6.0, "1 + 2 + 3 = 6");
    const double feedthrough =
        ask("callIsInputDirectFeedthrough", &soqcos::callIsInputDirectFeedthrough, inst, obj);
    check(feedthrough == 1.0, "the input feeds the output");
    ask("callSupportsMultipleInstance", &soqcos::callSupportsMultipleInstance, inst, obj);

    const qcos::COSValue in[1] = {self};
    qcos::COSValue out[1];
    int nOut = 1;
    soqcos::callGetDiscreteState(inst, nOut, out, 1, in);
    const matrix::unique_array states(out[0].array());
    // sum points into states, so states has to stay alive for as long as sum is read.
    const qxArray* sum = qxGetField(states.get(), 0, "Sum");
    std::printf("  callGetDiscreteState -> Sum = %s\n", text(sum).c_str());
    // The null test comes first because the field may be absent, and qxGetScalar must not be
    // reached then.
    check(sum != nullptr && qxGetScalar(sum) == 6.0, "the state holds the sum 6");

    // The public reset resets a locked object only; the block set this one up itself and never
    // locked it, so the block resets it through resetImpl.
    std::printf("  callReset (the object is not locked: nothing to reset)\n");
    soqcos::callReset(inst, self);
    // Had callReset cleared the sum, this step would give 5; 11 shows that the 6 was kept.
    y = blockStep(obj, 5);
    check(y == 11.0, "the sum goes on: 6 + 5 = 11");
    std::printf("  callResetImpl\n");
    soqcos::callResetImpl(self);
    y = blockStep(obj, 5);
    check(y == 5.0, "after resetImpl the sum starts again: 5");
    std::printf("  callRelease\n");
    soqcos::callRelease(self);
}

// The dataflow tool's elaboration: one real step with the example input, then released again.
void elaborateOnce(qxArray* obj) {
    std::printf("\nthe dataflow tool elaborates demo.RunningSum with the example input 4:\n");
    const matrix::unique_array example(qxCreateDoubleScalar(4));
    // Input 0 is the object and input 1 the example; the two outputs are the input and the output
    // descriptions.
    qxArray* in[2] = {obj, example.get()};
    qxArray* out[2] = {nullptr, nullptr};
    // Called with the class's own definition context as the client, so the call is made as from
    // inside the class.
    host::callMethod("elaborate", 2, out, 2, in, ownClient("demo.RunningSum"));
    // Both results are owned from here on; value below points into outputInfo and is valid only
    // while that lives.
    const matrix::unique_array inputInfo(out[0]);
    const matrix::unique_array outputInfo(out[1]);
    const qxArray* value = qxGetField(outputInfo.get(), 0, "Value");
    std::printf("  inputInfo: %zu input(s); input 1 DirectFeedthrough %s, DataRate %s\n",
                qxGetNumberOfElements(inputInfo.get()),
                text(qxGetField(inputInfo.get(), 0, "DirectFeedthrough")).c_str(),
                text(qxGetField(inputInfo.get(), 0, "DataRate")).c_str());
    std::printf("  outputInfo: %zu output(s); output 1 Value %s, DataRate %s\n",
                qxGetNumberOfElements(outputInfo.get()), text(value).c_str(),
                text(qxGetField(outputInfo.get(), 0, "DataRate")).c_str());
    check(qxGetNumberOfElements(inputInfo.get()) == 1 &&
              qxGetNumberOfElements(outputInfo.get()) == 1,
          "one input and one output");
    // The block section left Sum at 5, so 4 and not 9 shows that the sum was reset before this
    // step.
    check(value != nullptr && qxGetScalar(value) == 4.0, "the step from a fresh sum gives 4");
    const bool locked = sysObjOf(obj)->isLocked();
    std::printf("  locked afterwards: %s\n", locked ? "yes" : "no");
    check(!locked, "elaboration leaves the object unlocked");
}

} // namespace

// The class must be defined before the object is constructed. Both parts share that one object,
// and the second relies on the first having released it.
void runBlock() {
    std::printf("\n== the block diagram and the dataflow tool ==\n");
    defineRunningSum();
    const matrix::unique_array obj(host::construct("demo.RunningSum"));
    driveThroughExports(obj.get());
    elaborateOnce(obj.get());
}

} // namespace demo
