// convert_screen_bench: the converter screen in a real window with a scripted core, so only the
// UI side is measured: run it under Xvfb,
// `xvfb-run -a -s "-screen 0 1400x900x24" build/bench/convert_screen_bench`.
// Goals: 200 jobs converting with progress, the UI thread ≤ 8 ms per frame (p95); 200 dropped
// files to rows shown ≤ 300 ms.
//
// ProgressFrame: every one of 200 converting jobs reports new progress (the core sends at most one
// event per job and second, so this is a whole second's events in one frame) and the frame that
// shows it, until its swap. The scene graph runs on the UI thread (QSG_RENDER_LOOP=basic), so the
// swap ends the measure; cpu_* counters give the UI thread's own processor time of the same spans.
// IdleFrame: a frame with nothing new, for comparison. DropToRows: 200 paths
// on the drop channel until the table holds 200 rows and a frame with them has been swapped (the
// scripted core answers at once; the real core probes each file with ffprobe first).
//
// `--shots=<folder>` instead writes screenshots of the screen's states in English and French.
#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "kestova/convert/convert_controller.hpp"
#include "kestova/convert/convert_screen_model.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/state/container.hpp"
#include "support/screen_steps.hpp"

// Measures, or photographs, one converter screen that a single World holds open for the whole run.
// Paths dropped on the container's channel come back as jobs from the scripted core, and later
// changes of a job travel through its event pipe to the screen's model and rows. Each timed span
// pumps the UI loop until the window reports a swapped frame, then adds a wall sample and a
// processor sample for the summary. Jobs stay in the World from one benchmark to the next, so each
// first brings the queue to the state it needs. The screen must be open before any of this runs.
Q_IMPORT_QML_PLUGIN(Kestova_ConvertPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ToolsStylePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

namespace {

using namespace kestova;
using namespace kestova::convert;
using bench::find_item;
using bench::spin;

// Both the number of files dropped and the exact row count the waits look for, so the two cannot
// drift apart.
constexpr int kJobs = 200;

// Processor time of the calling (UI) thread, in milliseconds: under a loaded machine the wall
// time of a frame mostly measures waiting for a processor.
double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds joined: 2 s and 500,000,000 ns give 2500 ms. Callers use only the
    // difference of two readings.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
// One sample per timed span, added by World::frame and DropToRows. report() empties it, so that a
// benchmark's percentiles do not mix with those of the one before.
std::vector<double> g_cpu;

// The core's converter, scripted: jobs are made at once with plausible probe facts.
class ScriptedConvert final : public ConvertApi {
public:
    // The core's own list, in the order add() appended. set() addresses jobs by their position
    // here.
    std::vector<api::ConvertJob> queue;
    // The writing end of the event stream. It is null until events() has been called, and start(),
    // progress() and set() use it without a check, so the screen must have subscribed first.
    std::shared_ptr<state::Pipe<api::ConvertJob>> pipe;
    // Not reset by clear(), so ids stay unique over the run: after a first drop of 200 files the
    // next one begins at job-200.
    int next = 0;

    // Makes one job per input, except for the target "join", where all the inputs become a single
    // job. The options are ignored.
    QCoro::Task<std::vector<api::ConvertJob>> add(QString category, QString target, QStringList inputs,
                                                 api::ConvertOptions) override {
        std::vector<api::ConvertJob> made;
        auto one = [&](std::vector<std::string> in) {
            api::ConvertJob j;
            j.id = "job-" + std::to_string(next++);
            j.inputs = std::move(in);
            // Needs at least one input, since the first one names the job.
            const std::string& first = j.inputs.front();
            // "/home/ana/Videos/Clip.mp4" gives "Clip.mp4". Without a slash, npos + 1 wraps to 0
            // and the whole text is kept.
            j.name = first.substr(first.find_last_of('/') + 1);
            j.category = category.toStdString();
            j.action = target.toStdString();
            j.state = "waiting";
            // next has already moved on, so job-0 gets 48,001,000 bytes and, below, a duration of
            // 96 s. Each job differs a little from its neighbours.
            j.source.sizeBytes = 48'000'000ULL + static_cast<uint64_t>(next) * 1000;
            // Audio jobs get no picture size unless their first input is an .mp4; the test is case
            // sensitive.
            if (category != QLatin1String("audio") || first.ends_with(".mp4")) {
                j.source.width = 1920;
                j.source.height = 1080;
            }
            j.source.kbps = 4500;
            j.source.duration = 95.0 + next;
            made.push_back(std::move(j));
        };
        if (target == QLatin1String("join")) {
            std::vector<std::string> all;
            for (const QString& p : inputs) all.push_back(p.toStdString());
            one(all);
        } else {
            for (const QString& p : inputs) one({p.toStdString()});
        }
        // Copied rather than moved, because made is still the answer to the caller.
        queue.insert(queue.end(), made.begin(), made.end());
        co_return made;
    }
    QCoro::Task<void> remove(QString id) override {
        // An unknown id removes nothing and is no error.
        std::erase_if(queue, [&](const api::ConvertJob& j) { return j.id == id.toStdString(); });
        co_return;
    }
    QCoro::Task<void> clear() override {
        queue.clear();
        co_return;
    }
    // Puts every job of the queue in the converting state, whatever state it was in, and sends one
    // event for each. The flag is ignored.
    QCoro::Task<void> start(bool) override {
        for (api::ConvertJob& j : queue) {
            j.state = "converting";
            pipe->push(j);
        }
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<std::vector<api::ConvertJob>> jobs() override { co_return queue; }
    QString defaultDir() override { return QStringLiteral("/home/ana/Videos/Kestova/Converti"); }
    // Each call makes a new pipe and keeps its writing end, so events go to the latest subscriber
    // only.
    state::Stream<api::ConvertJob> events() override {
        auto [stream, p] = state::Stream<api::ConvertJob>::pipe();
        pipe = p;
        return stream;
    }
    // Every job a step further.
    void progress(double step) {
        for (api::ConvertJob& j : queue) {
            // Wraps below 99, so a job never completes however long the benchmark runs: 98.7 plus
            // a step of 0.7 gives 0.4.
            j.progress = std::fmod(j.progress + step, 99.0);
            pipe->push(j);
        }
    }
    // The position must lie inside the queue. Leaving progress out sets it back to 0, as for the
    // failed job in the screenshots.
    void set(size_t i, const char* s, double progress = 0) {
        queue[i].state = s;
        queue[i].progress = progress;
        // Made a std::string so that the text is compared, not the pointers. The result fields are
        // filled before the push below, so the event carries them.
        if (std::string(s) == "done") {
            queue[i].output = "/home/ana/Videos/Kestova/Converti/" + queue[i].name + ".out";
            queue[i].outputBytes = 12'582'912;
        }
        if (std::string(s) == "failed") queue[i].error = "Invalid data found when processing input";
        pipe->push(queue[i]);
    }
};

struct World {
    std::shared_ptr<ScriptedConvert> core = std::make_shared<ScriptedConvert>();
    std::unique_ptr<state::Container> container;
    std::unique_ptr<QQuickView> view;
    // Not owned: it is a child of the screen's root object and dies with the view.
    ConvertScreenModel* model = nullptr;

    // Builds the container, then the window. The import path and the container are given to the
    // engine before setSource, which creates the screen at once. Returns false when the model is
    // missing or the window is not exposed within 5 s; an unexposed window would give no frames to
    // time.
    bool open() {
        std::vector<state::Override> o;
        o.push_back(state::overrideWithValue(convertApiProvider, std::shared_ptr<ConvertApi>(core)));
        ConvertServices services;
        services.now = [] { return std::chrono::steady_clock::now(); };
        o.push_back(state::overrideWithValue(convertServicesProvider, services));
        container = std::make_unique<state::Container>(std::move(o));
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        container->attach(view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1280, 800);
        view->setColor(QColor(0x18, 0x19, 0x1B));
        view->setSource(QUrl(QStringLiteral("qrc:/Kestova/Convert/ConvertScreen.qml")));
        view->show();
        QQuickItem* root = view->rootObject();
        model = root ? root->findChild<ConvertScreenModel*>() : nullptr;
        return model != nullptr && spin([&] { return view->isExposed(); }, 5000);
    }
    ConvertController& ctl() { return container->notifier(convertProvider); }

    QStringList paths(int n, const char* ext) const {
        QStringList out;
        // The number is padded to three digits: i = 7 gives "Holiday clip 007.mp4". The files need
        // not exist, as the scripted core reads only the text of the path.
        for (int i = 0; i < n; ++i) out << QStringLiteral("/home/ana/Videos/Holiday clip %1.%2").arg(i, 3, 10, QChar('0')).arg(QLatin1String(ext));
        return out;
    }
    // Does not wait for the jobs; callers spin on the model's row count.
    void drop(const QStringList& p) { container->read(droppedFilesProvider)->take(QStringLiteral("files"), QVariant(p)); }
    bool clearAll() {
        bool done = false;
        // The coroutine takes pointers as parameters, which are kept in its own frame. Captures
        // would live in the lambda object, which is gone at the end of this statement.
        [](World* w, bool* d) -> QCoro::Task<void> {
            co_await w->ctl().clear();
            *d = true;
        }(this, &done);
        // Both are needed: done tells that the controller's clear has finished, the count that the
        // rows have followed.
        return spin([&] { return done && model->jobs()->count() == 0; }, 5000);
    }

    template <class Before>
    double frame(Before before) {
        bool swapped = false;
        // Connected before the step runs, so no swap is missed. The direct connection sets the
        // flag at the swap itself, not at a later turn of the event loop.
        auto c = QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&] { swapped = true; },
                                  Qt::DirectConnection);
        QElapsedTimer clock;
        clock.start();
        const double cpu = thread_ms();
        // Inside the measured span: the cost of the step counts as part of the frame.
        before();
        // Asks for a frame even when the step changed nothing; otherwise IdleFrame could wait for
        // a swap that never comes.
        view->update();
        const bool ok = spin([&] { return swapped; }, 2000);
        const double ms = clock.nsecsElapsed() / 1e6;
        g_cpu.push_back(thread_ms() - cpu);
        // The slot refers to the local flag, so it must not outlive this call.
        QObject::disconnect(c);
        return ok ? ms : -1;
    }
};

World& world() {
    static World w;
    return w;
}

void report(benchmark::State& state, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    // With 300 samples this is index 285. With the 20 of DropToRows it is index 19, the last, so
    // p95 equals the maximum there.
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["max_ms"] = ms.back();
    if (!g_cpu.empty()) {
        std::sort(g_cpu.begin(), g_cpu.end());
        state.counters["cpu_p50_ms"] = g_cpu[g_cpu.size() / 2];
        state.counters["cpu_p95_ms"] = g_cpu[std::min(g_cpu.size() - 1, g_cpu.size() * 95 / 100)];
        g_cpu.clear();
    }
}

void DropToRows(benchmark::State& state) {
    World& w = world();
    std::vector<double> ms;
    const QStringList files = w.paths(kJobs, "mp4");
    for (auto _ : state) {
        // Every round starts from an empty table. The clearing comes before the clock starts, so
        // it is not counted.
        if (!w.clearAll()) {
            state.SkipWithError("clear failed");
            return;
        }
        bool swapped = false;
        auto c = QObject::connect(w.view.get(), &QQuickWindow::frameSwapped, w.view.get(), [&] {
            // Swaps of frames with fewer rows, such as those left from the clearing, do not end
            // the measure.
            if (w.model->jobs()->count() == kJobs) swapped = true;
        }, Qt::DirectConnection);
        QElapsedTimer clock;
        clock.start();
        const double cpu = thread_ms();
        w.drop(files);
        const bool ok = spin([&] { return swapped; }, 5000);
        const double t = clock.nsecsElapsed() / 1e6;
        g_cpu.push_back(thread_ms() - cpu);
        QObject::disconnect(c);
        if (!ok) {
            state.SkipWithError("the rows did not show");
            return;
        }
        ms.push_back(t);
        // Manual time is given in seconds: 250 ms becomes 0.25.
        state.SetIterationTime(t / 1e3);
    }
    report(state, std::move(ms));
}
BENCHMARK(DropToRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Brings the World to 200 running jobs and does only what is lacking. Rows left by DropToRows are
// used again, and a benchmark run alone through a filter still gets its jobs.
bool converting200() {
    World& w = world();
    if (w.model->jobs()->count() != kJobs) {
        w.clearAll();
        w.drop(w.paths(kJobs, "mp4"));
        if (!spin([&] { return w.model->jobs()->count() == kJobs; }, 5000)) return false;
    }
    if (!w.model->running()) {
        w.model->start();
        if (!spin([&] { return w.model->running(); }, 5000)) return false;
    }
    return true;
}

template <class Before>
void frames(benchmark::State& state, Before before) {
    World& w = world();
    if (!converting200()) {
        state.SkipWithError("no converting jobs");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        // The step is run anew for each frame; the preparation above stays outside the time.
        const double t = w.frame(before);
        if (t < 0) {
            state.SkipWithError("no frame");
            return;
        }
        ms.push_back(t);
        state.SetIterationTime(t / 1e3);
    }
    report(state, std::move(ms));
}

void ProgressFrame(benchmark::State& state) {
    frames(state, [] {
        world().core->progress(0.7);
        QCoreApplication::processEvents();  // the events reach the controller and the rows
    });
}
BENCHMARK(ProgressFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// The same 200 converting rows with an empty step, so the difference from ProgressFrame is the
// cost of the events and of showing them.
void IdleFrame(benchmark::State& state) { frames(state, [] {}); }
BENCHMARK(IdleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Screenshots of the screen's states.
void settle(int ms = 400) {
    // Runs the event loop for the whole time, since there is no single condition that tells when
    // animations and late loading are over.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
// Walks the screen through its states once per language. Each step starts from the state the one
// before left, so their order matters.
int shots(const QString& folder) {
    World& w = world();
    QDir().mkpath(folder);
    auto shoot = [&](const QString& name) {
        settle();
        w.view->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    };
    for (const char* lang : {"en", "fr"}) {
        const QString l = QString::fromLatin1(lang);
        l10n::L10nQml::instance()->setPreferredLanguage(l);
        // The pass before leaves its jobs in the queue; without this the second language's "empty"
        // picture would show them.
        w.clearAll();
        w.container->notifier(convertToolProvider).set(std::nullopt);
        shoot(l + QStringLiteral("-empty"));
        w.drop(QStringList{"/home/ana/Videos/Holiday in Antsirabe.mkv", "/home/ana/Music/Interview.flac",
                           "/home/ana/Pictures/Scan 04.png", "/home/ana/Videos/Birthday.mov", "/home/ana/Videos/Clip.mp4"});
        // set() below indexes the core's queue directly, so the five jobs must be there first.
        spin([&] { return w.model->jobs()->count() == 5; }, 3000);
        w.core->set(0, "converting", 42.5);
        w.core->set(1, "done", 100);
        w.core->set(2, "failed");
        w.model->select(QString::fromStdString(w.core->queue[1].id));
        shoot(l + QStringLiteral("-jobs"));
        w.model->select(QString::fromStdString(w.core->queue[4].id));
        QQuickItem* all = find_item(w.view->rootObject(), QStringLiteral("convertAllBox"));
        if (all) {
            // The box's corner in the root's coordinates, handed on with the window size; 1280 by
            // 800 must match the size the view has at this point.
            const QPointF p = all->mapToItem(w.view->rootObject(), QPointF(0, 0));
            w.model->chooseOutput(QString::fromStdString(w.core->queue[4].id), QRectF(p, all->size()), 1280, 800);
        }
        shoot(l + QStringLiteral("-picker"));
        if (w.model->picker()) w.model->picker()->openTab(4);
        shoot(l + QStringLiteral("-picker-devices"));
        if (w.model->picker()) w.model->picker()->setQuery(QStringLiteral("web"));
        shoot(l + QStringLiteral("-picker-search"));
        w.model->closePicker();
        w.view->resize(960, 700);
        shoot(l + QStringLiteral("-narrow"));
        // Back to the full size, which the later pictures and the next language's picker call
        // count on.
        w.view->resize(1280, 800);
        w.container->notifier(convertToolProvider).set(ConvertChoice{ConvertCategory::video, "cut", true});
        shoot(l + QStringLiteral("-tool-cut"));
        w.container->notifier(convertToolProvider).set(ConvertChoice{ConvertCategory::video, "compress", true});
        w.model->take(QStringList{"/home/ana/Videos/Holiday in Antsirabe.mkv", "/home/ana/Videos/Birthday.mov"});
        shoot(l + QStringLiteral("-options-compress"));
        w.model->closeOptions();
        w.container->notifier(convertToolProvider).set(ConvertChoice{ConvertCategory::video, "cut", true});
        w.model->take(QStringList{"/home/ana/Videos/Clip.mp4"});
        shoot(l + QStringLiteral("-options-cut"));
        w.model->closeOptions();
        w.container->notifier(convertToolProvider).set(std::nullopt);
        // Emitted by hand, so the picture does not depend on a queue that has really finished.
        emit w.model->shutdownScheduled();
        shoot(l + QStringLiteral("-shutdown"));
        // The dialog lives in the window's top layer.
        QQuickItem* cancel = find_item(w.view->contentItem(), QStringLiteral("cancelShutdownButton"));
        // Closes the dialog, so that it does not cover the next language's pictures; the wait
        // after it lets it go.
        if (cancel) QMetaObject::invokeMethod(cancel, "activate");
        settle(200);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the first window, because Qt Quick reads it when it chooses its render
    // loop.
    qputenv("QSG_RENDER_LOOP", "basic");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    // A fixed language keeps text widths, and so the layout work, independent of the machine's
    // locale.
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    QString shotDir;
    // "--shots=" is 8 characters, so "--shots=/tmp/out" leaves "/tmp/out". The last such argument
    // wins, and an empty folder name means the benchmarks run.
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]).startsWith(QStringLiteral("--shots="))) shotDir = QString::fromLocal8Bit(argv[i]).mid(8);
    if (!world().open()) {
        std::fprintf(stderr, "the converter screen did not open\n");
        return 1;
    }
    int rc = 0;
    if (!shotDir.isEmpty()) {
        rc = shots(shotDir);
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    // Before the application object goes.
    world().view.reset();
    // After the view, whose engine the container is attached to.
    world().container.reset();
    return rc;
}
