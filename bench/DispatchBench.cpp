// Cost of calling an author method by name: through a resolved method-cache slot (the path
// every step takes after the first) against a fresh look-up on every call.
#include <benchmark/benchmark.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <soqcos/Dispatch.hpp>
#include <soqcos/Instance.hpp>
#include <soqcos/Module.hpp>

namespace {

using namespace host::authoring;

// Times one protected method through callMethodDirect, with a single object and input shared by
// both benchmarks. Fixture builds them once and its call() passes the slot by reference, so the
// two loops differ only in how long the slot pointer lives.
struct Fixture {
    matrix::unique_array object;
    matrix::unique_array input;
    soqcos::Instance* instance = nullptr;

    Fixture() {
        // The order matters: the host comes up first, then the System object module, then the
        // class that inherits from quarn.System, and only then can an object be constructed.
        host::initialize();
        QNInitialize_systemobject_qcos();
        ClassDef("bench.PassThrough")
            .inherits("quarn.System")
            .method(Method("stepImpl")
                        .in("obj")
                        .in("u")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) { c.setOut(0, qxCreateSharedCopy(c.in(1))); }))
            .define();
        object.reset(host::construct("bench.PassThrough"));
        input.reset(qxCreateDoubleScalar(1.0));
        instance = soqcos::getInstance(qxGetObjectElement(object.get(), 0));
    }

    void call(const qcos::COSMethodInfo*& slot) {
        qcos::COSValue in[2] = {qcos::COSValue(object.get()), qcos::COSValue(input.get())};
        qcos::COSValue out[1];
        int nOut = 1;
        soqcos::callMethodDirect(instance, nOut, out, 2, in, "stepImpl", slot);
        // The output is released inside the timed loop, so both timings include it equally.
        qxDestroyArray(out[0].array());
    }
};

Fixture& fixture() {
    // Built on first use, ahead of the timed loop, so the class is defined once per process.
    static Fixture f;
    return f;
}

void BM_CachedSlot(benchmark::State& state) {
    Fixture& f = fixture();
    const qcos::COSMethodInfo* slot = nullptr;
    for (auto _ : state) {
        f.call(slot);
    }
}
BENCHMARK(BM_CachedSlot);

void BM_LookupEveryCall(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Null again in each iteration, so nothing found by one call reaches the next.
        const qcos::COSMethodInfo* slot = nullptr;
        f.call(slot);
    }
}
BENCHMARK(BM_LookupEveryCall);

} // namespace

BENCHMARK_MAIN();
