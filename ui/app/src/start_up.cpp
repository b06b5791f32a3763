#include "kestova/app/start_up.hpp"
#include "kestova/alarm/alarm_controller.hpp"
#include "kestova/capture/capture_controller.hpp"
#include "kestova/convert/convert_controller.hpp"
#include "kestova/recorder/recorder_controller.hpp"
#include "kestova/online/online_obtain.hpp"
#include "kestova/online/online_playback.hpp"
#include "kestova/online/obtain_online.hpp"
#include "kestova/cinema/cinema_data.hpp"
#include "kestova/cinema/cinema_rules.hpp"
#include "kestova/cinema/series_audio.hpp"
#include "kestova/device_media/device_media.hpp"
#include "kestova/focus/focus_data.hpp"
#include "kestova/views/open_media.hpp"

#include <unistd.h>

#include <optional>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QLocale>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/app_services/channels.hpp"
#include "kestova/app/exit_guard.hpp"
#include "kestova/app_services/launch_args.hpp"
#include "kestova/app/system_theme.hpp"
#include "kestova/browser/browser_controller.hpp"
#include "kestova/browser/page_views.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/design/design_qml.hpp"
#include "kestova/dj/dj_background.hpp"
#include "kestova/engine/engine_factory.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/engine_preferences.hpp"
#include "kestova/playback/equalizer.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/playback/taskbar_sync.hpp"
#include "kestova/playback/web_search.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/app/app_routes.hpp"
#include "kestova/router/router.hpp"
#include "kestova/shell/shell_services.hpp"
#include "kestova/state/container.hpp"
#include "kestova/updates/updates.hpp"

namespace kestova::app {
namespace {

constexpr QSize kMinimumContent{960, 640};
constexpr QSize kInitialContent{1280, 800};
constexpr int kFrameAllowance = 64;

bool timing() {
    static const bool on = qEnvironmentVariable("KESTOVA_STARTUP_TIMING") == QLatin1String("1");
    return on;
}

bool probing() {
    static const bool on = qEnvironmentVariable("KESTOVA_TEST_PROBE") == QLatin1String("1");
    return on;
}

// Probe runs may show the phone layout (KESTOVA_TEST_PHONE=1) to check its frame at phone sizes.
bool probing_phone() { return probing() && qEnvironmentVariable("KESTOVA_TEST_PHONE") == QLatin1String("1"); }

// One line on standard output; line breaks inside become "\n" so that a text stays one line.
void probe(const QString& line) {
    if (!probing()) return;
    QString flat = line;
    flat.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QByteArray bytes = "probe: " + flat.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

QString what_of(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

const l10n::L10n& system_texts() {
    std::vector<std::string> preferred;
    for (const QString& name : QLocale::system().uiLanguages()) preferred.push_back(name.toStdString());
    return l10n::lookup_l10n(l10n::choose_language(std::nullopt, preferred));
}

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// What start-up keeps for the life of the process.
struct Session {
    QQuickView* view = nullptr;
    std::unique_ptr<state::Container> container;
    std::shared_ptr<router::Router> router;
    ExitGuard* guard = nullptr;
    QString screen;
    state::Subscription equalizerKeeper;
    state::Subscription seriesAudio;
    state::Subscription alarmKeeper;
    state::Subscription captureHotkeys;
    state::Subscription recorderWatch;
    state::Subscription convertWatch;
    state::Subscription focusSpeed;
    state::Subscription focusSpeech;
    state::Subscription enginePreferences;
    std::optional<QPointF> pullAt;  // where a probe's pull holds the mouse button
    state::Subscription afterFirstFrame;
    bool backgroundStarted = false;
};
Session& session() {
    static Session s;
    return s;
}

// The sidebar's downloads line: nothing until the first frame, so that the sidebar does not start
// the downloads controller before it; the controller's summary from then on.
const state::Provider<shell::DownloadsSummary> sidebarSummaryAfterFirstFrame =
    state::Provider<shell::DownloadsSummary>([](state::Ref ref) {
        if (!ref.watch(shell::firstFrameProvider)) return shell::DownloadsSummary{};
        return ref.watch(downloads::sidebarDownloadsSummaryProvider);
    }).named("sidebarDownloadsSummaryAfterFirstFrame");

// The indexer (it rescans the watched folders and begins the generation poll) and the downloads
// controller (its start waits for the indexer), once.
void start_background_services() {
    Session& s = session();
    if (s.backgroundStarted || !s.container) return;
    s.backgroundStarted = true;
    startup_mark("background-services");
    try {
        s.container->read(library::indexingProvider);
        s.container->read(downloads::downloadsProvider);
        s.container->read(downloads::downloadNotifierProvider);
    } catch (...) {
        qWarning("start-up: indexer and downloads: %s", qPrintable(what_of(std::current_exception())));
    }
    // The converter controller lives from now on (its queue is the core's, and runs while no
    // converter screen is open); the sidebar's PC tools entry follows its run flag.
    try {
        s.convertWatch = s.container->watch(convert::convertProvider, [c = s.container.get()](const convert::ConvertState& v) {
            if (c->read(shell::convertProvider).running != v.running)
                c->notifier(shell::convertProvider).set(shell::ConvertState{v.running});
        });
    } catch (...) {
        qWarning("start-up: converter: %s", qPrintable(what_of(std::current_exception())));
    }
}

// Sends the system's close of the main window through the exit guard.
class CloseFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || !session().guard) return QObject::eventFilter(watched, event);
        event->ignore();
        exitThroughGuard();
        return true;
    }

private:
    static QCoro::Task<void> exitThroughGuard() {
        co_await session().guard->handleExit();
        QCoreApplication::exit(0);  // the runner did not end the process: leave the loop ourselves
    }
};

void show_screen(const QString& name, const QString& file, const QVariantMap& properties,
                 const std::function<void()>& contentReady) {
    Session& s = session();
    s.screen = name;
    // The root starts at the window's size: views that choose their layout by width never build
    // the one for a zero width first (the view sizes its root only once the tree is complete).
    QVariantMap initial = properties;
    initial.insert(QStringLiteral("width"), s.view->width());
    initial.insert(QStringLiteral("height"), s.view->height());
    s.view->setInitialProperties(initial);
    s.view->setSource(QUrl(QStringLiteral("qrc:/Kestova/App/") + file));
    if (s.view->status() == QQuickView::Error) {
        for (const auto& e : s.view->errors()) qWarning("start-up: %s", qPrintable(e.toString()));
    }
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        if (it.value().typeId() == QMetaType::QString) probe(QStringLiteral("text %1=%2").arg(it.key(), it.value().toString()));
    probe(QStringLiteral("screen ") + name);  // last: its texts are out when a reader sees it
    if (contentReady) contentReady();
}

// The app draws its own title bar; the sizes hold the window frame that is left (at most 64 px
// per axis: with the system title bar hidden that is usually nothing).
void set_up_window(QQuickView* view) {
    view->setFlag(Qt::FramelessWindowHint, true);
    const QSize outer = view->frameGeometry().size();
    const QSize content = view->geometry().size();
    const QSize allowance(std::clamp(outer.width() - content.width(), 0, kFrameAllowance),
                          std::clamp(outer.height() - content.height(), 0, kFrameAllowance));
    const QSize initial = kInitialContent + allowance;
    view->setMinimumSize(probing_phone() ? QSize() : kMinimumContent + allowance);
    view->resize(initial);
    if (QScreen* screen = view->screen()) {
        const QRect area = screen->availableGeometry();
        view->setPosition(area.center() - QPoint(initial.width() / 2, initial.height() / 2));
    }
}

void show_startup_failure(const QString& detail, const std::function<void()>& contentReady) {
    qWarning("start-up failed: %s", qPrintable(detail));
    set_up_window(session().view);  // it may have failed before the window was set up
    const auto& t = system_texts();
    show_screen(QStringLiteral("startup-error"), QStringLiteral("StartupError.qml"),
                {{QStringLiteral("title"), q(t.startupFailedTitle())},
                 {QStringLiteral("text"), q(l10n::fill(t.startupFailedText(), {{"detail", detail.toStdString()}}))},
                 {QStringLiteral("closeText"), q(t.startupFailedClose())}},
                contentReady);
}

void leave_welcome() {
    auto& r = session().router;
    if (r && r->path() == QLatin1String("/welcome")) r->go(QStringLiteral("/listen"));
}

// Plays a launched file as a queue of one. A library video of the cinema's catalogue plays as the
// cinema plays it (its poster, series and episode title, the series' audio language), alone; a
// library focus item with its programme in the focus player; any other library item as its queue
// entry; a file outside the library as a bare entry titled by its name. A failed look-up of the
// path counts as a file outside the library; a failed cinema look-up ends the opening.
QCoro::Task<void> open_launch_file(QString path) {
    probe(QStringLiteral("open-file ") + path);
    QPointer<state::Container> c(session().container.get());
    if (!c) co_return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::optional<api::LibraryItem> item;
    try {
        const std::string db = c->read(databasePathProvider);
        const std::string file = absolute.toStdString();
        item = co_await ui::CorvaLib::instance().api().libraryItemByPath(db, file);
    } catch (...) {
        item.reset();  // any failure on the way: a file outside the library
    }
    if (!c) co_return;
    bool played = false;
    if (item && item->video) {
        const std::shared_ptr<cinema::CinemaApi> catalogue = c->read(cinema::cinemaApiProvider);
        std::optional<api::CinemaItem> video = co_await catalogue->item(item->id);
        if (!c) co_return;
        if (video) {
            // Labelled in the language of code without a view, as the launch has none.
            const l10n::L10n& texts = l10n::lookup_l10n(l10n::app_locale(QLocale::system().name().toStdString()));
            cinema::EpisodeLabel label = [&texts](const api::CinemaItem& i) { return cinema::episodeTitle(texts, i); };
            std::vector<api::CinemaItem> one{std::move(*video)};
            co_await cinema::playVideos(*c, std::move(one), 0, false, std::move(label));
            played = true;
        }
    } else if (item) {
        // A focus item plays with its programme and opens the focus player.
        const views::FocusOpener focus = views::focus_opener_hook(*c);
        std::function<bool()> noPush = [] { return false; };
        if (focus) {
            const bool opened = co_await focus(*item, noPush);
            if (!c) co_return;
            if (opened) {
                leave_welcome();
                if (session().router) session().router->push(QStringLiteral("/listen/focus/player"));
                co_return;
            }
        }
    }
    if (!c) co_return;
    if (!played) {
        playback::QueueEntry entry;
        if (item) {
            entry = playback::queue_entry_of(*item, q(l10n::L10nQml::instance()->current().artistUnknown()));
        } else {
            const QString title = file_title(path);
            entry.source = playback::MediaSource::file(absolute, title);
            entry.title = title;
            entry.isVideo = looks_like_video(path);
        }
        std::vector<playback::QueueEntry> entries{std::move(entry)};
        co_await c->notifier(playback::queueProvider).playAll(std::move(entries));
        if (!c) co_return;
    }
    leave_welcome();
    const playback::QueueEntry* current = c->read(playback::queueProvider).current();
    if (current && current->isVideo && session().router) session().router->push(QStringLiteral("/listen/cinema/watch"));
}

void open_link(const QString& link) {
    probe(QStringLiteral("open-link ") + link);
    if (auto& r = session().router) r->go(router::build_location(QStringLiteral("/get/analysis"), {{QStringLiteral("url"), link}}));
}

// Opens what a launch names: the file first (awaited), then the link. Failures are logged, never
// thrown: the caller goes on.
QCoro::Task<void> open_launch(LaunchArgs args) {
    if (args.file) {
        try {
            co_await open_launch_file(*args.file);
        } catch (...) {
            qWarning("start-up: opening the launch file failed: %s", qPrintable(what_of(std::current_exception())));
        }
    }
    if (args.link) {
        try {
            open_link(*args.link);
        } catch (...) {
            qWarning("start-up: opening the launch link failed: %s", qPrintable(what_of(std::current_exception())));
        }
    }
}

void install_open_with_handler() {
    Messenger::instance().setHandler(
        QString::fromLatin1(kOpenWithChannel), [](const QString& method, const QVariant& argument, ReplyFn reply) {
            reply(ChannelReply::ok());
            if (method != QLatin1String("args") || argument.typeId() != QMetaType::QVariantList) return;
            QStringList items;
            for (const QVariant& v : argument.toList())
                if (v.typeId() == QMetaType::QString) items << v.toString();
            probe(QStringLiteral("args ") + items.join(QLatin1Char(' ')));
            // The later start sent its paths absolute; a relative one would name a file of this
            // process's own folder.
            open_launch(LaunchArgs::parse(items, {}, true));
        });
}

// The first item of the view named `name` (only a visible one when `visible`). A name of the form
// "outer/inner" is the first item named inner inside the first item named outer (views that
// repeat their names, such as the two decks of the DJ screen).
QQuickItem* probe_item_in(QQuickItem* root, const QString& name, bool visible);
QQuickItem* probe_item(QQuickView* view, const QString& name, bool visible) {
    return probe_item_in(view->contentItem(), name, visible);
}
QQuickItem* probe_item_in(QQuickItem* root, const QString& path, bool visible) {
    // A name that holds a slash itself ("nav:/listen/music/tracks") is taken whole first.
    std::vector<QQuickItem*> todo{root};
    while (!todo.empty()) {
        QQuickItem* item = todo.back();
        todo.pop_back();
        if (!item) continue;
        if (item->objectName() == path && (!visible || item->isVisible())) return item;
        for (QQuickItem* child : item->childItems()) todo.push_back(child);
    }
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash <= 0) return nullptr;
    QQuickItem* outer = probe_item_in(root, path.left(slash), visible);
    return outer ? probe_item_in(outer, path.mid(slash + 1), visible) : nullptr;
}

// Presses the left button at `from`, moves the mouse to `to` in `steps` moves 16 ms apart (so that
// drag handlers and drop areas see a real gesture), lets go there and then reports "<what> done".
// A mouse has one left button: a route asked for while another still holds it is refused with
// "<what> busy" (a second press in the middle of a drag would end in the first one's release, and
// the rest of its moves would reach no one).
void probe_mouse_route(QQuickView* view, QPointF from, QPointF to, int steps, QString what) {
    static bool holding = false;
    if (holding) {
        probe(what + QStringLiteral(" busy"));
        return;
    }
    holding = true;
    auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    QPointer<QQuickView> guard(view);
    for (int i = 1; i <= steps; ++i) {
        QTimer::singleShot(16 * i, view, [guard, send, from, to, i, steps] {
            if (guard) send(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton);
        });
    }
    QTimer::singleShot(16 * (steps + 2), view, [guard, send, to, what] {
        holding = false;
        if (!guard) return;
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        probe(what + QStringLiteral(" done"));
    });
}

QPointF probe_point(QQuickItem* item, double fx, double fy) {
    return item->mapToScene(QPointF(item->width() * fx, item->height() * fy));
}

void run_probe_command(const QString& line) {
    Session& s = session();
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("press-close")) {
        if (QQuickItem* root = s.view->rootObject()) QMetaObject::invokeMethod(root, "pressClose");
    } else if (command == QLatin1String("close-window")) {
        s.view->close();
    } else if (command == QLatin1String("screenshot")) {
        const bool saved = s.view->grabWindow().save(rest, "PNG");
        probe(QStringLiteral("screenshot ") + (saved ? QStringLiteral("saved ") : QStringLiteral("failed ")) + rest);
    } else if (command == QLatin1String("route")) {
        probe(QStringLiteral("route ") + (s.router ? s.router->location() : QString()));
    } else if (command == QLatin1String("routes")) {
        // "probe: routes <location> ...": every location that shows a page of the route table.
        probe(QStringLiteral("routes ") + (s.router ? router::visit_locations(s.router->table()).join(QLatin1Char(' ')) : QString()));
    } else if (command == QLatin1String("go")) {
        if (s.router) s.router->go(rest);
    } else if (command == QLatin1String("window")) {
        // "window <x> <y> <width> <height> maximized|normal", then " minimized" while it is.
        const QRect g = s.view->geometry();
        const Qt::WindowStates states = s.view->windowStates();
        probe(QStringLiteral("window %1 %2 %3 %4 %5%6")
                  .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                  .arg((states & Qt::WindowMaximized) ? QStringLiteral("maximized") : QStringLiteral("normal"),
                       (states & Qt::WindowMinimized) ? QStringLiteral(" minimized") : QString()));
    } else if (command == QLatin1String("icon")) {
        // "probe: icon <sizes>": the sizes the window's icon is drawn at, or "none".
        QStringList sizes;
        for (const QSize& size : s.view->icon().availableSizes()) sizes << QString::number(size.width());
        probe(QStringLiteral("icon ") + (sizes.isEmpty() ? QStringLiteral("none") : sizes.join(QLatin1Char(','))));
    } else if (command == QLatin1String("resize")) {
        s.view->resize(rest.section(QLatin1Char(' '), 0, 0).toInt(), rest.section(QLatin1Char(' '), 1, 1).toInt());
    } else if (command == QLatin1String("item")) {
        // "item <objectName> <property>": the property of the first item of that name.
        const QString name = rest.section(QLatin1Char(' '), 0, 0);
        const QString property = rest.section(QLatin1Char(' '), 1, 1);
        QQuickItem* found = probe_item(s.view, name, false);
        probe(QStringLiteral("item %1 %2=%3").arg(name, property,
                                                  found ? found->property(property.toUtf8().constData()).toString() : QStringLiteral("<none>")));
    } else if (command == QLatin1String("where")) {
        // "where <objectName>": the screen point (global pixels) at the middle of the first visible
        // item of that name, for a real pointer (xdotool) to press: "where <name> <x> <y>" or "<none>".
        const QString name = rest.section(QLatin1Char(' '), 0, 0);
        QQuickItem* item = probe_item(s.view, name, true);
        if (!item) {
            probe(QStringLiteral("where %1 <none>").arg(name));
        } else {
            const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            const QPoint at = s.view->mapToGlobal(middle.toPoint());
            probe(QStringLiteral("where %1 %2 %3").arg(name).arg(at.x()).arg(at.y()));
        }
    } else if (command == QLatin1String("tap")) {
        // "tap <objectName>": activates the first visible item of that name (a Pressable), or
        // clicks in its middle when it has no activation of its own.
        QQuickItem* item = probe_item(s.view, rest.section(QLatin1Char(' '), 0, 0), true);
        if (item && item->metaObject()->indexOfMethod("activate()") >= 0) {
            QMetaObject::invokeMethod(item, "activate");
        } else if (item && item->metaObject()->indexOfMethod("tapped()") >= 0) {
            QMetaObject::invokeMethod(item, "tapped");
        } else if (item) {
            const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, at, s.view->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(s.view, &event);
            }
        }
        probe(QStringLiteral("tap %1 %2").arg(rest, item ? QStringLiteral("done") : QStringLiteral("<none>")));
    } else if (command == QLatin1String("pull")) {
        // "pull <objectName> <dy>": presses the middle of the first visible item of that name and
        // moves the mouse down by dy in steps, holding the button; "pull-release" lets it go.
        QQuickItem* item = probe_item(s.view, rest.section(QLatin1Char(' '), 0, 0), true);
        const double dy = rest.section(QLatin1Char(' '), 1, 1).toDouble();
        if (item) {
            QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
                const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
                QMouseEvent event(type, at, s.view->mapToGlobal(at), button, buttons, Qt::NoModifier);
                QCoreApplication::sendEvent(s.view, &event);
            };
            send(QEvent::MouseButtonPress, Qt::LeftButton);
            for (int i = 0; i < 20; ++i) {
                at.ry() += dy / 20;
                send(QEvent::MouseMove, Qt::LeftButton);
            }
            s.pullAt = at;
        }
        probe(QStringLiteral("pull %1 %2").arg(rest, item ? QStringLiteral("done") : QStringLiteral("<none>")));
    } else if (command == QLatin1String("pull-release")) {
        if (s.pullAt) {
            QMouseEvent event(QEvent::MouseButtonRelease, *s.pullAt, s.view->mapToGlobal(*s.pullAt), Qt::LeftButton,
                              Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(s.view, &event);
            s.pullAt.reset();
        }
        probe(QStringLiteral("pull-release done"));
    } else if (command == QLatin1String("long-press")) {
        // "long-press <objectName>": the long press of the first visible item of that name.
        QQuickItem* item = probe_item(s.view, rest, true);
        // A Pressable's long press carries its point (the middle here); other items have none.
        const bool done = item && (item->metaObject()->indexOfMethod("longPressed(QPointF)") >= 0
                                       ? QMetaObject::invokeMethod(item, "longPressed",
                                                                   Q_ARG(QPointF, QPointF(item->width() / 2, item->height() / 2)))
                                       : QMetaObject::invokeMethod(item, "longPressed"));
        probe(QStringLiteral("long-press %1 %2").arg(rest, done ? QStringLiteral("done") : QStringLiteral("<none>")));
    } else if (command == QLatin1String("drag")) {
        // "drag <from> <to>": a mouse drag from the middle of the first visible item named <from>
        // to the middle of the one named <to>; "probe: drag <from> <to> done" after the release.
        QQuickItem* from = probe_item(s.view, rest.section(QLatin1Char(' '), 0, 0), true);
        QQuickItem* to = probe_item(s.view, rest.section(QLatin1Char(' '), 1, 1), true);
        if (from && to) probe_mouse_route(s.view, probe_point(from, 0.5, 0.5), probe_point(to, 0.5, 0.5), 30,
                                          QStringLiteral("drag %1").arg(rest));
        else probe(QStringLiteral("drag %1 <none>").arg(rest));
    } else if (command == QLatin1String("slide")) {
        // "slide <name> <fx0> <fy0> <fx1> <fy1>": a drag inside one item between two points given
        // as fractions of its width and height ("click" is a slide that does not move).
        QQuickItem* item = probe_item(s.view, rest.section(QLatin1Char(' '), 0, 0), true);
        auto f = [&rest](int i) { return rest.section(QLatin1Char(' '), i, i).toDouble(); };
        if (item) probe_mouse_route(s.view, probe_point(item, f(1), f(2)), probe_point(item, f(3), f(4)), 10,
                                    QStringLiteral("slide %1").arg(rest));
        else probe(QStringLiteral("slide %1 <none>").arg(rest));
    } else if (command == QLatin1String("context")) {
        // "context <name>": a right click in the middle of the first visible item of that name.
        QQuickItem* item = probe_item(s.view, rest, true);
        if (item) {
            const QPointF at = probe_point(item, 0.5, 0.5);
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, at, s.view->mapToGlobal(at), Qt::RightButton,
                                  type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(s.view, &event);
            }
        }
        probe(QStringLiteral("context %1 %2").arg(rest, item ? QStringLiteral("done") : QStringLiteral("<none>")));
    } else if (command == QLatin1String("focus")) {
        // "focus <name>": the keyboard focus to the first visible item of that name, as by Tab.
        QQuickItem* item = probe_item(s.view, rest, true);
        if (item) item->forceActiveFocus(Qt::TabFocusReason);
        probe(QStringLiteral("focus %1 %2").arg(rest, item && item->hasActiveFocus() ? QStringLiteral("done") : QStringLiteral("<none>")));
    } else if (command == QLatin1String("type") || command == QLatin1String("key")) {
        // "type <text>": the text typed into the focused item; "key <name>": one key ("Return").
        const bool typed = command == QLatin1String("type");
        const QKeySequence sequence = typed ? QKeySequence() : QKeySequence::fromString(rest);
        const int key = typed || sequence.isEmpty() ? 0 : sequence[0].key();
        const Qt::KeyboardModifiers modifiers = typed || sequence.isEmpty() ? Qt::NoModifier : sequence[0].keyboardModifiers();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, modifiers, typed ? rest : QString());
            QCoreApplication::sendEvent(s.view, &event);
        }
        probe(command + QLatin1Char(' ') + rest);
    } else if (command == QLatin1String("hotkeys") && s.container) {
        // "probe: hotkeys <n>": the registrations of the capture hot keys the runner has answered.
        probe(QStringLiteral("hotkeys %1").arg(s.container->read(capture::captureKeyRegistrationsProvider)));
    } else if (command == QLatin1String("playback") && s.container) {
        // "probe: playback <status> <position ms> <duration ms> <title of the current entry>"
        static const char* const kStatus[] = {"idle", "loading", "playing", "paused", "ended", "error"};
        const playback::PlaybackSnapshot snap = playback::currentSnapshot(*s.container);
        const playback::QueueEntry* e = s.container->read(playback::queueProvider).current();
        probe(QStringLiteral("playback %1 %2 %3 %4")
                  .arg(QString::fromLatin1(kStatus[static_cast<int>(snap.status)]))
                  .arg(snap.position.count() / 1000)
                  .arg(snap.duration.count() / 1000)
                  .arg(e ? e->title : QString()));
    }
}

void start_probe_input() {
    if (!probing()) return;
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, buffer] {
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            notifier->setEnabled(false);
            return;
        }
        buffer->append(chunk, static_cast<qsizetype>(n));
        qsizetype end;
        while ((end = buffer->indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer->left(end)).trimmed();
            buffer->remove(0, end + 1);
            if (!line.isEmpty()) run_probe_command(line);
        }
    });
}

void watch_first_frame(QQuickView* view) {
    static QElapsedTimer sinceModule;
    sinceModule.start();
    QObject::connect(
        view, &QQuickWindow::frameSwapped, view,
        [] {
            const double inModule = static_cast<double>(sinceModule.elapsed());
            const double age = process_age_ms();
            if (timing())
                std::fprintf(stderr, "kestova: first frame after %.0f ms (%.0f ms after the UI module started)\n",
                             age >= 0 ? age : inModule, inModule);
            probe(QStringLiteral("first-frame ") + QString::number(age >= 0 ? age : inModule, 'f', 0));
            // What waited for the first frame starts now.
            if (state::Container* c = session().container.get()) {
                try {
                    c->notifier(shell::firstFrameProvider).set();
                } catch (...) {
                    qWarning("start-up: after the first frame: %s", qPrintable(what_of(std::current_exception())));
                }
            }
        },
        Qt::SingleShotConnection);
}

}  // namespace

void apply_appearance(const AppearancePrefs& prefs) {
    // Qt 6.4 reports neither the platform's text scale nor its wish for less motion: both count
    // as neutral.
    const ViewSettings view = view_settings(prefs, PlatformViewSettings{});
    design::KvTheme* theme = design::KvTheme::instance();
    theme->setMode(theme_name(prefs.theme));
    theme->setPlayColor(prefs.playColor);
    theme->setDensity(density_name(view.density));
    design::KvType::instance()->setScale(view.textScale);
    design::KvMotion::instance()->setReduced(view.reduceMotion);
    l10n::L10nQml::instance()->setPreferredLanguage(prefs.language.value_or(QString()));
    probe(QStringLiteral("appearance theme=%1 language=%2 playColor=%3 textScale=%4 rowHeight=%5 reducedMotion=%6")
              .arg(theme_name(prefs.theme), prefs.language.value_or(QStringLiteral("system")), prefs.playColor,
                   QString::number(design::KvType::instance()->scale()), QString::number(theme->listRowHeight()),
                   design::KvMotion::instance()->reduced() ? QStringLiteral("true") : QStringLiteral("false")));
}

double process_age_ms() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // Field 22 (start time in clock ticks since boot) counts from after the command's ")".
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20) return -1;
    const double startTicks = fields[19].toDouble();
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - startTicks / ticks) * 1000.0;
}

void startup_mark(const char* step) {
    if (timing()) std::fprintf(stderr, "kestova: start %s at %.0f ms\n", step, process_age_ms());
}

QCoro::Task<void> run_app(QQuickView* view, QStringList arguments, std::function<void()> contentReady) {
    Session& s = session();
    s.view = view;
    QObject::connect(view->engine(), &QQmlEngine::exit, QCoreApplication::instance(),
                     [](int code) { QCoreApplication::exit(code); });
    startup_mark("ui-module");
    watch_first_frame(view);
    start_probe_input();
    design::load_fonts();
    startup_mark("core-client");

    // 1. The QML types come with the linked modules. 2. The core client.
    try {
        co_await ui::CorvaLib::instance().init();
    } catch (...) {
        show_startup_failure(what_of(std::current_exception()), contentReady);
        co_return;
    }
    // 3. The media layer: libmpv's number format, before any engine exists (libmpv itself opens
    // after the first frame).
    engine::init_media_layer();
    // 4. The window.
    set_up_window(view);
    // 5. The data folder.
    const QString dataDir = app_data_dir();
    if (!QDir().mkpath(dataDir)) {
        show_startup_failure(QStringLiteral("cannot create the data folder ") + dataDir, contentReady);
        co_return;
    }
    // 6. The database.
    startup_mark("database");
    api::DatabaseOpen open;
    try {
        open = co_await ui::CorvaLib::instance().api().appOpenDatabase(dataDir.toStdString());
    } catch (...) {
        show_startup_failure(what_of(std::current_exception()), contentReady);
        co_return;
    }
    // 7. A problem replaces the whole UI.
    if (!open.code.empty()) {
        const auto& t = system_texts();
        probe(QStringLiteral("database-problem ") + q(open.code));
        show_screen(QStringLiteral("database-problem"), QStringLiteral("DatabaseProblem.qml"),
                    {{QStringLiteral("title"), q(t.databaseProblemTitle())},
                     {QStringLiteral("text"), q(l10n::database_problem_text(t, open))},
                     {QStringLiteral("closeText"), q(t.databaseProblemClose())}},
                    contentReady);
        co_return;
    }
    // 8. The update engine, once (failures are ignored).
    startup_mark("updates");
    co_await updates::startUpdates(QString::fromStdString(open.databasePath));
    // 9. The launch arguments.
    const LaunchArgs launch = LaunchArgs::parse(arguments);
    // 10-11. The container and the root view.
    try {
        startup_mark("container");
        shell::expose_shell_providers();
        // The indexing runs list the device's own media after their scans where the platform offers them.
        device_media::register_device_media_sync();
        std::vector<state::Override> overrides;
        overrides.push_back(state::overrideWith(router::routeTableProvider, router::appRouteTableProvider));
        overrides.push_back(state::overrideWithValue(router::launchedWithMediaProvider, launch.hasMedia()));
        overrides.push_back(state::overrideWithValue(databasePathProvider, open.databasePath));
        overrides.push_back(state::overrideWith(shell::downloadsSummaryProvider, sidebarSummaryAfterFirstFrame));
        overrides.push_back(state::overrideWith(playback::onlineStreamsProvider, online::corvaOnlineStreamsProvider));
        overrides.push_back(state::overrideWith(playback::onlineActionsProvider, online::corvaOnlineActionsProvider));
        overrides.push_back(state::overrideWith(playback::webSearchProvider, browser::browserWebSearchProvider));
        if (probing_phone())
            overrides.push_back(state::overrideWithValue(router::desktopShellProvider, false));
        QPointer<QQuickView> mainWindow = view;
        overrides.push_back(state::overrideWithValue(playback::appWindowProvider, std::shared_ptr<playback::AppWindow>(
            std::make_shared<playback::NativeAppWindow>([mainWindow]() -> QWindow* { return mainWindow.data(); }))));
        s.container = std::make_unique<state::Container>(std::move(overrides));
        s.container->attach(view->engine());
        // The engine publishes its position at the player's pace only while the window is on screen.
        playback::follow_window(s.container->read(playback::positionAudienceProvider), view);
        s.router = s.container->read(router::routerProvider);
        QObject::connect(s.router.get(), &router::Router::locationChanged, s.router.get(),
                         [] { probe(QStringLiteral("route ") + session().router->location()); });
        // The preferences load now; the theme, motion and language follow every change.
        auto appearance = s.container->read(appearanceProvider);
        appearance->onChanged = [](const AppearancePrefs& prefs) { apply_appearance(prefs); };
        apply_appearance(appearance->value());
        follow_system_theme(view);
        s.container->read(playbackPrefsProvider);
        startup_mark("services");
        // Nothing of the first frame needs the indexer or the downloads service, and their starts
        // (the indexer's rescan and generation poll, the downloads service's task and history
        // lists) would compete with it: both start once the frame is shown.
        s.afterFirstFrame = s.container->watch(shell::firstFrameProvider, [](bool shown) {
            if (shown) start_background_services();
        });
        s.guard = new ExitGuard(ExitGuard::coreShutdown(), ExitGuard::runnerTerminate(), kShutdownLimit, view);
        // A recording running when the window closes is saved under its final name first.
        s.guard->addFinisher([]() -> QCoro::Task<void> {
            if (!session().container) co_return;
            co_await session().container->notifier(recorder::recorderProvider).finishForExit();
        });
        view->installEventFilter(new CloseFilter(view));
        startup_mark("root-view");
        show_screen(QStringLiteral("app"), QStringLiteral("KestovaApp.qml"),
                    {{QStringLiteral("router"), QVariant::fromValue<QObject*>(s.router.get())}}, contentReady);
        probe(QStringLiteral("route ") + s.router->location());
        startup_mark("page-views");
        // The browser's page views lie over the screens; the core places and shows them.
        browser::install_page_views(view);
        // Online tracks heard to the end are obtained when the preference asks for it.
        new online::OnlineObtainListener(*s.container, view->rootObject(), view);
        // The DJ mixer analyses the library in the background, 45 s after the frame shows.
        dj::installDjBackgroundAnalysis(*s.container, view);
    } catch (...) {
        show_startup_failure(what_of(std::current_exception()), contentReady);
        co_return;
    }
    // 12. The system-media synchronisation lives as long as the container.
    startup_mark("system-media");
    try {
        s.container->notifier(playback::systemMediaProvider);
    } catch (...) {
        qWarning("start-up: system media controls: %s", qPrintable(what_of(std::current_exception())));
    }
    // The engine follows the playback preferences; the saved equalizer is restored and applied from
    // now on; the taskbar buttons follow the queue.
    try {
        s.enginePreferences = s.container->watch(playback::enginePreferencesProvider, [](const bool&) {});
        s.equalizerKeeper = s.container->watch(playback::equalizerKeeperProvider, [](const bool&) {});
        // A series' chosen audio language is selected again for its next episodes.
        s.seriesAudio = s.container->watch(cinema::seriesAudioProvider, [](const bool&) {});
        // The music alarm is loaded and armed from now on, and opens its ringing screen itself.
        s.alarmKeeper = s.container->watch(alarm::alarmKeeperProvider, [](const bool&) {});
        // The capture hot keys are registered from now on and follow their settings.
        s.captureHotkeys = s.container->watch(capture::captureHotkeysProvider, [](const bool&) {});
        // The recorder controller lives from now on (it fills the capture hooks); the frame's
        // sidebar follows its phase and time.
        s.recorderWatch = s.container->watch(recorder::recorderProvider, [c = s.container.get()](const recorder::RecorderState& r) {
            c->notifier(shell::recorderProvider).set(shell::RecorderState{shell::RecPhase(int(r.phase)), r.elapsedMs});
        });
        // Focus entries play at their programme's remembered speed and with the speech aids.
        s.focusSpeed = s.container->watch(focus::focusSpeedProvider, [](const bool&) {});
        s.focusSpeech = s.container->watch(focus::focusSpeechProvider, [](const bool&) {});
        new playback::TaskbarSync(*s.container, view);
    } catch (...) {
        qWarning("start-up: engine preferences, equalizer and taskbar: %s", qPrintable(what_of(std::current_exception())));
    }
    // 13-14. The launch file, then the link; failures are logged and start-up goes on.
    startup_mark("launch");
    co_await open_launch(launch);
    // 15. Arguments of later launches.
    install_open_with_handler();
    // The router redirects nothing: the listening home sends a first run to "/welcome" itself.
    startup_mark("ready");
    probe(QStringLiteral("ready"));
}

}  // namespace kestova::app
