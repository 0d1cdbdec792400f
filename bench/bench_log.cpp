// Appending to the traffic log: the cost of one append must not grow with what the log holds.
// Each run fills the log to its size, then times appends of request/reply entries at that size.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include "console/TrafficLog.h"

namespace {

const std::string kEntry = "接收: \r\n00 03 10 00 E7 00 E4 00 EB 00 E2 00 F0 00 DB 00 E9 00 E1 9A 3C\r\n";

// range(0): entries already in the log; range(1): 1 to let the pane lay out and paint after each
// append, as a user's window would.
void BM_AppendAtSize(benchmark::State& state)
{
    QPlainTextEdit pane;
    pane.resize(411, 107);
    pane.show();
    vx::TrafficLog log(&pane);
    for (std::int64_t i = 0; i < state.range(0); ++i)
        log.appendText(kEntry);
    QApplication::processEvents();
    const bool paint = state.range(1) != 0;
    for (auto _ : state) {
        log.appendText(kEntry);
        if (paint)
            QApplication::processEvents();
    }
    state.SetLabel(paint ? "append and paint" : "append");
}
BENCHMARK(BM_AppendAtSize)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

void BM_Append100000(benchmark::State& state)
{
    for (auto _ : state) {
        QPlainTextEdit pane;
        vx::TrafficLog log(&pane);
        for (int i = 0; i < 100000; ++i)
            log.appendText(kEntry);
        benchmark::DoNotOptimize(log.lineCount());
    }
}
BENCHMARK(BM_Append100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
