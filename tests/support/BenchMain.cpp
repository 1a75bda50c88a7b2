// main() of every benchmark: Google Benchmark's own steps. The process already runs in its
// private folder (support/RunFolder.h); an output file named on the command line is taken
// from the folder the benchmark was started in.
#include "support/RunFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (kvtest::runFolder().empty()) return 2;
    // Benchmarks run headless unless told otherwise.
    ::setenv("KV_HEADLESS", "1", 0);
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string flag = "--benchmark_out=";
    std::vector<std::string> store(argv, argv + argc);
    std::vector<char*> args;
    for (std::string& a : store) {
        if (a.rfind(flag, 0) == 0) a = flag + kvtest::fromStartFolder(a.substr(flag.size()));
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    int count = argc;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
