// Loads the library as the host's loader does, shows what it registered, and walks two small
// System objects through their life: steps, a tuned property, a refused nontunable change, an
// input size change, release and a new set-up; then a third is asked the questions of a model
// compilation, one of whose answers is refused; a fourth states its sample time before and
// after the block fixes it; a unit delay is driven by step and by output and update; an
// impulse-response length is refused; a camera's lens keeps to the members its zoom allows.
// Each object is shown as the command line displays it, and the counter's properties are read
// and set through get and set. The sections in files of their own follow (DemoSections.hpp).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <host/Output.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/COSPackage.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/Instance.hpp>
#include <sysobj/SysObj.hpp>

#include "DemoSections.hpp"
#include "DemoSupport.hpp"

namespace {

using namespace host::authoring;
using namespace demo;
namespace except = foundation::core::except;

void* symbol(void* library, const char* name) {
    void* s = dlsym(library, name);
    if (s == nullptr) {
        std::fprintf(stderr, "missing symbol %s\n", name);
        std::exit(1);
    }
    return s;
}

// ---- start-up ----

void showPackage(const char* name) {
    qcos::COSPackage* p = qcos::COSPackage::getPackage(qcos::COSNameID(name));
    std::printf("package %s:\n", name);
    if (p == nullptr) {
        std::printf("  (absent)\n");
        return;
    }
    for (const std::string& c : p->getClassNames()) {
        std::printf("  %s\n", c.c_str());
    }
}

void showDataTypes() {
    for (const char* t : {"PositiveInteger", "NonnegativeInteger"}) {
        std::printf("  %-20s %s\n", t,
                    qcos::COSTypeRepository::getType(t) != nullptr ? "registered" : "absent");
    }
}

void showRegistration() {
    showPackage("quarn.system");
    showPackage("quarn.system.mixin");
    std::printf("feature flags:\n");
    for (const host::Feature& f : host::registeredFeatures()) {
        std::printf("  %-40s %d\n", f.name.c_str(), f.defaultValue);
    }
    std::printf("data types:\n");
    showDataTypes();
}

// ---- what the command line shows of an object, and get and set ----

// The display of the object under its variable name, as typing the name at the command line
// shows it.
void show(const char* name, const qxArray* obj) {
    std::fflush(stdout);
    services::io::displayValue(name, obj);
}

// get(obj): every public property with its value.
void showGet(qxArray* obj, const char* objName) {
    const matrix::unique_array all = callForOne("get", {obj});
    std::printf("  get(%s):\n", objName);
    for (int f = 0; f < qxGetNumberOfFields(all.get()); ++f) {
        std::printf("    %s: %s\n", qxGetFieldNameByNumber(all.get(), f),
                    text(qxGetFieldByNumber(all.get(), 0, f)).c_str());
    }
}

// set(obj): every property a user may set, with the values it allows ({} for any value).
void showSettable(qxArray* obj, const char* objName) {
    const matrix::unique_array range = callForOne("set", {obj});
    std::printf("  set(%s):\n", objName);
    for (int f = 0; f < qxGetNumberOfFields(range.get()); ++f) {
        const qxArray* allowed = qxGetFieldByNumber(range.get(), 0, f);
        std::printf("    %s: %s\n", qxGetFieldNameByNumber(range.get(), f),
                    qxIsEmpty(allowed) ? "{} (any value)" : "(a list of allowed values)");
    }
}

// set(obj, name, value) and set(obj, name) through the object's set method.
void setThroughSet(qxArray* obj, const char* objName, const char* name, const qxArray* value) {
    matrix::unique_array nameText(qxCreateString(name));
    qxArray* in[3] = {obj, nameText.get(), const_cast<qxArray*>(value)};
    const int nIn = value != nullptr ? 3 : 2;
    if (value != nullptr) {
        std::printf("  set(%s, '%s', %s)\n", objName, name, text(value).c_str());
    } else {
        std::printf("  set(%s, '%s')\n", objName, name);
    }
    qxArray* out[1] = {nullptr};
    try {
        host::callMethod("set", value != nullptr ? 0 : 1, out, nIn, in);
        matrix::unique_array allowed(out[0]);
    } catch (const except::IException& e) {
        showError("refused", e);
    }
}

// ---- the two author classes ----

// A counter: adds Increment * u to its count on every step.
void defineCounter() {
    ClassDef("demo.Counter")
        .inherits("quarn.System")
        .property(Prop("Increment").defaultValue(qxCreateDoubleScalar(1)))
        .property(
            Prop("Count").access(qcos::kAccessProtected).defaultValue(qxCreateDoubleScalar(0)))
        .method(trace("validatePropertiesImpl"))
        .method(traceSetup())
        .method(traceReset("Count", [] { return qxCreateDoubleScalar(0); }))
        .method(trace("processTunedPropertiesImpl"))
        .method(stepImpl().body([](Call& c) {
            const double inc = qxGetScalar(getProp(c, "Increment").get());
            const double count =
                qxGetScalar(getProp(c, "Count").get()) + inc * qxGetScalar(c.in(1));
            setProp(c, "Count", qxCreateDoubleScalar(count));
            c.setOut(0, qxCreateDoubleScalar(count));
        }))
        .define();
}

// A moving average over a window of WindowLength samples, per input element; the window is a
// discrete state.
void defineMovingAverage() {
    ClassDef("demo.MovingAverage")
        .inherits("quarn.System")
        .property(Prop("WindowLength")
                      .defaultValue(qxCreateDoubleScalar(3))
                      .attr("Nontunable")
                      .attr("PositiveInteger"))
        .property(Prop("Window").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
        .method(traceSetup())
        .method(traceReset("Window", [] { return qxCreateDoubleMatrix(0, 0); }))
        .method(trace("releaseImpl"))
        .method(Method("processInputSpecificationChangeImpl")
                    .in("obj")
                    .in("u")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        std::printf("      processInputSpecificationChangeImpl\n");
                        setProp(c, "Window", qxCreateDoubleMatrix(0, 0));
                    }))
        .method(stepImpl().body([](Call& c) {
            const auto length =
                static_cast<std::size_t>(qxGetScalar(getProp(c, "WindowLength").get()));
            const qxArray* u = c.in(1);
            const std::size_t n = qxGetNumberOfElements(u);
            matrix::unique_array window = getProp(c, "Window");
            // The window holds `length` rows of n samples, newest last.
            std::vector<double> w(length * n, 0.0);
            if (window != nullptr && qxGetNumberOfElements(window.get()) == w.size()) {
                std::copy(qxGetPr(window.get()), qxGetPr(window.get()) + w.size(), w.begin());
            }
            std::copy(w.begin() + static_cast<std::ptrdiff_t>(n), w.end(), w.begin());
            const double* in = qxGetPr(const_cast<qxArray*>(u));
            std::copy(in, in + n, w.end() - static_cast<std::ptrdiff_t>(n));
            qxArray* y = qxCreateDoubleMatrix(1, n);
            for (std::size_t j = 0; j < n; ++j) {
                double sum = 0;
                for (std::size_t k = 0; k < length; ++k) {
                    sum += w[k * n + j];
                }
                qxGetPr(y)[j] = sum / static_cast<double>(length);
            }
            c.setOut(0, y);
            setProp(c, "Window", row(w));
        }))
        .define();
}

// ---- user calls ----

void walkThrough() {
    defineCounter();
    defineMovingAverage();

    std::printf("\nCounter (tunable Increment):\n");
    matrix::unique_array counter(host::construct("demo.Counter"));
    show("counter", counter.get());
    for (double u : {1.0, 2.0, 3.0}) {
        step(counter.get(), qxCreateDoubleScalar(u));
    }
    set(counter.get(), "Increment", 10);
    step(counter.get(), qxCreateDoubleScalar(1));
    step(counter.get(), qxCreateDoubleScalar(1));
    std::printf("  the properties through get and set:\n");
    showGet(counter.get(), "counter");
    showSettable(counter.get(), "counter");
    matrix::unique_array five(qxCreateDoubleScalar(5));
    setThroughSet(counter.get(), "counter", "Increment", five.get());
    setThroughSet(counter.get(), "counter", "Count", five.get());
    show("counter", counter.get());

    std::printf("\nMovingAverage (nontunable WindowLength, discrete state Window):\n");
    matrix::unique_array average(host::construct("demo.MovingAverage"));
    show("average", average.get());
    setThroughSet(average.get(), "average", "Window", nullptr);
    for (double u : {3.0, 6.0, 9.0, 12.0}) {
        step(average.get(), qxCreateDoubleScalar(u));
    }
    set(average.get(), "WindowLength", 2);
    std::printf("  an input of another size:\n");
    step(average.get(), row({1, 2}));
    step(average.get(), row({3, 4}));
    call0(average.get(), "release");
    set(average.get(), "WindowLength", 2);
    step(average.get(), qxCreateDoubleScalar(4));
    step(average.get(), qxCreateDoubleScalar(8));

    std::printf(
        "\nthe last references go (the host deletes each object; a locked one is released):\n");
    std::printf("  MovingAverage\n");
    average.reset();
    std::printf("  Counter (no releaseImpl of its own)\n");
    counter.reset();
}

// ---- model compilation ----

// A gain block that the block diagram can compile: its output has the size of its input and
// the data type its DataType property names.
void defineScaler() {
    const auto impl = [](const char* name) {
        return Method(name).in("obj").varargout().access(qcos::kAccessProtected);
    };
    ClassDef("demo.Scaler")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Propagates")
        .property(Prop("DataType").defaultValue(qxCreateString("single")))
        .method(Method("getNumInputsImpl")
                    .in("obj")
                    .out("n")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(1)); }))
        .method(impl("getOutputSizeImpl").body([](Call& c) {
            matrix::unique_array index(qxCreateDoubleScalar(1));
            qxArray* in[2] = {c.in(0), index.get()};
            qxArray* out[1] = {nullptr};
            host::callMethod("propagatedInputSize", 1, out, 2, in, c.definitionContext());
            matrix::unique_array size(out[0]);
            c.setOut(0, qxIsEmpty(size.get()) ? row({3, 2}) : size.release());
        }))
        .method(impl("getOutputDataTypeImpl").body([](Call& c) {
            c.setOut(0, getProp(c, "DataType").release());
        }))
        .method(impl("isOutputComplexImpl").body([](Call& c) {
            c.setOut(0, qxCreateLogicalScalar(false));
        }))
        .method(impl("isOutputFixedSizeImpl").body([](Call& c) {
            c.setOut(0, qxCreateLogicalScalar(true));
        }))
        .define();
}

// One compile-time question as the block diagram asks it.
void ask(qxArray* obj, const char* question) {
    qxArray* args[1] = {obj};
    qxArray* out[1] = {nullptr};
    try {
        host::callMethod(question, 1, out, 1, args);
        matrix::unique_array answer(out[0]);
        std::printf("  %s -> %s\n", question, text(answer.get()).c_str());
    } catch (const except::IException& e) {
        std::printf("  %s\n", question);
        showError("refused", e);
    }
}

void compileModel() {
    defineScaler();
    std::printf("\nScaler (asked by the block diagram while it compiles a model):\n");
    matrix::unique_array scaler(host::construct("demo.Scaler"));
    show("scaler", scaler.get());
    ask(scaler.get(), "getOutputSize");
    ask(scaler.get(), "getOutputDataType");
    ask(scaler.get(), "isOutputComplex");
    std::printf("  DataType = 'int64' (no data type of a port):\n");
    matrix::unique_array int64(qxCreateString("int64"));
    qxGetObjectElement(scaler.get(), 0)->setPropertyArray("DataType", int64.get());
    ask(scaler.get(), "getOutputDataType");
}

// ---- sample time ----

int tickerAuthorCalls = 0;

// A discrete object that states its sample time, 0.1 s, as a SampleTimeSpecification object.
void defineTicker() {
    ClassDef("demo.Ticker")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.SampleTime")
        .method(Method("getSampleTimeImpl")
                    .in("obj")
                    .varargout()
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        ++tickerAuthorCalls;
                        matrix::unique_array type(qxCreateString("Type"));
                        matrix::unique_array discrete(qxCreateString("Discrete"));
                        matrix::unique_array name(qxCreateString("SampleTime"));
                        matrix::unique_array time(qxCreateDoubleScalar(0.1));
                        qxArray* in[4] = {type.get(), discrete.get(), name.get(), time.get()};
                        c.setOut(0, host::construct("quarn.system.SampleTimeSpecification", 4, in));
                    }))
        .define();
}

void showSpecification(qxArray* obj, const char* when) {
    qxArray* args[1] = {obj};
    qxArray* out[1] = {nullptr};
    const int authorCallsBefore = tickerAuthorCalls;
    host::callMethod("getSampleTime", 1, out, 1, args);
    matrix::unique_array spec(out[0]);
    const auto property = [&spec](const char* name) {
        return matrix::unique_array(qxGetPropertyShared(spec.get(), 0, name));
    };
    std::printf("  getSampleTime %s -> Type %s, SampleTime %s, OffsetTime %s (%s)\n", when,
                text(property("Type").get()).c_str(), text(property("SampleTime").get()).c_str(),
                text(property("OffsetTime").get()).c_str(),
                tickerAuthorCalls > authorCallsBefore ? "from getSampleTimeImpl"
                                                      : "getSampleTimeImpl not asked");
}

void fixSampleTime() {
    defineTicker();
    std::printf("\nTicker (states its sample time to the block diagram):\n");
    matrix::unique_array ticker(host::construct("demo.Ticker"));
    show("ticker", ticker.get());
    showSpecification(ticker.get(), "before the block fixes the time");
    std::printf("  the block fixes the time of its output: 0.2 s, offset 0.05 s\n");
    sysobj::SysObj* state = sysObjOf(ticker.get());
    state->cacheOutputSampleTime(0, 0.2, 0.05);
    state->setupStage = 5;
    showSpecification(ticker.get(), "after");
}

// ---- output and update ----

// A unit delay: its output is the state, which its update replaces by the input; the input does
// not feed the output directly.
void defineUnitDelay() {
    ClassDef("demo.UnitDelay")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Nondirect")
        .property(
            Prop("State").access(qcos::kAccessProtected).defaultValue(qxCreateDoubleScalar(0)))
        .method(Method("resetImpl").in("obj").access(qcos::kAccessProtected).body([](Call& c) {
            setProp(c, "State", qxCreateDoubleScalar(0));
        }))
        .method(Method("outputImpl")
                    .in("obj")
                    .in("u")
                    .out("y")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, getProp(c, "State").release()); }))
        .method(
            Method("updateImpl").in("obj").in("u").access(qcos::kAccessProtected).body([](Call& c) {
                setProp(c, "State", qxDuplicateArray(c.in(1)));
            }))
        .method(Method("isInputDirectFeedthroughImpl")
                    .in("obj")
                    .in("u")
                    .out("flag")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateLogicalScalar(false)); }))
        .define();
}

void driveUnitDelay() {
    defineUnitDelay();
    std::printf("\nUnitDelay (Nondirect: output gives the state, update stores the input):\n");
    matrix::unique_array delay(host::construct("demo.UnitDelay"));
    show("delay", delay.get());
    std::printf("  by step (output, then update):\n");
    for (double u : {1.0, 2.0, 3.0}) {
        callWithInput(delay.get(), "step", u, 1);
    }
    std::printf("  by output and update:\n");
    callWithInput(delay.get(), "output", 10, 1);
    callWithInput(delay.get(), "output", 10, 1);
    callWithInput(delay.get(), "update", 10, 0);
    callWithInput(delay.get(), "output", 20, 1);
    std::printf("  a first update of a new delay (it has an output to give first):\n");
    matrix::unique_array fresh(host::construct("demo.UnitDelay"));
    callWithInput(fresh.get(), "update", 5, 0);
}

// ---- a refused constant query ----

// An impulse response of 1.5 samples: not a whole number of samples, so the library refuses
// the answer.
void refuseImpulseResponseLength() {
    ClassDef("demo.HalfSampleFilter")
        .inherits("quarn.System")
        .method(Method("getImpulseResponseLengthImpl")
                    .in("obj")
                    .out("n")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(1.5)); }))
        .define();
    std::printf("\nHalfSampleFilter (answers an impulse-response length of 1.5):\n");
    matrix::unique_array filter(host::construct("demo.HalfSampleFilter"));
    show("filter", filter.get());
    std::printf("  getImpulseResponseLength()\n");
    qxArray* args[1] = {filter.get()};
    qxArray* out[1] = {nullptr};
    try {
        host::callMethod("getImpulseResponseLength", 1, out, 1, args);
        matrix::unique_array length(out[0]);
        std::printf("    -> %s\n", text(length.get()).c_str());
    } catch (const except::IException& e) {
        showError("refused", e);
    }
}

// ---- a property whose allowed members follow another property ----

// A camera lens: Narrow and Normal without zoom, Wide and Normal with it.
void defineCamera() {
    ClassDef("demo.Lens")
        .enumMember("Narrow", 1)
        .enumMember("Normal", 2)
        .enumMember("Wide", 3)
        .method(Method("propertiesAffectingVisibility").isStatic().out("names").body([](Call& c) {
            c.setOut(0, qxCreateString("Zoom"));
        }))
        .method(Method("activeMembers").isStatic().in("input").out("members").body([](Call& c) {
            // The class defaults come as a struct, an object as itself.
            const qxArray* in = c.in(0);
            matrix::unique_array zoom(qxIsStruct(in) ? qxDuplicateArray(qxGetField(in, 0, "Zoom"))
                                                     : qxGetPropertyShared(in, 0, "Zoom"));
            std::vector<qcos::COSInterface*> members;
            for (const char* name : qxIsLogicalScalarTrue(zoom.get())
                                        ? std::vector<const char*>{"Wide", "Normal"}
                                        : std::vector<const char*>{"Narrow", "Normal"}) {
                matrix::unique_array m(omGetEnumerationMember("demo.Lens", name));
                members.push_back(qxGetObjectElement(m.get(), 0));
            }
            c.setOut(0, qxCreateObjectArray("demo.Lens", members));
        }))
        .define();
    ClassDef("demo.Camera")
        .inherits("quarn.System")
        .property(Prop("Zoom")
                      .defaultValue(qxCreateLogicalScalar(false))
                      .attr("Nontunable")
                      .attr("Logical"))
        .property(Prop("Lens")
                      .type("demo.Lens scalar")
                      .defaultValue(omGetEnumerationMember("demo.Lens", "Narrow"))
                      .attr("Nontunable"))
        .define();
}

void showLens(qxArray* camera) {
    qcos::COSInterface* object = qxGetObjectElement(camera, 0);
    matrix::unique_array lens(object->getPropertyArray("Lens"));
    matrix::unique_array name(qxCreateString("Lens"));
    qxArray* args[2] = {camera, name.get()};
    qxArray* out[1] = {nullptr};
    host::callMethod("getActiveEnumerationMemberIndices", 1, out, 2, args);
    matrix::unique_array indices(out[0]);
    const std::vector<std::string> all = omGetEnumerationMemberNames("demo.Lens");
    std::string active;
    for (std::size_t i = 0; i < qxGetNumberOfElements(indices.get()); ++i) {
        const auto at = static_cast<std::size_t>(qxGetPr(indices.get())[i]) - 1;
        active += (i == 0 ? "" : " ") + all.at(at);
    }
    std::printf("    Lens is %s; active members: %s (positions %s)\n",
                omGetEnumerationMemberName(lens.get(), 0), active.c_str(),
                text(indices.get()).c_str());
}

void followActiveMembers() {
    defineCamera();
    std::printf("\nCamera (the members Lens may take follow Zoom):\n");
    matrix::unique_array camera(host::construct("demo.Camera"));
    show("camera", camera.get());
    showLens(camera.get());
    setText(camera.get(), "Lens", "Wide");
    std::printf("  Zoom = true\n");
    matrix::unique_array on(qxCreateLogicalScalar(true));
    qxGetObjectElement(camera.get(), 0)->setPropertyArray("Zoom", on.get());
    showLens(camera.get());
    setText(camera.get(), "Lens", "Normal");
    showLens(camera.get());
    setText(camera.get(), "Lens", "Tele");
}

} // namespace

int main() {
    // Line by line, so that warnings (standard error) stay in place when the output is piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    host::initialize();
    void* library = dlopen(SOQCOS_LIBRARY_PATH, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", SOQCOS_LIBRARY_PATH, dlerror());
        return 1;
    }
    using EntryPoint = void (*)();
    auto start = reinterpret_cast<EntryPoint>(symbol(library, "QNInitialize_systemobject_qcos"));
    auto stop = reinterpret_cast<EntryPoint>(symbol(library, "QNTerminate_systemobject_qcos"));
    auto version = static_cast<const char**>(symbol(library, "systemobject_qcos_version"));
    auto buildDate = static_cast<const char**>(symbol(library, "systemobject_qcos_build_date"));

    try {
        std::printf("loaded systemobject_qcos %s (built %s)\n", *version, *buildDate);
        start();
        showRegistration();
        walkThrough();
        compileModel();
        fixSampleTime();
        driveUnitDelay();
        refuseImpulseResponseLength();
        followActiveMembers();
        demo::runSourceSets();
        demo::runBlock();
        demo::runGlobals();
        demo::runObjectServices();
        stop();
        std::printf("\nafter stopping, data types:\n");
        showDataTypes();
    } catch (const except::IException& e) {
        std::fprintf(stderr, "error: %s\n", e.convert_str().c_str());
        return 1;
    }
    return 0;
}
