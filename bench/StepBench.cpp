// What a user's `step` costs: a locked object through the host's user-call entry, against the same
// author body called as a plain C++ function; with 1 and 100 tunable properties; a tunable set
// followed by `step`; and an object's whole short life (create, first step, release).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <soqcos/Module.hpp>

// Counts heap allocations of the whole process (the libraries included), so that the steady-state
// step can report how many it makes.
std::atomic<long> allocations{0};

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace host::authoring;

// The author body every benchmark class shares: y = u + 1.
void addOne(Call& c) { c.setOut(0, qxCreateDoubleScalar(qxGetScalar(c.in(1)) + 1.0)); }

void defineClass(const std::string& name, int tunables) {
    ClassDef def(name);
    def.inherits("quarn.System");
    for (int i = 0; i < tunables; ++i) {
        def.property(Prop("P" + std::to_string(i)).defaultValue(qxCreateDoubleScalar(i)));
    }
    def.method(
        Method("stepImpl").in("obj").in("u").out("y").access(qcos::kAccessProtected).body(addOne));
    def.define();
}

void startOnce() {
    [[maybe_unused]] static const bool started = [] {
        host::initialize();
        QNInitialize_systemobject_qcos();
        defineClass("bench.AddOne", 1);
        defineClass("bench.AddOneWide", 100);
        return true;
    }();
}

// An object of the class, stepped once so that it is set up and locked.
struct LockedObject {
    matrix::unique_array object;
    matrix::unique_array input{qxCreateDoubleScalar(1.0)};

    explicit LockedObject(const char* cls) : object(host::construct(cls)) { step(); }

    void step() {
        qxArray* out[1] = {nullptr};
        qxArray* in[2] = {object.get(), input.get()};
        host::callMethod("step", 1, out, 2, in);
        qxDestroyArray(out[0]);
    }
};

void BM_StepLocked(benchmark::State& state) {
    startOnce();
    LockedObject o("bench.AddOne");
    const long before = allocations.load();
    for (auto _ : state) {
        o.step();
    }
    state.counters["allocs/step"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StepLocked);

void BM_AuthorBodyDirect(benchmark::State& state) {
    startOnce();
    LockedObject o("bench.AddOne");
    for (auto _ : state) {
        qxArray* out[1] = {nullptr};
        qxArray* in[2] = {o.object.get(), o.input.get()};
        Call call(qcos::COSGetPublicClient(), 1, 2, in, out);
        addOne(call);
        qxDestroyArray(out[0]);
    }
}
BENCHMARK(BM_AuthorBodyDirect);

void BM_StepTunables(benchmark::State& state) {
    startOnce();
    LockedObject o(state.range(0) == 1 ? "bench.AddOne" : "bench.AddOneWide");
    for (auto _ : state) {
        o.step();
    }
}
BENCHMARK(BM_StepTunables)->Arg(1)->Arg(100);

void BM_TunableSetThenStep(benchmark::State& state) {
    startOnce();
    LockedObject o("bench.AddOne");
    qcos::COSInterface* self = qxGetObjectElement(o.object.get(), 0);
    matrix::unique_array value(qxCreateDoubleScalar(2.0));
    for (auto _ : state) {
        self->setPropertyArray("P0", value.get());
        o.step();
    }
}
BENCHMARK(BM_TunableSetThenStep);

void BM_CreateStepRelease(benchmark::State& state) {
    startOnce();
    for (auto _ : state) {
        LockedObject o("bench.AddOne");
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
    // Medians when the runs were repeated, else the single run's time.
    double timeOf(const std::string& name) const {
        auto it = times_.find(name + "_median");
        if (it == times_.end()) {
            it = times_.find(name);
        }
        return it != times_.end() ? it->second : -1.0;
    }
    void printRatio(const char* label, const std::string& a, const std::string& b) const {
        const double x = timeOf(a);
        const double y = timeOf(b);
        if (x >= 0 && y > 0) {
            std::printf("%-40s %.2f\n", label, x / y);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("step / author body (a/b)", "BM_StepLocked", "BM_AuthorBodyDirect");
    reporter.printRatio("100 / 1 tunable properties (c100/c1)", "BM_StepTunables/100",
                        "BM_StepTunables/1");
    benchmark::Shutdown();
    return 0;
}
