// What a user's `step` costs, and the ratios every change to the step path is held to, printed in
// one run: a locked object through the host's user-call entry against the same author body called
// as a plain C++ function and against a plain public host method doing that body through the same
// entry; step with 1, 100 and 1,000 tunable properties and with 1, 4 and 16 inputs; a tunable set
// followed by `step`; a set of the first and of the last of 1,000 properties; an object's whole
// short life (create, first step, release); the heap allocations of a steady step; and the bytes
// and heap blocks a live object of a 10-property class holds.
//
// Without options each benchmark runs 9 times for about 0.05 s, the runs of all benchmarks
// interleaved at random, and the ratios are taken from the medians; the usual Google Benchmark
// options for repetitions and time override that.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <soqcos/Module.hpp>

// Counts the heap allocations of the whole process (the libraries included) and the bytes and
// blocks still live, so that a steady step can report how many it makes and an object what it
// holds. Each block carries its size in a header in front of it.
std::atomic<long> allocations{0};
std::atomic<long> liveBytes{0};
std::atomic<long> liveBlocks{0};

namespace {
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    ++allocations;
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(block, &size, sizeof size);
    liveBytes += static_cast<long>(size);
    ++liveBlocks;
    return static_cast<char*>(block) + kHeader;
}

void deallocate(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    void* block = static_cast<char*>(p) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    liveBytes -= static_cast<long>(size);
    --liveBlocks;
    std::free(block);
}
} // namespace

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { deallocate(p); }
void operator delete[](void* p) noexcept { deallocate(p); }
void operator delete(void* p, std::size_t) noexcept { deallocate(p); }
void operator delete[](void* p, std::size_t) noexcept { deallocate(p); }
#pragma GCC diagnostic pop

namespace {

using namespace host::authoring;

// The author body every benchmark class shares: y = u + 1, with u the first input after the
// object.
void addOne(Call& c) { c.setOut(0, qxCreateDoubleScalar(qxGetScalar(c.in(1)) + 1.0)); }

// A System class with `tunables` properties and a stepImpl of `inputs` inputs after the object.
void defineSystemClass(const std::string& name, int tunables, int inputs) {
    ClassDef def(name);
    def.inherits("quarn.System");
    for (int i = 0; i < tunables; ++i) {
        def.property(Prop("P" + std::to_string(i)).defaultValue(qxCreateDoubleScalar(i)));
    }
    Method step("stepImpl");
    step.in("obj");
    for (int i = 0; i < inputs; ++i) {
        step.in("u" + std::to_string(i + 1));
    }
    def.method(step.out("y").access(qcos::kAccessProtected).body(addOne));
    def.define();
}

// A plain class, no System object, whose public method "step" does the same body.
void definePlainClass(const std::string& name, int inputs) {
    ClassDef def(name);
    def.inherits("handle");
    Method step("step");
    step.in("obj");
    for (int i = 0; i < inputs; ++i) {
        step.in("u" + std::to_string(i + 1));
    }
    def.method(step.out("y").body(addOne));
    def.define();
}

constexpr int kWide = 1000;
const char* const kInputsClass[] = {"bench.Inputs1", "bench.Inputs4", "bench.Inputs16"};
const char* const kPlainInputsClass[] = {"bench.Plain1", "bench.Plain4", "bench.Plain16"};
constexpr int kInputCounts[] = {1, 4, 16};

int inputIndex(long count) {
    for (int i = 0; i < 3; ++i) {
        if (kInputCounts[i] == count) {
            return i;
        }
    }
    std::fprintf(stderr, "no benchmark class for %ld inputs\n", count);
    std::abort();
}

void startOnce() {
    [[maybe_unused]] static const bool started = [] {
        host::initialize();
        QNInitialize_systemobject_qcos();
        defineSystemClass("bench.AddOne", 1, 1);
        defineSystemClass("bench.AddOneHundred", 100, 1);
        defineSystemClass("bench.AddOneWide", kWide, 1);
        defineSystemClass("bench.AddOneTen", 10, 1);
        for (int i = 0; i < 3; ++i) {
            defineSystemClass(kInputsClass[i], 1, kInputCounts[i]);
            definePlainClass(kPlainInputsClass[i], kInputCounts[i]);
        }
        return true;
    }();
}

// An object of the class with `inputs` scalar inputs; a System object is stepped once so that
// it is set up and locked.
struct SteppedObject {
    matrix::unique_array object;
    std::vector<matrix::unique_array> inputs;
    std::vector<qxArray*> arguments;

    SteppedObject(const char* cls, int count, bool stepFirst = true)
        : object(host::construct(cls)) {
        arguments.push_back(object.get());
        for (int i = 0; i < count; ++i) {
            inputs.emplace_back(qxCreateDoubleScalar(1.0 + i));
            arguments.push_back(inputs.back().get());
        }
        if (stepFirst) {
            step();
        }
    }

    void step() {
        qxArray* out[1] = {nullptr};
        host::callMethod("step", 1, out, static_cast<int>(arguments.size()), arguments.data());
        qxDestroyArray(out[0]);
    }
};

// Objects of the 1,000-property class take long to set up: each benchmark that needs one makes
// it once, under its own key, for all its repetitions. Released before the run ends.
std::map<std::string, std::unique_ptr<SteppedObject>>& sharedObjects() {
    static std::map<std::string, std::unique_ptr<SteppedObject>> objects;
    return objects;
}

SteppedObject& sharedObject(const std::string& key, const char* cls) {
    std::unique_ptr<SteppedObject>& object = sharedObjects()[key];
    if (!object) {
        object = std::make_unique<SteppedObject>(cls, 1);
    }
    return *object;
}

// The allocations per iteration of the loop, as a counter.
benchmark::Counter perIteration(long allocationsMade, const benchmark::State& state) {
    return benchmark::Counter(static_cast<double>(allocationsMade) /
                              static_cast<double>(state.iterations()));
}

void BM_StepLocked(benchmark::State& state) {
    startOnce();
    SteppedObject o("bench.AddOne", 1);
    const long before = allocations.load();
    for (auto _ : state) {
        o.step();
    }
    state.counters["allocs/step"] = perIteration(allocations.load() - before, state);
}
BENCHMARK(BM_StepLocked);

// The author's body called as a plain function on the same arrays, making the same output.
void BM_AuthorBodyDirect(benchmark::State& state) {
    startOnce();
    SteppedObject o("bench.AddOne", 1);
    const long before = allocations.load();
    for (auto _ : state) {
        qxArray* out[1] = {nullptr};
        Call call(qcos::COSGetPublicClient(), 1, 2, o.arguments.data(), out);
        addOne(call);
        qxDestroyArray(out[0]);
    }
    state.counters["allocs/step"] = perIteration(allocations.load() - before, state);
}
BENCHMARK(BM_AuthorBodyDirect);

// A plain object's public method "step" with the same body through the same call entry.
void BM_PlainHostMethod(benchmark::State& state) {
    startOnce();
    SteppedObject o(kPlainInputsClass[inputIndex(state.range(0))], static_cast<int>(state.range(0)),
                    false);
    for (auto _ : state) {
        o.step();
    }
}
BENCHMARK(BM_PlainHostMethod)->Arg(1)->Arg(4)->Arg(16);

void BM_StepTunables(benchmark::State& state) {
    startOnce();
    const long n = state.range(0);
    SteppedObject& o = sharedObject("step" + std::to_string(n), n == 1     ? "bench.AddOne"
                                                                : n == 100 ? "bench.AddOneHundred"
                                                                           : "bench.AddOneWide");
    for (auto _ : state) {
        o.step();
    }
}
BENCHMARK(BM_StepTunables)->Arg(1)->Arg(100)->Arg(kWide);

void BM_StepInputs(benchmark::State& state) {
    startOnce();
    SteppedObject o(kInputsClass[inputIndex(state.range(0))], static_cast<int>(state.range(0)));
    for (auto _ : state) {
        o.step();
    }
}
BENCHMARK(BM_StepInputs)->Arg(1)->Arg(4)->Arg(16);

void BM_TunableSetThenStep(benchmark::State& state) {
    startOnce();
    SteppedObject o("bench.AddOne", 1);
    qcos::COSInterface* self = qxGetObjectElement(o.object.get(), 0);
    matrix::unique_array value(qxCreateDoubleScalar(2.0));
    for (auto _ : state) {
        self->setPropertyArray("P0", value.get());
        o.step();
    }
}
BENCHMARK(BM_TunableSetThenStep);

// A set of the first (0) or the last (1) of the 1,000 tunable properties of a locked object.
void BM_TunableSetOfWide(benchmark::State& state) {
    startOnce();
    SteppedObject& o = sharedObject("set" + std::to_string(state.range(0)), "bench.AddOneWide");
    qcos::COSInterface* self = qxGetObjectElement(o.object.get(), 0);
    matrix::unique_array value(qxCreateDoubleScalar(2.0));
    const std::string name = state.range(0) == 0 ? "P0" : "P" + std::to_string(kWide - 1);
    for (auto _ : state) {
        self->setPropertyArray(name.c_str(), value.get());
    }
}
BENCHMARK(BM_TunableSetOfWide)->ArgName("last")->Arg(0)->Arg(1);

void BM_CreateStepRelease(benchmark::State& state) {
    startOnce();
    for (auto _ : state) {
        SteppedObject o("bench.AddOne", 1);
        qxArray* in[1] = {o.object.get()};
        qxArray* out[1] = {nullptr};
        host::callMethod("release", 0, out, 1, in);
    }
}
BENCHMARK(BM_CreateStepRelease);

// Prints the runs as usual and keeps each one's real time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Medians when the runs were repeated, else the single run's time; -1 when it did not run.
    double timeOf(const std::string& name) const {
        auto it = times_.find(name + "_median");
        if (it == times_.end()) {
            it = times_.find(name);
        }
        return it != times_.end() ? it->second : -1.0;
    }
    // a / b, with the goal it is held to (0: reported only).
    void printRatio(const char* label, const std::string& a, const std::string& b,
                    double goal) const {
        const double x = timeOf(a);
        const double y = timeOf(b);
        if (x < 0 || y <= 0) {
            return;
        }
        const double ratio = x / y;
        if (goal > 0) {
            std::printf("%-52s %6.2f  (goal <= %.2f: %s)\n", label, ratio, goal,
                        ratio <= goal ? "met" : "NOT met");
        } else {
            std::printf("%-52s %6.2f\n", label, ratio);
        }
    }
    // The step's cost per input beyond the first, against the plain method's.
    void printPerInput() const {
        const double s1 = timeOf("BM_StepInputs/1");
        const double s16 = timeOf("BM_StepInputs/16");
        const double p1 = timeOf("BM_PlainHostMethod/1");
        const double p16 = timeOf("BM_PlainHostMethod/16");
        if (s1 < 0 || s16 < 0 || p1 < 0 || p16 < 0) {
            return;
        }
        std::printf("%-52s %6.1f ns (plain host method: %.1f ns)\n",
                    "step: cost per input (1 -> 16)", (s16 - s1) / 15.0, (p16 - p1) / 15.0);
    }

private:
    std::map<std::string, double> times_;
};

// The ratios printed after the run: numerator / denominator, each the benchmark's median, with
// the goal each is held to (0: reported only).
struct RatioRow {
    const char* label;
    const char* numerator;
    const char* denominator;
    double goal;
};

const RatioRow kRatios[] = {
    {"locked step / author body direct", "BM_StepLocked", "BM_AuthorBodyDirect", 2.0},
    {"locked step / plain public host method", "BM_StepLocked", "BM_PlainHostMethod/1", 1.3},
    {"step, 1000 / 1 tunable properties", "BM_StepTunables/1000", "BM_StepTunables/1", 1.05},
    {"step, 100 / 1 tunable properties", "BM_StepTunables/100", "BM_StepTunables/1", 1.05},
    {"step, 4 / 1 inputs", "BM_StepInputs/4", "BM_StepInputs/1", 0},
    {"step, 16 / 1 inputs", "BM_StepInputs/16", "BM_StepInputs/1", 0},
    {"step / plain method, 4 inputs", "BM_StepInputs/4", "BM_PlainHostMethod/4", 0},
    {"step / plain method, 16 inputs", "BM_StepInputs/16", "BM_PlainHostMethod/16", 0},
    {"tunable set then step / locked step", "BM_TunableSetThenStep", "BM_StepLocked", 3.0},
    {"set of the last / first of 1000 properties", "BM_TunableSetOfWide/last:1",
     "BM_TunableSetOfWide/last:0", 1.1},
    {"create + first step + release / locked step", "BM_CreateStepRelease", "BM_StepLocked", 50.0},
};

// Heap allocations of one steady step beyond those of its output array, and of the array.
void printStepAllocations() {
    startOnce();
    SteppedObject o("bench.AddOne", 1);
    constexpr long kSteps = 1000;
    long before = allocations.load();
    const long bytesBefore = liveBytes.load();
    for (long i = 0; i < kSteps; ++i) {
        o.step();
    }
    const long stepAllocations = allocations.load() - before;
    const long grown = liveBytes.load() - bytesBefore;
    before = allocations.load();
    for (long i = 0; i < kSteps; ++i) {
        qxDestroyArray(qxCreateDoubleScalar(2.0));
    }
    const long arrayAllocations = allocations.load() - before;
    std::printf("%-52s %6.2f  (the output array alone: %.2f; goal: no more)\n",
                "heap allocations per locked step", static_cast<double>(stepAllocations) / kSteps,
                static_cast<double>(arrayAllocations) / kSteps);
    std::printf("%-52s %6ld bytes over %ld steps (goal: 0)\n", "live heap grown by steps", grown,
                kSteps);
}

// What a live object of a 10-property class, set up and locked by its first step, holds on the
// heap (its array included; the input and the vector holding the objects are made before).
void printObjectMemory() {
    startOnce();
    constexpr int kObjects = 100;
    std::vector<qxArray*> objects;
    objects.reserve(kObjects);
    const matrix::unique_array input(qxCreateDoubleScalar(1.0));
    const long bytesBefore = liveBytes.load();
    const long blocksBefore = liveBlocks.load();
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(host::construct("bench.AddOneTen"));
        qxArray* in[2] = {objects.back(), input.get()};
        qxArray* out[1] = {nullptr};
        host::callMethod("step", 1, out, 2, in);
        qxDestroyArray(out[0]);
    }
    const long bytes = liveBytes.load() - bytesBefore;
    const long blocks = liveBlocks.load() - blocksBefore;
    for (qxArray* object : objects) {
        qxDestroyArray(object);
    }
    std::printf("%-52s %6ld bytes, %ld heap blocks\n", "per live object of a 10-property class",
                bytes / kObjects, blocks / kObjects);
}

// The options the run gets when the command line sets none of its own.
std::vector<char*> withDefaultOptions(int argc, char** argv) {
    // The repetitions of all benchmarks run in a random order, so that a change of the machine's
    // load during the run falls on both sides of each ratio alike.
    static char repetitions[] = "--benchmark_repetitions=9";
    static char minTime[] = "--benchmark_min_time=0.05";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    bool timingChosen = false;
    for (int i = 1; i < argc; ++i) {
        timingChosen = timingChosen || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0 ||
                       std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
    }
    if (!timingChosen) {
        args.insert(args.begin() + 1, {repetitions, minTime, aggregatesOnly, interleaving});
    }
    args.push_back(nullptr);
    return args;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = withDefaultOptions(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nratios (medians, one run; %u cores)\n", std::thread::hardware_concurrency());
    for (const RatioRow& row : kRatios) {
        reporter.printRatio(row.label, row.numerator, row.denominator, row.goal);
    }
    reporter.printPerInput();
    printStepAllocations();
    printObjectMemory();
    sharedObjects().clear();
    benchmark::Shutdown();
    return 0;
}
