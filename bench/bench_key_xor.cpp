/*
 * Benchmarks two key helpers. xorWithKey runs in place over a 1 MiB buffer on every iteration and
 * is reported as bytes per second. makeKey is timed on a new seed each time.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "key_xor_crypt.h"

namespace {

void BM_KeyXor1MiB(benchmark::State& state) {
    std::string data(1u << 20, 'x');
    const std::string key = quizora::makeKey(0x12345678u);
    for (auto _ : state) {
        quizora::xorWithKey(data, key);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size());
}

void BM_MakeKey(benchmark::State& state) {
    std::uint32_t seed = 1;
    // Incrementing the seed gives every call a different input.
    for (auto _ : state) benchmark::DoNotOptimize(quizora::makeKey(seed++));
}

}  // namespace

BENCHMARK(BM_KeyXor1MiB);
BENCHMARK(BM_MakeKey);
