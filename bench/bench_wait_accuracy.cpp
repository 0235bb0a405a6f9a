// How late the event pump's wait ends against a plain sleep of the same
// length, and what CPU the process spends while it sleeps: the waits between
// slides (1000 ms) and the About box's frames (83 ms). Run on the offscreen
// platform with no input arriving, so every wait runs its whole time-out.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "platform/QtEventPump.h"

namespace {

using Clock = std::chrono::steady_clock;

platform::QtEventPump* gPump = nullptr;

double processCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Lateness in ms of each wait, reported as mean, median and worst, and the
// process's CPU time as a share of the wall time.
template <typename Sleep> void measure(benchmark::State& state, Sleep sleep)
{
    const auto timeoutMs = static_cast<std::uint32_t>(state.range(0));
    std::vector<double> lateness;
    const double cpuStart = processCpuMs();
    const auto wallStart = Clock::now();
    for (auto _ : state) {
        const auto start = Clock::now();
        sleep(timeoutMs);
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        lateness.push_back(elapsed - timeoutMs);
    }
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - wallStart).count();
    std::sort(lateness.begin(), lateness.end());
    double sum = 0;
    for (double late : lateness)
        sum += late;
    state.counters["late_mean_ms"] = sum / static_cast<double>(lateness.size());
    state.counters["late_median_ms"] = lateness[lateness.size() / 2];
    state.counters["late_max_ms"] = lateness.back();
    state.counters["cpu_percent"] = 100 * (processCpuMs() - cpuStart) / wallMs;
}

void BM_PumpWait(benchmark::State& state)
{
    measure(state, [](std::uint32_t ms) { gPump->waitForInput(ms, platform::wake::kAllInput); });
}

void BM_SleepFor(benchmark::State& state)
{
    measure(state, [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

constexpr int kSlideWaits = 10;
constexpr int kFrameWaits = 48;

BENCHMARK(BM_PumpWait)->Arg(1000)->Iterations(kSlideWaits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleepFor)->Arg(1000)->Iterations(kSlideWaits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PumpWait)->Arg(83)->Iterations(kFrameWaits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleepFor)->Arg(83)->Iterations(kFrameWaits)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::QtEventPump pump;
    gPump = &pump;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
