/*
 * Connects the shell rules and the state container to QML: the window frame with its navigation
 * history, the sidebar, the search field, window controls, and the logo. The models keep their
 * inputs, recompute through the functions in shell_rules.cpp, and signal when the result differs.
 * Work that touches the container runs through guarded(), so exceptions end up in the log.
 * Location recording waits for a swapped frame when a window is set, and the sidebar's health
 * counts wait until the first frame has been shown.
 */
#include "kestova/shell/shell_qml.hpp"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQml/QQmlEngine>

#include <cmath>
#include <exception>

#include "kestova/router/router.hpp"
#include "kestova/shell/shell_services.hpp"

Q_LOGGING_CATEGORY(kvShell, "kestova.shell")

namespace kestova::shell {

namespace {

// Runs `f`, logging what it throws: these run from Qt's event loop, which must never see one.
template <class F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(kvShell, "%s failed: %s", what, e.what());
    } catch (...) {
        qCWarning(kvShell, "%s failed", what);
    }
}

// Gives null for an object that no QML engine knows, such as one built directly in C++. Callers
// test for that and then do nothing.
state::Container* container_of(const QObject* object) {
    QQmlEngine* engine = qmlEngine(object);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ShellFrame::ShellFrame(QObject* parent) : QObject(parent) { choice_ = choose_frame(in_); }

void ShellFrame::setUri(const QString& uri) {
    if (uri == uri_) return;
    uri_ = uri;
    // The frame is chosen by path alone, while uri_ keeps the query for recording. Going from
    // "?name=a" to "?name=b" on one page therefore leaves the choice as it is but still schedules
    // a record.
    in_.path = path_of(uri);
    update();
    scheduleRecord();
}

void ShellFrame::setWindowWidth(double width) {
    if (width == in_.windowWidth) return;
    in_.windowWidth = width;
    update();
}

QVariant ShellFrame::collapsedFlag() const { return in_.collapsedFlag ? QVariant(*in_.collapsedFlag) : QVariant(); }

// Three states pass through the QVariant: true, false, and invalid or null for "no choice made",
// in which case the window width decides.
void ShellFrame::setCollapsedFlag(const QVariant& flag) {
    std::optional<bool> next;
    if (flag.isValid() && !flag.isNull()) next = flag.toBool();
    if (next == in_.collapsedFlag) return;
    in_.collapsedFlag = next;
    update();
}

void ShellFrame::setCompact(bool on) {
    if (on == in_.compact) return;
    in_.compact = on;
    update();
}

void ShellFrame::setVideoFullscreen(bool on) {
    if (on == in_.videoFullscreen) return;
    in_.videoFullscreen = on;
    update();
}

void ShellFrame::setDjOwnsAudio(bool on) {
    if (on == in_.djOwnsAudio) return;
    in_.djOwnsAudio = on;
    update();
}

void ShellFrame::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    window_ = window;
    emit inputsChanged();
    if (recordPending_) {
        // Cleared first because scheduleRecord() returns early while a record is pending. The
        // record waiting on the former window is thus armed again for the new one, or for a timer
        // if there is none.
        recordPending_ = false;
        scheduleRecord();
    }
}

// inputsChanged goes out for each accepted input, choiceChanged only when the computed frame
// differs. Resizing a window without crossing the collapse width sends just the first, and choice_
// is already new when the second is sent.
void ShellFrame::update() {
    emit inputsChanged();
    const FrameChoice next = choose_frame(in_);
    if (next == choice_) return;
    choice_ = next;
    emit choiceChanged();
}

// Several location changes before the next frame collapse into one record, that of the last
// location. An empty location is not recorded.
void ShellFrame::scheduleRecord() {
    if (uri_.isEmpty()) return;
    if (recordPending_) return;  // the pending record reads the newest location
    recordPending_ = true;
    if (window_) {
        // frameSwapped may come from the render thread: the record runs queued on this thread.
        QObject::disconnect(frameConnection_);
        frameConnection_ = connect(window_, &QQuickWindow::frameSwapped, this, [this] {
            QObject::disconnect(frameConnection_);
            record();
        }, Qt::QueuedConnection);
        // Asks for a repaint, since frameSwapped would not come from a window that has nothing new
        // to draw.
        window_->update();
    } else {
        // Without a window there is no frame to wait for, so the record runs on the next pass of
        // the event loop.
        QTimer::singleShot(0, this, [this] { record(); });
    }
}

void ShellFrame::record() {
    // A timer or queued frame signal left over from before a window change can still arrive;
    // whichever comes first does the work and the later one stops here.
    if (!recordPending_) return;
    // Reset before the work, so a location change caused by the recording itself can schedule
    // another record, and an exception does not block later ones.
    recordPending_ = false;
    guarded("after-frame recording", [this] {
        state::Container* c = container_of(this);
        if (!c) return;
        // The whole location: a series page is only found again with its "?name=".
        if (records_last_location(in_.path)) c->notifier(lastLocationProvider).set(uri_);
        // The history gets each recorded location, including "/settings" and "/now", which the
        // last-location filter above leaves out.
        c->notifier(navHistoryProvider).visit(uri_);
        emit recorded(uri_);
    });
}

// Stores the opposite of what is in effect, not of the flag: with no flag in a narrow window the
// sidebar counts as collapsed, so the first toggle stores false and from then on the width no
// longer decides. The frame's own flag changes through setCollapsedFlag().
void ShellFrame::toggleSidebar() {
    guarded("sidebar toggle", [this] {
        if (state::Container* c = container_of(this))
            c->notifier(sidebarCollapsedProvider).set(!sidebar_collapsed(in_.collapsedFlag, in_.windowWidth));
    });
}

// Moves the history and returns the location to open; the navigation is left to the caller. An
// empty string means there is nothing to go back to, no container, or a logged failure.
QString ShellFrame::historyBack() {
    QString to;
    guarded("history back", [&] {
        if (state::Container* c = container_of(this)) to = c->notifier(navHistoryProvider).back().value_or(QString());
    });
    return to;
}

QString ShellFrame::historyForward() {
    QString to;
    guarded("history forward", [&] {
        if (state::Container* c = container_of(this)) to = c->notifier(navHistoryProvider).forward().value_or(QString());
    });
    return to;
}

// ---------------------------------------------------------------------------------------------

SidebarModel::SidebarModel(QObject* parent) : QObject(parent) { rebuild(); }

void SidebarModel::setLocation(const QString& location) {
    if (location == location_) return;
    location_ = location;
    emit locationChanged();
    rebuild();
}

QString SidebarModel::badge_style_name(BadgeStyle style) {
    switch (style) {
    case BadgeStyle::plain: return QStringLiteral("plain");
    case BadgeStyle::accent: return QStringLiteral("accent");
    case BadgeStyle::warning: return QStringLiteral("warning");
    case BadgeStyle::live: return QStringLiteral("live");
    case BadgeStyle::none: break;
    }
    return QStringLiteral("none");
}

QVariantMap SidebarModel::entry_to_qml(const SidebarEntry& e) {
    return {{QStringLiteral("key"), e.key},
            {QStringLiteral("route"), e.route},
            {QStringLiteral("icon"), e.codePoint},
            {QStringLiteral("badge"), e.badge},
            {QStringLiteral("style"), badge_style_name(e.style)},
            {QStringLiteral("active"), e.active},
            {QStringLiteral("tourSpot"), e.tourSpot}};
}

// The container is found through the QML engine, so the watches are set up here and not in the
// constructor, which just builds rows from default counts. The handles are kept in watches_.
void SidebarModel::componentComplete() {
    guarded("sidebar counts", [this] {
        state::Container* c = container_of(this);
        if (!c) return;
        auto again = [this](const auto&) { readCounts(); };
        watches_.push_back(c->watch(libraryStatsProvider, again));
        watches_.push_back(c->watch(favoritesCountProvider, again));
        // The health counts once the window shows its first frame (they are read from then on).
        auto healthAfterFirstFrame = [this, again](bool shown) {
            // health_ makes this a one-time step, however often the first-frame value is reported.
            if (!shown || health_) return;
            guarded("sidebar health counts", [&] {
                if (state::Container* c = container_of(this)) {
                    // Must be set before readCounts(), which skips the health provider while it is
                    // false.
                    health_ = true;
                    watches_.push_back(c->watch(healthCountsProvider, again));
                    readCounts();
                }
            });
        };
        watches_.push_back(c->watch(firstFrameProvider, healthAfterFirstFrame));
        // Called once by hand for a sidebar created after the first frame, when the watch may have
        // no further change to report.
        healthAfterFirstFrame(c->read(firstFrameProvider));
        watches_.push_back(c->watch(playlistsProvider, again));
        watches_.push_back(c->watch(downloadsSummaryProvider, again));
        watches_.push_back(c->watch(convertProvider, again));
        watches_.push_back(c->watch(recorderProvider, again));
        readCounts();
    });
}

// Reads all counts again whichever provider changed. A provider without a value yet leaves its
// field at the default, and counts_ is replaced at the very end, so an exception on the way keeps
// the previous counts. The rebuild follows in either case.
void SidebarModel::readCounts() {
    guarded("sidebar counts", [this] {
        state::Container* c = container_of(this);
        if (!c) return;
        SidebarCounts n;
        if (const auto* s = c->read(libraryStatsProvider).value())
            n.tracks = static_cast<int64_t>(std::min<uint64_t>(s->audioCount, INT64_MAX));
        if (const auto* f = c->read(favoritesCountProvider).value()) n.favorites = *f;
        // Two things can be missing: the provider's value (h) and the result inside it (*h). Both
        // are tested before the counts are read.
        if (const auto* h = health_ ? c->read(healthCountsProvider).value() : nullptr; h && *h) {
            // The source is unsigned 64-bit, so it is capped at INT64_MAX; a plain cast of a
            // larger number would turn negative.
            n.missing = static_cast<int64_t>(std::min<uint64_t>((*h)->missing, INT64_MAX));
            n.duplicates = (*h)->duplicateSets;
        }
        if (const auto* p = c->read(playlistsProvider).value()) n.playlists = static_cast<int64_t>(p->size());
        summary_ = c->read(downloadsSummaryProvider);
        n.openDownloads = summary_.open;
        n.converting = c->read(convertProvider).running;
        const RecorderState& rec = c->read(recorderProvider);
        n.recorder = rec.phase;
        n.recorderElapsedMs = rec.elapsedMs;
        counts_ = n;
    });
    rebuild();
}

// Splits the sidebar in two: sections hold what makes up a row, marks hold the changing active,
// badge and style values. When the track count goes from 1 to 2 the sections stay equal, so the
// view keeps its rows and just reads the new marks.
void SidebarModel::rebuild() {
    QVariantList sections;
    QVariantMap marks;
    for (const SidebarSection& s : sidebar_sections(location_, counts_)) {
        QVariantList entries;
        for (const SidebarEntry& e : s.entries) {
            QVariantMap entry = entry_to_qml(e);
            QVariantMap mark;
            for (const QString& key : {QStringLiteral("active"), QStringLiteral("badge"), QStringLiteral("style")})
                mark.insert(key, entry.take(key));
            // Marks are looked up by entry key, so keys must be unique across the sections shown
            // together.
            marks.insert(e.key, mark);
            entries.push_back(entry);
        }
        sections.push_back(QVariantMap{{QStringLiteral("titleKey"), s.titleKey}, {QStringLiteral("entries"), entries}});
    }
    // Indexed by the numeric value of CardTitle, so the order here must follow the enum and a new
    // title needs its string at the same place.
    static const char* const kTitles[] = {"downloading", "pausedOffline", "waitingRetry", "allPaused", "none"};
    // The mean percentage becomes a fraction kept within 0 and 1: 42 gives 0.42 and 130 gives 1.
    QVariantMap card = {{QStringLiteral("title"), QString::fromLatin1(kTitles[static_cast<int>(downloads_card_title(summary_))])},
                        {QStringLiteral("running"), summary_.running},
                        {QStringLiteral("speed"), summary_.speedBps},
                        {QStringLiteral("progress"), std::clamp(summary_.meanPercent / 100.0, 0.0, 1.0)},
                        {QStringLiteral("queued"), summary_.queued}};
    QVariantMap settings = entry_to_qml(settings_entry(location_));
    // A new list rebuilds every row of the view: hand one out only when the rows differ; another
    // active entry or new badges change only the marks.
    const bool rowsDiffer = sections != sections_;
    if (!rowsDiffer && marks == marks_ && settings == settings_ && card == card_) return;
    // The four members are replaced before either signal goes out, so a handler of sectionsChanged
    // already finds marks that fit the new rows.
    sections_ = std::move(sections);
    marks_ = std::move(marks);
    settings_ = std::move(settings);
    card_ = std::move(card);
    if (rowsDiffer) emit sectionsChanged();
    emit changed();
}

// ---------------------------------------------------------------------------------------------

SearchFieldController::SearchFieldController(QObject* parent) : QObject(parent) {
    // Single shot, so one pause in typing leads to one search; the text is read when the timer
    // fires, not when it starts.
    timer_.setSingleShot(true);
    timer_.setInterval(kDebounceMs);
    connect(&timer_, &QTimer::timeout, this, [this] { guarded("search", [this] { show(text_); }); });
}

void SearchFieldController::setRouter(QObject* router) {
    if (router == router_) return;
    router_ = router;
    emit routerChanged();
}

void SearchFieldController::setDebounceMs(int ms) {
    timer_.setInterval(ms);
    emit routerChanged();
}

void SearchFieldController::setLocation(const QString& path) {
    if (path == location_) return;
    // Worked out before location_ is overwritten, as onSearch() has to answer for the old
    // location. A change of query that stays on the search path does not count as leaving.
    const bool leftSearch = onSearch() && path != QLatin1String("/listen/search");
    location_ = path;
    if (leftSearch) {
        // The user left the search screen some other way: start afresh.
        timer_.stop();
        return_.reset();
        if (!text_.isEmpty()) {
            text_.clear();
            emit textChanged();
        }
        emit clearRequested();
    }
    emit locationChanged();
}

// The timer restarts even if the text is the same, so the search runs one full interval after the
// last edit.
void SearchFieldController::edited(const QString& text) {
    if (text != text_) {
        text_ = text;
        emit textChanged();
    }
    timer_.start();  // restarts a pending one
}

void SearchFieldController::submit() {
    // Stops the waiting search, which would open the same location a second time.
    timer_.stop();
    guarded("search", [this] { show(text_); });
}

// Clears and releases the field first, then leaves the search screen. Stopping the timer keeps a
// half-typed search from opening after the user has gone. return_ is kept here, as it names the
// place to go back to; setLocation() resets it once the path changes.
void SearchFieldController::escape() {
    timer_.stop();
    if (!text_.isEmpty()) {
        text_.clear();
        emit textChanged();
    }
    emit clearRequested();
    emit focusReleased();
    if (onSearch()) guarded("search", [this] { go(return_.value_or(QStringLiteral("/listen"))); });
}

// Typing "jazz" on "/listen/focus" stores that path in return_ and opens the search with q=jazz;
// emptying the field then leads back there. Text of spaces alone counts as empty, but other text
// is passed on untrimmed.
void SearchFieldController::show(const QString& text) {
    if (!text.trimmed().isEmpty()) {
        // The return place is noted just on entry; refining a search must not replace it with the
        // search screen itself.
        if (!onSearch()) {
            return_ = location_;
            emit locationChanged();
        }
        go(router::build_location(QStringLiteral("/listen/search"), {{QStringLiteral("q"), text}}));
    } else if (onSearch()) {
        go(return_.value_or(QStringLiteral("/listen")));
    }
}

void SearchFieldController::go(const QString& location) {
    // The cast gives null both for an unset router and for an object of another type, and either
    // ends in the warning below.
    if (auto* r = qobject_cast<router::Router*>(router_.data())) {
        r->go(location);
    } else {
        qCWarning(kvShell, "search: no router to open %s", qPrintable(location));
    }
}

// ---------------------------------------------------------------------------------------------

WindowLayer::WindowLayer(QObject* parent) : QObject(parent) {}

void WindowLayer::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    // Drops the link to the former window, whose state changes would otherwise keep triggering
    // follow().
    QObject::disconnect(stateConnection_);
    window_ = window;
    if (window_)
        stateConnection_ = connect(window_, &QWindow::windowStateChanged, this, [this] { follow(); });
    emit windowChanged();
    follow();
}

void WindowLayer::follow() {
    // Tests one bit, so a window minimised through minimize() still counts as maximised while it
    // is hidden. Without a window the answer is false.
    const bool now = window_ && (window_->windowStates() & Qt::WindowMaximized);
    if (now == maximized_) return;
    maximized_ = now;
    emit maximizedChanged();
}

// The window keeps its maximised or full-screen state under the minimised one, so that it comes
// back as it was (showMinimized() would drop it).
void WindowLayer::minimize() {
    if (window_) window_->setWindowStates(window_->windowStates() | Qt::WindowMinimized);
}

void WindowLayer::toggleMaximize() {
    if (!window_) return;
    if (window_->windowStates() & Qt::WindowMaximized)
        window_->showNormal();
    else
        window_->showMaximized();
}

bool WindowLayer::startMove() { return window_ && window_->startSystemMove(); }

// The edges arrive from QML as a bit mask of Qt::Edge: top (1) and left (2) give 3 for that
// corner. Zero names no edge and is refused.
bool WindowLayer::startResize(int edges) {
    return window_ && edges != 0 && window_->startSystemResize(Qt::Edges(edges));
}

void WindowLayer::requestClose() {
    // close() is a request: a handler of the window's closing signal can still refuse it.
    if (window_) window_->close();
}

// ---------------------------------------------------------------------------------------------

QString ShellResources::url(const QString& qrcUrl) const {
    if (!qrcUrl.startsWith(QLatin1String("qrc:/"))) return QString();
    // Cutting the first three characters turns "qrc:/a.png" into ":/a.png", the form QFile takes
    // for resources. A missing resource gives an empty string, so QML can test for it.
    return QFile::exists(qrcUrl.mid(3)) ? qrcUrl : QString();
}

KestovaLogo::KestovaLogo(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(18, 18);
}

// Draws in a 32 by 32 grid that is scaled to the shorter side and centred. An item of 48 by 18
// gives side 18, a shift of 15 to the right and a scale of 0.5625.
void KestovaLogo::paint(QPainter* p) {
    const double side = std::min(width(), height());
    if (side <= 0) return;
    p->setRenderHint(QPainter::Antialiasing);
    p->translate((width() - side) / 2, (height() - side) / 2);
    p->scale(side / 32.0, side / 32.0);
    QPainterPath square;
    // The half-unit inset keeps the one-unit outline, which is centred on the path, inside the
    // grid.
    square.addRoundedRect(QRectF(0.5, 0.5, 31, 31), 7.5, 7.5);
    p->fillPath(square, QColor(0xFF101820));
    p->setPen(QPen(QColor(0xFF3A4D5E), 1.0));
    p->drawPath(square);
    QPainterPath play;
    play.moveTo(13, 9.5);
    play.lineTo(13, 22.5);
    play.lineTo(23, 16);
    play.closeSubpath();
    p->fillPath(play, QColor(0xFFFF7A45));
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0xFF35C9BD));
    // The bars are 2.5 high, so the radius of 1.25 makes their ends fully round.
    for (const QRectF bar : {QRectF(QPointF(6, 10.5), QPointF(10, 13)), QRectF(QPointF(4, 14.75), QPointF(10, 17.25)),
                             QRectF(QPointF(6, 19), QPointF(10, 21.5))})
        p->drawRoundedRect(bar, 1.25, 1.25);
}

}  // namespace kestova::shell
