// Our MD5 beside OpenSSL's on the same 64 MiB, in one run.
#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <string>

#include "md5.h"

namespace {

// Builds 64 MiB once, on first use, with a 32-bit xorshift (shifts 13, 17, 5) from a fixed nonzero
// seed. It keeps the low byte of each state, so both benchmarks hash identical data.
const std::string& data64MiB() {
    static const std::string data = [] {
        std::string d(64u << 20, '\0');
        std::uint32_t x = 2463534242u;
        for (auto& c : d) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        return d;
    }();
    return data;
}

void BM_Md5Own(benchmark::State& state) {
    const auto& d = data64MiB();
    for (auto _ : state) benchmark::DoNotOptimize(quizora::md5(d));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.size());
}

void BM_Md5OpenSsl(benchmark::State& state) {
    const auto& d = data64MiB();
    unsigned char out[16];
    for (auto _ : state) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // The one-shot MD5 call is deprecated in OpenSSL 3, so the warning is suppressed around it
        // only.
        MD5(reinterpret_cast<const unsigned char*>(d.data()), d.size(), out);
#pragma GCC diagnostic pop
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.size());
}

}  // namespace

// A 2-second minimum time gives a multi-millisecond hash enough iterations for a steady rate.
BENCHMARK(BM_Md5Own)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Md5OpenSsl)->Unit(benchmark::kMillisecond)->MinTime(2.0);
