// Cost of one store set on a file store (SQLite, WAL, one commit per set), beside a plain loop
// that formats the same keys into a std::map. Reported as ns per set and as a ratio.
#include "platform/services/store.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kSets = 1000;

fs::path tempDir() {
    std::string tmpl = (fs::temp_directory_path() / "chonk-store-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

std::string keyOf(int i) { return "Upgrade" + std::to_string(i % 50); }

void BM_MapSets(benchmark::State& state) {
    for (auto _ : state) {
        std::map<std::string, int, std::less<>> m;
        for (int i = 0; i < kSets; ++i) m[keyOf(i)] = i;
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * kSets);
}

void BM_StoreSets(benchmark::State& state) {
    const fs::path dir = tempDir();
    eng::Store store;
    if (!store.open(dir / "store.db", nullptr)) state.SkipWithError("cannot open a file store");
    for (auto _ : state)
        for (int i = 0; i < kSets; ++i) store.setInt(keyOf(i), i);
    state.SetItemsProcessed(state.iterations() * kSets);
    store.close();
    fs::remove_all(dir);
}

BENCHMARK(BM_MapSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreSets)->Unit(benchmark::kMillisecond)->Iterations(5);

// One timed pass of each, printed as ns per set side by side.
double nsPerSet(void (*pass)()) {
    const auto t0 = std::chrono::steady_clock::now();
    pass();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / kSets;
}

fs::path gDir;
eng::Store gStore;
std::map<std::string, int, std::less<>> gMap;

void mapPass() {
    for (int i = 0; i < kSets; ++i) gMap[keyOf(i)] = i;
    benchmark::DoNotOptimize(gMap);
}
void storePass() {
    for (int i = 0; i < kSets; ++i) gStore.setInt(keyOf(i), i);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    gDir = tempDir();
    if (!gStore.open(gDir / "store.db", nullptr)) {
        std::fprintf(stderr, "store_bench: cannot open a file store in %s\n", gDir.c_str());
        return 1;
    }
    mapPass();  // warm both once
    storePass();
    const double base = nsPerSet(mapPass);
    const double store = nsPerSet(storePass);
    std::printf("\n%d sets: baseline std::map %.0f ns/set, file store %.0f ns/set, ratio %.0fx\n",
                kSets, base, store, base > 0 ? store / base : 0.0);
    gStore.close();
    fs::remove_all(gDir);
    return 0;
}
