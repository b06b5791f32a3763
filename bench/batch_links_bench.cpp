// 200 pasted links (repeats, refused pieces, pages and direct files) parsed and checked by the
// batch links screen's model against the real core. Measures the UI thread only: each slice is
// the time from the loop waking up to it blocking again, so the core's own work on its workers
// does not count. Reports the UI thread's total and its longest slice beside the wall time.
#include <benchmark/benchmark.h>

#include <QtCore/QAbstractEventDispatcher>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <chrono>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/batch_links_model.hpp"
#include "kestova/state/container.hpp"

namespace {

using namespace kestova;
using Clock = std::chrono::steady_clock;

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "batch_links_bench";
    static char* argv[] = {name, nullptr};
    static auto* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

void core() {
    app();
    static bool ready = [] {
        bool done = false;
        [](bool& d) -> QCoro::Task<void> {
            ui::CoreLocation where{KV_BRIDGE_LIBRARY, "bench"};
            co_await ui::CorvaLib::instance().init(std::move(where));
            d = true;
        }(done);
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    }();
    (void)ready;
}

QString pasted() {
    QString text;
    for (int i = 0; i < 200; ++i) {
        switch (i % 5) {
        case 0: text += QStringLiteral("https://video.example.org/watch?v=%1\n").arg(i); break;
        case 1: text += QStringLiteral("http://files.example.net/music/track-%1.mp3 ").arg(i); break;
        case 2: text += QStringLiteral("example.com/list?id=%1\t").arg(i % 20); break;  // repeats
        case 3: text += QStringLiteral("ftp://old.example.org/%1\n").arg(i); break;      // refused
        default: text += QStringLiteral("https://user:pw@example.org/%1\n").arg(i); break;
        }
    }
    return text;
}

void BatchOf200Links(benchmark::State& state) {
    core();
    state::Container container;
    const QString text = pasted();
    double longest = 0, total = 0;
    int64_t slices = 0;
    // Time blocked inside one turn of the loop: from aboutToBlock to awake.
    double blocked = 0;
    Clock::time_point blockedSince{};
    auto* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] { blockedSince = Clock::now(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
        if (blockedSince == Clock::time_point{}) return;
        blocked += std::chrono::duration<double, std::milli>(Clock::now() - blockedSince).count();
        blockedSince = {};
    });
    auto slice = [&](auto&& work) {
        blocked = 0;
        const auto start = Clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() - blocked;
        longest = std::max(longest, ms);
        total += ms;
        ++slices;
    };
    for (auto _ : state) {
        downloads::GetBatchModel model;
        model.setContainer(&container);
        model.setDebounceMs(0);
        slice([&] { model.edited(text); });
        while (model.parsing()) slice([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
        benchmark::DoNotOptimize(model.rows().size());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ui_ms_per_batch"] = total / runs;
    state.counters["longest_slice_ms"] = longest;
    state.counters["slices_per_batch"] = static_cast<double>(slices) / runs;
}
BENCHMARK(BatchOf200Links)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
