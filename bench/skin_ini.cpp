// Reading a skin file of many keys: 150,000 keys in one section, every key
// given twice, and 20,000 sections.
#include <benchmark/benchmark.h>

#include <string>

#include "skinning/ini_reader.h"

namespace {

// The second loop writes the same 150,000 names with a capital K, so they are repeats only to a
// reader that ignores case. Each later section holds one key.
std::string ManyKeys() {
    std::string text = "[Big]\n";
    for (int i = 0; i < 150000; ++i) text += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    for (int i = 0; i < 150000; ++i) text += "K" + std::to_string(i) + "=again\n";
    for (int i = 0; i < 20000; ++i) text += "[S" + std::to_string(i) + "]\nkey=" + std::to_string(i) + "\n";
    return text;
}

void BM_ManyKeys(benchmark::State &state) {
    const std::string text = ManyKeys();
    for (auto _ : state) {
        // A new reader for each pass, so that no pass starts with the keys of the one before.
        nw::IniReader ini;
        ini.SetText(text);
        benchmark::DoNotOptimize(ini.ReadString("Big", "k149999", ""));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ManyKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
