/*
 * Measures how far the heap grows while an in-memory cache takes waves of expiring counters. One
 * benchmark runs with one wave and with four, and the comparison at the end holds the second peak
 * to 1.1 times the first.
 */
#include <algorithm>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "cache/cache.hpp"
#include "cache/memory_store.hpp"
#include "cache/remote_cache.hpp"
#include "comparison.hpp"
#include "tests/unit/support/manual_clock.hpp"

namespace kova::bench {
namespace {

constexpr int keys_per_wave = 1'000'000;

std::size_t heap_bytes() {
    const auto heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

/// Each wave is a million rate counters under new keys, which have all expired when the next begins.
void key_waves(benchmark::State& state) {
    for ([[maybe_unused]] auto iteration : state) {
        const auto before = heap_bytes();
        auto peak = before;
        const ManualClock clock;
        const Cache cache(make_memory_store(clock), nullptr);
        for (int key = 0; key < state.range(0) * keys_per_wave; ++key) {
            // Starting at 10,000,000 gives every number eight digits, so keys are equally long in
            // all waves.
            cache.incr_with_ttl("rl:login:" + std::to_string(10 * keys_per_wave + key), 1min);
            if ((key + 1) % keys_per_wave != 0) continue;
            // Read before the clock moves, while this wave's counters are still live.
            peak = std::max(peak, heap_bytes());
            clock.advance(1min);
        }
        state.counters["MB"] = static_cast<double>(peak - before) / 1e6;
    }
}
BENCHMARK(key_waves)->Arg(1)->Arg(4)->Iterations(1);

const bool waves_compared =
    compare({"Peak memory over four waves of a million short-lived keys", "key_waves/4", "key_waves/1", 1.1, "MB"});

}  // namespace
}  // namespace kova::bench
