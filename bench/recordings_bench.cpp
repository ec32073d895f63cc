// MD5 of a 20 MB buffer and of a 20 MB movie file: the program's own MD5
// against OpenSSL's.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "recordings/md5.h"
#include "recordings/stdio_file.h"
#include "recordings/watermark_check.h"

namespace {

constexpr size_t kMovieSize = 20 * 1000 * 1000;

const std::vector<uint8_t> &Buffer() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> v(kMovieSize);
        std::mt19937 rng(7);
        for (auto &b : v) b = static_cast<uint8_t>(rng());
        return v;
    }();
    return data;
}

void BM_Md5Own(benchmark::State &state) {
    const auto &data = Buffer();
    for (auto _ : state) {
        nw::Md5Digest d = nw::Md5Of(data.data(), data.size());
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Md5Own)->Unit(benchmark::kMillisecond);

void BM_Md5OpenSsl(benchmark::State &state) {
    const auto &data = Buffer();
    for (auto _ : state) {
        unsigned char d[16];
        unsigned int n = 0;
        EVP_Digest(data.data(), data.size(), d, &n, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Md5OpenSsl)->Unit(benchmark::kMillisecond);

// The keyed digest of a 20 MB movie read from its file, as the watermark
// check computes it.
void BM_KeyedMovieDigest(benchmark::State &state) {
    const auto &data = Buffer();
    nw::FilePtr f(std::tmpfile());
    std::fwrite(data.data(), 1, data.size(), f.get());
    std::fflush(f.get());
    nw::WatermarkKey key;
    for (auto _ : state) {
        auto d = nw::KeyedFileDigest(key, f.get(), static_cast<int64_t>(data.size()));
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_KeyedMovieDigest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
