// video_view_bench: the processor time of playing a 720p video (1280 × 720 at 30 frames a second,
// H.264 with AAC sound, made by ffmpeg; the sound goes to no device) in the video item filling a 1200 × 720 window, drawn by each of the scene
// graph's two ways: OpenGL (on Mesa's llvmpipe, as a machine without a GPU has it) and Qt Quick's
// software scene graph. Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1400x900x24" build/bench/video_view_bench [seconds] [rounds]
// Each measure is a process of its own (a process draws one way): after 3 s of settling, the
// process's CPU time over `seconds` (20) in per cent of one core, the window's frames per second
// (scene-graph frames: on the software path a video frame offered ahead of its time takes two, one
// that finds it early and one that draws it) and the player's dropped frames; the ways alternate for `rounds` (3) rounds, so that the load of
// a shared machine falls on both alike. One line per way: the median and the range.
#include <sys/resource.h>

#include <mpv/client.h>

#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "kestova/engine/engine_factory.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "kestova/engine/video_view.hpp"
#include "mpv_player.hpp"

using namespace kestova::engine;

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop, sleeping between events (a busy loop would be measured), until `done`
// answers true, looking every 50 ms, or `limitMs` passed; answers done().
bool wait_for(const std::function<bool()>& done, int limitMs) {
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] { if (done()) loop.quit(); });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(50);
    limit.start(limitMs);
    loop.exec();
    return done();
}

int64_t player_count(MpvEngine& engine, const char* name) {
    int64_t n = -1;
    if (auto player = engine.player()) mpv_get_property(player->handle, name, MPV_FORMAT_INT64, &n);
    return n;
}

// One measure: prints "cpu <per cent> fps <frames a second> dropped <frames>".
int play(int argc, char** argv, bool software, const QString& file, int span) {
    if (software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    } else {
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }
    QGuiApplication app(argc, argv);
    init_media_layer();
    MpvEngine::Config config;
    config.options = {{"ao", "null"}};
    MpvEngine engine(config);
    QQuickWindow window;
    window.resize(1200, 720);
    VideoView view(window.contentItem());
    view.setSize(QSizeF(1200, 720));
    view.setEngine(&engine);
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++frames; });
    window.show();
    bool opened = false;
    // A named coroutine: a temporary lambda's captures would be gone while it runs.
    auto open = [&]() -> QCoro::Task<void> {
        co_await engine.open(MediaSource::file(file, "video"));
        opened = true;
    };
    auto task = open();
    if (!wait_for([&] { return opened && engine.current().position > std::chrono::seconds(3); }, 20000)) {
        std::fprintf(stderr, "the video did not play (opened %d, status %d, position %lld us)\n", opened, int(engine.current().status), static_cast<long long>(engine.current().position.count()));
        return 1;
    }
    const double cpu0 = cpu_seconds();
    const int frames0 = frames;
    const int64_t dropped0 = player_count(engine, "frame-drop-count");
    wait_for([] { return false; }, span * 1000);
    const double cpu = cpu_seconds() - cpu0;
    std::printf("cpu %.1f fps %.1f dropped %lld\n", 100 * cpu / span, double(frames - frames0) / span,
                static_cast<long long>(player_count(engine, "frame-drop-count") - dropped0));
    engine.dispose();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && QByteArray(argv[1]) == "--child")
        return play(argc, argv, QByteArray(argv[2]) == "software", QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));

    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.path() + "/720p.mkv";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            QString("testsrc2=size=1280x720:rate=30:duration=%1").arg(seconds + 10), "-f", "lavfi", "-i",
                            QString("sine=duration=%1").arg(seconds + 10), "-c:v", "libx264", "-preset", "veryfast",
                            "-pix_fmt", "yuv420p", "-c:a", "aac", file});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make the video\n");
        return 1;
    }
    struct Measure {
        double cpu, fps, dropped;
    };
    std::map<QString, std::vector<Measure>> got;
    const QStringList ways{"opengl", "software"};
    for (int r = 0; r < rounds; ++r) {
        for (const QString& way : ways) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {"--child", way, file, QString::number(seconds)});
            if (!child.waitForFinished((seconds + 60) * 1000) || child.exitCode() != 0) {
                std::fprintf(stderr, "the %s measure failed\n", qPrintable(way));
                return 1;
            }
            Measure m{};
            const QByteArray line = child.readAllStandardOutput().trimmed();
            if (std::sscanf(line.constData(), "cpu %lf fps %lf dropped %lf", &m.cpu, &m.fps, &m.dropped) != 3) {
                std::fprintf(stderr, "the %s measure said: %s\n", qPrintable(way), line.constData());
                return 1;
            }
            std::printf("round %d %-9s cpu %6.1f %%  fps %5.1f  dropped %4.0f\n", r + 1, qPrintable(way), m.cpu, m.fps,
                        m.dropped);
            std::fflush(stdout);
            got[way].push_back(m);
        }
    }
    for (const QString& way : ways) {
        auto& all = got[way];
        std::sort(all.begin(), all.end(), [](const Measure& a, const Measure& b) { return a.cpu < b.cpu; });
        const Measure& mid = all[all.size() / 2];
        std::printf("%-9s cpu median %6.1f %% (%.1f to %.1f)  fps %5.1f  dropped %.0f\n", qPrintable(way), mid.cpu,
                    all.front().cpu, all.back().cpu, mid.fps, mid.dropped);
    }
    return 0;
}
