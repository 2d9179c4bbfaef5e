// What a user's `step` costs: a locked object through the host's user-call entry, against the same
// author body called as a plain C++ function; with 1 and 100 tunable properties; a tunable set
// followed by `step`; and an object's whole short life (create, first step, release).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <soqcos/Module.hpp>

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
    def.method(Method("stepImpl").in("obj").in("u").out("y").access(qcos::kAccessProtected).body(addOne));
    def.define();
}

void startOnce() {
    static const bool started = [] {
        host::initialize();
        QNInitialize_systemobject_qcos();
        defineClass("bench.AddOne", 1);
        defineClass("bench.AddOneWide", 100);
        return true;
    }();
    (void)started;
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
    for (auto _ : state) {
        o.step();
    }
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
    void printRatio(const char* label, const std::string& a, const std::string& b) const {
        auto x = times_.find(a);
        auto y = times_.find(b);
        if (x != times_.end() && y != times_.end() && y->second > 0) {
            std::printf("%-40s %.2f\n", label, x->second / y->second);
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
    reporter.printRatio("100 / 1 tunable properties (c100/c1)", "BM_StepTunables/100", "BM_StepTunables/1");
    benchmark::Shutdown();
    return 0;
}
