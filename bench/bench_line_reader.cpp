// Reading a slide-show file line by line: the program's line reader (text
// mode emulated, 259-byte reads) side by side with the C library's fgets on
// the same file, the reference it stands in for.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/LineReader.h"

namespace {

// A list of 100,000 picture lines with CR LF ends, about 4 MB.
const std::string& listFile()
{
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "lumaro-bench-list.lst").string();
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 100000; ++i)
            out << "C:\\photographs\\2024\\holiday\\picture-" << i << ".jpg\r\n";
        return file;
    }();
    return path;
}

void lineReader(benchmark::State& state)
{
    platform::LineReader::Buffer buffer;
    for (auto _ : state) {
        platform::LineReader reader = platform::LineReader::open(listFile());
        std::size_t lines = 0;
        while (reader.read(buffer) != 0)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(listFile()));
}

void fgetsReference(benchmark::State& state)
{
    char buffer[platform::LineReader::kBufferBytes];
    for (auto _ : state) {
        std::FILE* file = std::fopen(listFile().c_str(), "r");
        std::size_t lines = 0;
        while (std::fgets(buffer, sizeof buffer, file) != nullptr)
            ++lines;
        std::fclose(file);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(listFile()));
}

BENCHMARK(lineReader)->Unit(benchmark::kMillisecond);
BENCHMARK(fgetsReference)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
