// The traffic log: the cost of one append must not grow with what the log holds, and a line must
// cost little memory beyond its text.
//
// BM_AppendAtSize fills the log to its size, then times appends of a reply entry at that size.
// BM_MemoryPerLine fills a fresh log with request/reply exchanges as the window writes them (time
// stamps on) and reports the heap it took per line: all of it, the text itself (UTF-8, as saved,
// line ends included) and the rest. BM_MemoryPerLineUnbounded does the same with the pane alone,
// one insert per entry and nothing trimmed: the log as it was, for comparison.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <malloc.h>

#include "console/LogText.h"
#include "console/window/TrafficLog.h"

namespace {

const std::string kEntry = "接收: \r\n00 03 10 00 E7 00 E4 00 EB 00 E2 00 F0 00 DB 00 E9 00 E1 9A 3C\r\n";

// One read of all eight temperatures: five lines.
const std::string kExchange[] = {
    "发送: \r\n00 03 00 28 00 08 C5 D5\r\n",
    "接收: \r\n00 03 10 00 E7 00 E4 00 EB 00 E2 00 F0 00 DB 00 E9 00 E1 9A 3C\r\n",
    "读取成功: CH1=23.1℃ CH2=22.8℃ CH3=23.5℃ CH4=22.6℃ CH5=24℃ CH6=21.9℃ CH7=23.3℃ CH8=22.5℃\r\n",
};

vx::LocalTime At(std::int64_t i) { return vx::LocalTime{2024, 5, 1, static_cast<int>((50'000'000 + i * 137) % 86'400'000)}; }

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// range(0): entries already in the log; range(1): 1 to let the pane lay out and paint after each
// append, as a user's window would.
void BM_AppendAtSize(benchmark::State& state)
{
    QPlainTextEdit pane;
    pane.resize(411, 107);
    pane.show();
    QTemporaryDir cache;
    vx::TrafficLog log(&pane, cache.path().toStdString());
    std::int64_t i = 0;
    for (; i < state.range(0); ++i)
        log.appendEntry(kEntry, At(i));
    QApplication::processEvents();
    const bool paint = state.range(1) != 0;
    for (auto _ : state) {
        log.appendEntry(kEntry, At(i++));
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
        QTemporaryDir cache;
        vx::TrafficLog log(&pane, cache.path().toStdString());
        for (int i = 0; i < 100000; ++i)
            log.appendEntry(kEntry, At(i));
        benchmark::DoNotOptimize(log.lineCount());
    }
}
BENCHMARK(BM_Append100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void ReportMemory(benchmark::State& state, std::size_t heap, std::size_t text, std::int64_t lines)
{
    state.counters["bytes/line"] = static_cast<double>(heap) / lines;
    state.counters["text/line"] = static_cast<double>(text) / lines;
    state.counters["beyond_text/line"] = (static_cast<double>(heap) - static_cast<double>(text)) / lines;
}

// range(0): lines of log.
void BM_MemoryPerLine(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir cache;
        std::size_t text = 0;
        std::int64_t lines = 0;
        {
            QPlainTextEdit pane;
            pane.resize(411, 107);
            pane.show();
            vx::TrafficLog log(&pane, cache.path().toStdString());
            // The pane's own cost (its fonts, glyphs and backing store) is paid before the count.
            log.appendEntry(kExchange[2], At(0));
            QApplication::processEvents();
            log.setText(" ");
            const std::size_t before = HeapInUse();
            for (std::int64_t i = 0; lines < state.range(0); ++i) {
                const std::string& entry = kExchange[i % 3];
                const std::string stamped = vx::StampedEntry(entry, vx::TimeOfDayText(At(i).msOfDay));
                log.appendEntry(entry, At(i));
                text += stamped.size();
                lines += i % 3 == 2 ? 1 : 2;
            }
            QApplication::processEvents();
            ReportMemory(state, HeapInUse() - before, text, lines);
            state.counters["pane_lines"] = log.lineCount();
            state.counters["history_in_memory_KiB"] = log.history().memoryBytes() / 1024.0;
        }
    }
}
BENCHMARK(BM_MemoryPerLine)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryPerLineUnbounded(benchmark::State& state)
{
    for (auto _ : state) {
        std::size_t text = 0;
        std::int64_t lines = 0;
        QPlainTextEdit pane;
        pane.resize(411, 107);
        pane.setUndoRedoEnabled(false);
        pane.show();
        pane.setPlainText(QString::fromStdString(kExchange[2]));
        QApplication::processEvents();
        pane.setPlainText(QStringLiteral(" "));
        const std::size_t before = HeapInUse();
        for (std::int64_t i = 0; lines < state.range(0); ++i) {
            const std::string stamped = vx::StampedEntry(kExchange[i % 3], vx::TimeOfDayText(At(i).msOfDay));
            QString s = QString::fromStdString(stamped);
            s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QTextCursor cursor(pane.document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(s);
            pane.setTextCursor(cursor);
            text += stamped.size();
            lines += i % 3 == 2 ? 1 : 2;
        }
        QApplication::processEvents();
        ReportMemory(state, HeapInUse() - before, text, lines);
    }
}
BENCHMARK(BM_MemoryPerLineUnbounded)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
