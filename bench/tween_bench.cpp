// Per-frame cost of running tweens and of dispatching Update, each beside a baseline measured in
// the same run:
// - 10 000 float tweens (getter/setter) per frame, against a plain loop doing the same easing
//   arithmetic on an array;
// - 10 000 transform-position tweens per frame, against the same loop writing the positions
//   straight into transforms;
// - 1 000 components' Update dispatched through Engine::frame, against a plain loop of 1 000
//   virtual calls.
// Heap allocations are counted (alloc_counter.h: operator new in all its forms and the C
// allocator) and reported per frame once the tweens run: the "allocs/frame" counter must read 0.
#include "alloc_counter.h"
#include "platform/core/engine.h"
#include "platform/motion/tween.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

using namespace eng;

constexpr int kTweens = 10000;
constexpr int kComponents = 1000;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kLength = 1e6f;  // long enough never to finish while measured

struct World {
    ServiceSet services;
    Engine engine{services.view()};
    Tweens& tweens = engine.install<Tweens>();
};

// Counts the heap allocations of the measured work only (not the benchmark library's).
struct AllocCount {
    uint64_t total = 0;
    template <class F>
    void run(F&& f) {
        const uint64_t before = alloccount::allocations.load(std::memory_order_relaxed);
        f();
        total += alloccount::allocations.load(std::memory_order_relaxed) - before;
    }
};

// Reports the time per item and the heap allocations per frame of the timed loop.
void finish(benchmark::State& state, int items, const AllocCount& allocs) {
    const double frames = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["ns/item"] = benchmark::Counter(
        frames * items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] = static_cast<double>(allocs.total) / frames;
}

// ---- floats ----
void BM_FloatBaseline(benchmark::State& state) {
    // The work per value of a float tween: advance the clock, ease out-quad, lerp, store.
    std::vector<float> values(kTweens), from(kTweens), change(kTweens), pos(kTweens);
    for (size_t i = 0; i < change.size(); ++i) change[i] = static_cast<float>(i);
    AllocCount allocs;
    for (auto _ : state) {
        allocs.run([&] {
            for (size_t i = 0; i < values.size(); ++i) {
                pos[i] += static_cast<float>(kFrame);
                const float e = evaluateEase(Ease::OutQuad, pos[i] / kLength);
                values[i] = from[i] + change[i] * e;
            }
        });
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    finish(state, kTweens, allocs);
}

void BM_FloatTweens(benchmark::State& state) {
    World w;
    Object& owner = w.engine.createObject("Owner");
    std::vector<float> values(kTweens);
    for (size_t i = 0; i < values.size(); ++i) {
        float* v = &values[i];
        w.tweens.to(
            owner, [v] { return *v; }, [v](float x) { *v = x; }, static_cast<float>(i), kLength);
    }
    w.tweens.tweenPhase(kFrame);  // warm-up: the new tweens join the running list
    AllocCount allocs;
    for (auto _ : state) {
        allocs.run([&] { w.tweens.tweenPhase(kFrame); });
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    finish(state, kTweens, allocs);
}

// ---- transform positions ----
void BM_PositionBaseline(benchmark::State& state) {
    World w;
    std::vector<Transform*> ts;
    std::vector<Vec3> from(kTweens), change(kTweens);
    std::vector<float> pos(kTweens);
    for (size_t i = 0; i < change.size(); ++i) {
        ts.push_back(&w.engine.createObject("T").transform());
        change[i] = Vec3(1, 2, static_cast<float>(i));
    }
    AllocCount allocs;
    for (auto _ : state) {
        allocs.run([&] {
            for (size_t i = 0; i < ts.size(); ++i) {
                pos[i] += static_cast<float>(kFrame);
                const float e = evaluateEase(Ease::OutQuad, pos[i] / kLength);
                ts[i]->setPosition(from[i] + change[i] * e);
            }
        });
        benchmark::ClobberMemory();
    }
    finish(state, kTweens, allocs);
}

void BM_PositionTweens(benchmark::State& state) {
    World w;
    for (int i = 0; i < kTweens; ++i) {
        Transform& t = w.engine.createObject("T").transform();
        w.tweens.move(t, Vec3(1, 2, static_cast<float>(i)), kLength);
    }
    w.tweens.tweenPhase(kFrame);
    AllocCount allocs;
    for (auto _ : state) {
        allocs.run([&] { w.tweens.tweenPhase(kFrame); });
        benchmark::ClobberMemory();
    }
    finish(state, kTweens, allocs);
}

// ---- Update dispatch ----
class Counter : public Component {
    ENG_COMPONENT(Counter)
  public:
    int n = 0;
    void Update() override { ++n; }
};

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainCounter : PlainBase {
    int n = 0;
    void Update() override { ++n; }
};

void BM_VirtualCallBaseline(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> objs;
    for (int i = 0; i < kComponents; ++i) objs.push_back(std::make_unique<PlainCounter>());
    std::vector<PlainBase*> list;
    for (auto& o : objs) list.push_back(o.get());
    AllocCount allocs;
    for (auto _ : state) {
        allocs.run([&] {
            for (PlainBase* p : list) p->Update();
        });
        benchmark::ClobberMemory();
    }
    finish(state, kComponents, allocs);
}

void BM_EngineUpdateDispatch(benchmark::State& state) {
    // Zero-length frames run no physics step: the frame is the Update phase plus the engine's
    // fixed per-frame work (the other phases find nothing to call).
    World w;
    for (int i = 0; i < kComponents; ++i) w.engine.createObject("C").addComponent<Counter>();
    w.engine.frame(0.001);  // Start runs once
    AllocCount allocs;
    for (auto _ : state) allocs.run([&] { w.engine.frame(0.0); });
    finish(state, kComponents, allocs);
}

BENCHMARK(BM_FloatBaseline);
BENCHMARK(BM_FloatTweens);
BENCHMARK(BM_PositionBaseline);
BENCHMARK(BM_PositionTweens);
BENCHMARK(BM_VirtualCallBaseline);
BENCHMARK(BM_EngineUpdateDispatch);

// The counter sees every door an allocation can come through; a bench whose counter missed some
// would report 0 allocations it cannot vouch for.
bool counterSeesEveryAllocation() {
    const uint64_t before = alloccount::allocations.load();
    struct alignas(64) Wide {
        char bytes[64];
    };
    auto plain = std::make_unique<int>(1);
    benchmark::DoNotOptimize(plain.get());
    auto wide = std::make_unique<Wide>();
    benchmark::DoNotOptimize(wide.get());
    int expected = 2;
    if (ALLOC_COUNTER_COUNTS_MALLOC) {
        void* p = std::malloc(24);
        benchmark::DoNotOptimize(p);
        std::free(p);
        expected += 1;
    }
    return alloccount::allocations.load() - before >= uint64_t(expected);
}

}  // namespace

int main(int argc, char** argv) {
    if (!counterSeesEveryAllocation()) {
        std::fprintf(stderr, "tween bench: the allocation counter misses allocations\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
