// watch_bench: the watch screen against plain libmpv with the same options, in the same run, on
// the fixture's 1080p film (30 s, H.264 + AAC), in a real window with software OpenGL. Run it
// under Xvfb: `LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1400x900x24" build/bench/watch_bench`.
//
//   open   from the request to play (the queue's playAll on the watch screen; loadfile for plain
//          libmpv) to the first swapped frame once the item is loaded (playing) with a known
//          picture size; median of 7 interleaved rounds. Goal: the screen ≤ 1.2 × plain.
//   CPU    process CPU time while playing 15 s, over plain libmpv drawing into a bare item of the
//          same size; median of 3 interleaved rounds. Goal: ≤ 1.15 × plain.
//
// Both draw through libmpv's OpenGL render API into a Qt Quick framebuffer item (the screen through
// its VideoView, plain libmpv through a minimal item here), with sound to the null output and
// hardware decoding off. Prints the figures; not part of the test run.
#include <mpv/client.h>
#include <mpv/render_gl.h>
#include <sys/resource.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QOpenGLContext>
#include <QtOpenGL/QOpenGLFramebufferObject>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickFramebufferObject>
#include <QtQuick/QQuickOpenGLUtils>
#include <QtQuick/QQuickView>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "fixture_library.hpp"
#include "kestova/app_services/app_providers.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/router/router.hpp"
#include "kestova/shell/keymap.hpp"
#include "kestova/state/container.hpp"
#include "support/event_loop.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_CinemaPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_EnginePlugin)

namespace {

using namespace kestova;
using bench::spin;

// The options the engine gives its player (its safe and working forms), for plain libmpv.
const std::pair<const char*, const char*> kOptions[] = {
    {"ao", "null"}, {"hwdec", "no"}, {"ytdl", "no"}, {"load-scripts", "no"}, {"config", "no"},
    {"input-default-bindings", "no"}, {"osc", "no"}, {"idle", "yes"}, {"keep-open", "yes"},
    {"stop-playback-on-init-failure", "no"}, {"prefetch-playlist", "yes"}, {"gapless-audio", "yes"},
    {"audio-display", "no"}, {"input-vo-keyboard", "no"}, {"load-stats-overlay", "no"}, {"load-osd-console", "no"},
    {"load-auto-profiles", "no"}, {"terminal", "no"}, {"vo", "libmpv"}};

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Lets the event loop run (sleeping between events) for `ms`: a busy spin would count as CPU.
void run_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// ------------------------------------------------------------------------------ plain libmpv

struct Plain {
    mpv_handle* mpv = nullptr;
    std::atomic<bool> restarted{false};
};

void* proc_address(void*, const char* name) {
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void*>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

std::atomic<int> g_renderers{0};  // plain renderers alive (their render contexts hold the player)

class PlainItem : public QQuickFramebufferObject {
public:
    Plain* plain = nullptr;
    class R : public Renderer {
    public:
        explicit R(PlainItem* item) : item_(item) { ++g_renderers; }
        ~R() override {
            if (ctx_) mpv_render_context_free(ctx_);
            --g_renderers;
        }
        void render() override {
            if (!ctx_) {
                mpv_opengl_init_params gl{&proc_address, nullptr};
                mpv_render_param p[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                                        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                        {MPV_RENDER_PARAM_INVALID, nullptr}};
                mpv_render_context_create(&ctx_, item_->plain->mpv, p);
                mpv_render_context_set_update_callback(ctx_, [](void* d) {
                    QMetaObject::invokeMethod(static_cast<PlainItem*>(d), &QQuickItem::update, Qt::QueuedConnection);
                }, item_);
            }
            QOpenGLFramebufferObject* fbo = framebufferObject();
            mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
            int flip = 0;
            mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target}, {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            mpv_render_context_render(ctx_, params);
            QQuickOpenGLUtils::resetOpenGLState();
        }

    private:
        PlainItem* item_;
        mpv_render_context* ctx_ = nullptr;
    };
    Renderer* createRenderer() const override { return new R(const_cast<PlainItem*>(this)); }
};

// One round of plain libmpv in `view`: the time to the first frame, then the CPU of `seconds` of play.
std::pair<double, double> plain_round(QQuickView& view, const QString& film, double seconds) {
    Plain plain;
    plain.mpv = mpv_create();
    for (const auto& [k, v] : kOptions) mpv_set_option_string(plain.mpv, k, v);
    mpv_initialize(plain.mpv);
    mpv_observe_property(plain.mpv, 1, "width", MPV_FORMAT_INT64);
    auto* item = new PlainItem;
    item->plain = &plain;
    item->setParentItem(view.contentItem());
    item->setSize(view.size());
    bool swapped = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swapped = true; }, Qt::DirectConnection);
    spin([&] { return swapped; }, 5000);  // the render context exists
    int64_t width = 0;
    bool restarted = false;  // loaded
    auto drain = [&] {
        for (;;) {
            mpv_event* e = mpv_wait_event(plain.mpv, 0);
            if (e->event_id == MPV_EVENT_NONE) return;
            if (e->event_id == MPV_EVENT_FILE_LOADED) restarted = true;
            if (e->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                auto* p = static_cast<mpv_event_property*>(e->data);
                if (p->format == MPV_FORMAT_INT64 && p->data) width = *static_cast<int64_t*>(p->data);
            }
        }
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, drain);
    poll.start(5);

    QElapsedTimer clock;
    clock.start();
    const QByteArray path = film.toUtf8();
    const char* load[] = {"loadfile", path.constData(), nullptr};
    mpv_command_async(plain.mpv, 0, load);
    spin([&] { return restarted && width > 0; }, 20000);
    swapped = false;
    spin([&] { return swapped; }, 5000);
    const double open = clock.nsecsElapsed() / 1e6;

    const double before = cpu_seconds();
    run_for(static_cast<int>(seconds * 1000));
    const double cpu = cpu_seconds() - before;

    poll.stop();
    QObject::disconnect(&view, &QQuickWindow::frameSwapped, &view, nullptr);
    delete item;
    view.update();
    // The render context goes before the player.
    spin([] { return g_renderers.load() == 0; }, 5000);
    mpv_terminate_destroy(plain.mpv);
    return {open, cpu};
}

// --------------------------------------------------------------------------- the watch screen

class NoStore final : public playback::PlaybackStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(playback::PlaybackBatch) override { co_return; }
};

std::pair<double, double> screen_round(QQuickView& view, const QString& film, double seconds) {
    engine::MpvEngine::Config config;
    config.options = {{"ao", "null"}, {"hwdec", "no"}};
    auto engine = std::make_shared<engine::MpvEngine>(config);
    auto keys = std::make_shared<shell::KeymapStore>();
    keys->read = []() -> QCoro::Task<QJsonValue> { co_return QJsonValue(); };
    keys->write = [](QJsonObject) -> QCoro::Task<void> { co_return; };
    std::vector<state::Override> o{
        state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>(engine)),
        state::overrideWithValue(shell::keymapStoreProvider, keys),
        state::overrideWithValue(playback::playbackStoreProvider, std::shared_ptr<playback::PlaybackStore>(std::make_shared<NoStore>())),
        state::overrideWithValue(app::databasePathProvider, std::string("/nonexistent/kestova.db")),
        state::overrideWithValue(router::initialRouteProvider, QStringLiteral("/listen/cinema/watch")),
        state::overrideWithValue(playback::presenceCheckProvider,
                                 playback::PresenceCheck([](int64_t) -> QCoro::Task<bool> { co_return true; })),
    };
    auto container = std::make_unique<state::Container>(std::move(o));
    container->attach(view.engine());
    view.setSource(QUrl(QStringLiteral("qrc:/Kestova/Cinema/WatchScreen.qml")));
    bool swapped = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swapped = true; }, Qt::DirectConnection);
    spin([&] { return swapped; }, 5000);
    spin([] { return false; }, 300);  // the screen settles (its render context is made on its first frame)

    playback::QueueEntry entry;
    entry.source = engine::MediaSource::file(film, QStringLiteral("Long Film"));
    entry.title = QStringLiteral("Long Film");
    entry.isVideo = true;
    QElapsedTimer clock;
    clock.start();
    auto task = container->notifier(playback::queueProvider).playAll({entry}, 0, true, true);
    spin([&] {
        const auto s = engine->current();
        return s.status == playback::PlaybackStatus::playing && s.videoSize.has_value();
    }, 20000);
    swapped = false;
    spin([&] { return swapped; }, 5000);
    const double open = clock.nsecsElapsed() / 1e6;

    const double before = cpu_seconds();
    run_for(static_cast<int>(seconds * 1000));
    const double cpu = cpu_seconds() - before;

    QObject::disconnect(&view, &QQuickWindow::frameSwapped, &view, nullptr);
    view.setSource(QUrl());
    spin([] { return false; }, 200);
    engine->dispose();
    container.reset();
    return {open, cpu};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const auto videos = fixtures::make_watch_videos(std::filesystem::temp_directory_path() / "kv-watch-videos");
    const QString film = QString::fromStdString(videos.film1080.string());
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 720);
    view.show();
    spin([&] { return view.isExposed(); }, 5000);

    std::vector<double> plainOpen, screenOpen, plainCpu, screenCpu;
    for (int round = 0; round < 7; ++round) {
        const double seconds = round < 3 ? 15 : 1;
        auto [po, pc] = plain_round(view, film, seconds);
        auto [so, sc] = screen_round(view, film, seconds);
        plainOpen.push_back(po);
        screenOpen.push_back(so);
        if (round < 3) {
            plainCpu.push_back(pc);
            screenCpu.push_back(sc);
        }
        std::printf("round %d: open plain %.0f ms, screen %.0f ms", round, po, so);
        if (round < 3) std::printf("; CPU over 15 s plain %.2f s, screen %.2f s", pc, sc);
        std::printf("\n");
        std::fflush(stdout);
    }
    const double po = median(plainOpen), so = median(screenOpen), pc = median(plainCpu), sc = median(screenCpu);
    std::printf("open to first frame (median of 7): plain %.0f ms, watch screen %.0f ms, ratio %.2f (goal <= 1.2)\n", po, so,
                so / po);
    std::printf("CPU playing 15 s (median of 3): plain %.2f s, watch screen %.2f s, ratio %.2f (goal <= 1.15)\n", pc, sc,
                sc / pc);
    return 0;
}
