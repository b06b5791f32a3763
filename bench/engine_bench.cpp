// Figures of the media engines against a real libmpv, with media made by ffmpeg in a scratch folder:
//
//   gapless seam   two consecutive FLAC tones through the engine with ao=pcm; the longest run of
//                  silent samples in the captured output is the silence inserted at the seam
//   open to play   open() of a local MP3 until the first `playing` snapshot (ao=null), median of 25
//   CPU ratio      process CPU time of playing 60 s of FLAC through the engine, over plain libmpv
//                  with the same options, in the same run (ao=null, real time, median of three interleaved rounds
//                  after an unmeasured warm-up of each), with the UI thread's own CPU time (the engine's
//                  share; the rest is the player's threads) and its wake-ups per second (its voluntary
//                  context switches)
//
// Not part of the test run: build/bench/engine_bench [--quick | --ratio <seconds> [--hidden]] (--quick
// plays 10 s for the ratio; --ratio measures only the ratio, over the given length; --hidden tells
// the engine that nothing shows the position, as the application does while its window is hidden).
#include <mpv/client.h>
#include <sys/resource.h>
#include <time.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QEventLoop>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "kestova/engine/engine_factory.hpp"
#include "kestova/engine/mpv_engine.hpp"

using namespace kestova::engine;
using namespace std::chrono;

namespace {

QString make(const QTemporaryDir& dir, const QString& name, const QStringList& args) {
    const QString path = dir.path() + "/" + name;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args + QStringList{path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed for %s\n", qPrintable(name));
        std::exit(1);
    }
    return path;
}

QString tone(const QTemporaryDir& dir, const QString& name, double seconds, int hz) {
    return make(dir, name, {"-f", "lavfi", "-i", QString("sine=frequency=%1:sample_rate=44100:duration=%2").arg(hz).arg(seconds),
                            "-ac", "2"});
}

// Runs the event loop (sleeping between events) until `done` or the time-out.
void spin_until(const std::function<bool()>& done, milliseconds timeout, milliseconds check = milliseconds(1)) {
    if (done()) return;
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] { if (done()) loop.quit(); });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(check);
    limit.start(timeout);
    loop.exec();
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// How often this (the UI) thread was woken up: its voluntary context switches so far.
long thread_wakeups() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

// CPU time of this (the UI) thread so far, in seconds.
double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Played {
    double cpu = 0;      // process CPU seconds
    double uiCpu = 0;    // of them, the UI thread's
    long wakeups = 0;    // of the UI thread
};

struct Watch {
    explicit Watch(MediaEngine& e, std::function<void(const PlaybackSnapshot&)> then = {}) : stream(e.snapshots()) {
        stream.listen([this, then = std::move(then)](const PlaybackSnapshot& s) {
            last = s;
            ++count;
            if (then) then(s);
        });
    }
    ~Watch() { stream.cancel(); }
    kestova::state::Stream<PlaybackSnapshot> stream;
    PlaybackSnapshot last;
    int count = 0;
};

template <class T>
void wait_task(QCoro::Task<T> task) {
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    };
    auto t = body();
    spin_until([&] { return done; }, seconds(10));
}

// The longest run of samples whose every channel is below -60 dBFS, in milliseconds, skipping the
// fade-in and fade-out ends of the capture.
double longest_silence_ms(const QString& wavPath, double* totalSeconds) {
    QFile f(wavPath);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray all = f.readAll();
    const int dataAt = all.indexOf("data");
    if (dataAt < 0) return -1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    std::memcpy(&channels, all.constData() + 22, 2);
    std::memcpy(&rate, all.constData() + 24, 4);
    std::memcpy(&bits, all.constData() + 34, 2);
    const char* data = all.constData() + dataAt + 8;
    const qsizetype bytes = all.size() - dataAt - 8;
    const int frameBytes = channels * bits / 8;
    const qsizetype frames = bytes / frameBytes;
    *totalSeconds = static_cast<double>(frames) / rate;
    auto sample = [&](qsizetype frame, int ch) -> double {
        const char* p = data + frame * frameBytes + ch * (bits / 8);
        if (bits == 16) {
            int16_t v;
            std::memcpy(&v, p, 2);
            return v / 32768.0;
        }
        float v;
        std::memcpy(&v, p, 4);
        return v;
    };
    // Skip the first and last 10 ms: a capture may start or end on silence of its own.
    const qsizetype margin = rate / 100;
    qsizetype run = 0, longest = 0;
    for (qsizetype i = margin; i < frames - margin; ++i) {
        bool silent = true;
        for (int c = 0; c < channels && silent; ++c) silent = std::fabs(sample(i, c)) < 0.001;
        run = silent ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return 1000.0 * static_cast<double>(longest) / rate;
}

void gapless_seam(const QTemporaryDir& dir) {
    // A 1 kHz tone crosses zero every 22 samples: a silent run of two samples or more is a gap.
    const MediaSource a = MediaSource::file(tone(dir, "seam_a.flac", 2.0, 1000));
    const MediaSource b = MediaSource::file(tone(dir, "seam_b.flac", 2.0, 1000));
    const QString out = dir.path() + "/seam.wav";
    MpvEngine::Config config;
    config.options = {{"ao", "pcm"}, {"ao-pcm-file", out.toUtf8()}, {"vo", "null"}, {"audio-format", "s16"},
                      {"audio-samplerate", "44100"}};
    {
        MpvEngine engine(config);
        Watch w(engine);
        wait_task(engine.open(a));
        wait_task(engine.prepareNext(b));
        spin_until([&] { return w.last.source == b && w.last.status == PlaybackStatus::ended; }, seconds(30));
        engine.dispose();
    }
    spin_until([] { return false; }, milliseconds(300));
    double total = 0;
    const double gap = longest_silence_ms(out, &total);
    std::printf("gapless seam: %.3f ms of inserted silence (captured %.3f s of 4.000 s)\n", gap < 0.05 ? 0.0 : gap, total);
}

void open_to_playing(const QTemporaryDir& dir) {
    const QString mp3 = make(dir, "open.mp3", {"-f", "lavfi", "-i", "sine=duration=5", "-c:a", "libmp3lame", "-b:a", "192k"});
    MpvEngine::Config config;
    config.options = {{"ao", "null"}, {"vo", "null"}};
    MpvEngine engine(config);
    Watch w(engine);
    std::vector<double> ms;
    for (int i = 0; i < 26; ++i) {
        QElapsedTimer t;
        t.start();
        auto task = engine.open(MediaSource::file(mp3));
        spin_until([&] { return w.last.status == PlaybackStatus::playing; }, seconds(5));
        const double elapsed = t.nsecsElapsed() / 1e6;
        if (i > 0) ms.push_back(elapsed);  // the first open warms the decoders up
        wait_task(engine.stop());
        spin_until([&] { return w.last.status == PlaybackStatus::idle; }, seconds(2));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("open to first playing snapshot (local MP3): median %.1f ms, min %.1f ms, max %.1f ms over %zu opens\n",
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
}

// Plain libmpv with the options the engine gives its players (MpvEngine's safe and base forms:
// without load-stats-overlay, load-osd-console and load-auto-profiles, plain libmpv would start
// three Lua scripts that cost it some 50 ms of CPU per player), driven by mpv_wait_event.
Played play_plain(const QString& flac) {
    const double start = cpu_seconds(), uiStart = thread_cpu_seconds();
    const long woken = thread_wakeups();
    mpv_handle* h = mpv_create();
    const char* opts[][2] = {{"ao", "null"}, {"vo", "null"}, {"ytdl", "no"}, {"load-scripts", "no"}, {"config", "no"},
                             {"input-default-bindings", "no"}, {"osc", "no"}, {"idle", "yes"}, {"keep-open", "yes"},
                             {"stop-playback-on-init-failure", "no"}, {"prefetch-playlist", "yes"},
                             {"gapless-audio", "yes"}, {"audio-display", "no"}, {"input-vo-keyboard", "no"},
                             {"load-stats-overlay", "no"}, {"load-osd-console", "no"}, {"load-auto-profiles", "no"},
                             {"terminal", "no"}, {"sub-font-size", "32"}, {"sub-color", "#FFFFFFFF"},
                             {"sub-back-color", "#AA000000"}, {"sub-margin-y", "24"}, {"background", "#080808"},
                             {"audio-client-name", "Kestova Media"}};
    for (auto& o : opts) mpv_set_option_string(h, o[0], o[1]);
    mpv_initialize(h);
    mpv_observe_property(h, 1, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, 2, "pause", MPV_FORMAT_FLAG);
    const QByteArray path = flac.toUtf8();
    const char* cmd[] = {"loadfile", path.constData(), nullptr};
    mpv_command(h, cmd);
    bool eof = false, paused = false, started = false;
    while (!(eof && paused && started)) {
        // Woken by the player's events only (the time-out is a safeguard): the measure is libmpv's.
        mpv_event* e = mpv_wait_event(h, 30.0);
        if (e->event_id == MPV_EVENT_FILE_LOADED) started = true;
        if (e->event_id != MPV_EVENT_PROPERTY_CHANGE) continue;
        auto* p = static_cast<mpv_event_property*>(e->data);
        if (p->format != MPV_FORMAT_FLAG) continue;
        (e->reply_userdata == 1 ? eof : paused) = *static_cast<int*>(p->data) != 0;
    }
    mpv_terminate_destroy(h);
    return {cpu_seconds() - start, thread_cpu_seconds() - uiStart, thread_wakeups() - woken};
}

Played play_engine(const QString& flac, int seconds, bool shown) {
    const double start = cpu_seconds(), uiStart = thread_cpu_seconds();
    const long woken = thread_wakeups();
    {
        MpvEngine::Config config;
        config.options = {{"ao", "null"}, {"vo", "null"}};
        MpvEngine engine(config);
        engine.setPositionsShown(shown);
        // Woken by the engine's snapshots only, like play_plain by the player's events: the
        // measure is the engine's, not this loop's.
        QEventLoop loop;
        Watch w(engine, [&](const PlaybackSnapshot& s) { if (s.status == PlaybackStatus::ended) loop.quit(); });
        wait_task(engine.open(MediaSource::file(flac)));
        QTimer::singleShot(std::chrono::seconds(seconds + 30), &loop, &QEventLoop::quit);
        if (w.last.status != PlaybackStatus::ended) loop.exec();
        engine.dispose();
    }
    return {cpu_seconds() - start, thread_cpu_seconds() - uiStart, thread_wakeups() - woken};
}

void cpu_ratio(const QTemporaryDir& dir, int seconds, bool shown) {
    const QString flac = make(dir, "long.flac", {"-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                                                 "-ac", "2", "-sample_fmt", "s16"});
    // The process's first play pays for loading the decoders and touching the libraries: one short
    // play of each side first, unmeasured, so that the first round's plain run does not carry it.
    const QString warmUp = tone(dir, "warm_up.flac", 2.0, 440);
    play_plain(warmUp);
    play_engine(warmUp, 2, shown);
    // Interleaved rounds, so that neither side runs only on a cold or only on a busy machine; the
    // median of the rounds' ratios is the figure, the sums are shown beside it.
    constexpr int kRounds = 3;
    double plain = 0, through = 0;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        const Played plainRun = play_plain(flac), engineRun = play_engine(flac, seconds, shown);
        const double p = plainRun.cpu, e = engineRun.cpu;
        std::printf("  round %d: engine %.3f s, plain libmpv %.3f s, ratio %.3f; UI thread: engine %.1f ms, plain %.1f ms, "
                    "wake-ups per second: engine %.1f, plain %.1f\n",
                    round + 1, e, p, e / p, engineRun.uiCpu * 1e3, plainRun.uiCpu * 1e3, engineRun.wakeups / double(seconds),
                    plainRun.wakeups / double(seconds));
        plain += p;
        through += e;
        ratios.push_back(e / p);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("CPU time for %d s of FLAC, the position %s: median ratio %.3f over %d rounds (sums: engine %.3f s, plain libmpv %.3f s)\n",
                seconds, shown ? "shown" : "not shown", ratios[kRounds / 2], kRounds, through, plain);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    init_media_layer();
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const bool ratioOnly = argc > 2 && std::strcmp(argv[1], "--ratio") == 0;  // --ratio <seconds>
    QTemporaryDir dir;
    if (ratioOnly) {
        cpu_ratio(dir, std::atoi(argv[2]), !(argc > 3 && std::strcmp(argv[3], "--hidden") == 0));
        return 0;
    }
    gapless_seam(dir);
    open_to_playing(dir);
    cpu_ratio(dir, quick ? 10 : 60, true);
    return 0;
}
