/*
 * Drives the video page: it gathers queue, engine, snapshot, full-screen and adjustment state from
 * the container and turns them into properties, menu rows and signals. watch() must come first,
 * since most methods return early without a container. Provider changes arrive in the read
 * methods, which refresh the copies held here and rebuild the menu. Keys, gestures and menu rows
 * go the other way, through the two act() overloads or straight to the engine, and their results
 * come back through the same watches. wake() and onHide() share one timer that decides whether the
 * controls are shown.
 */
#include "kestova/cinema/watch_model.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaObject>
#include <QtCore/QUrl>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/cinema/series_audio.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/engine/video_view.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"
#include "kestova/shell/keymap.hpp"
#include "kestova/shell/shell_services.hpp"
#include "kestova/state/later.hpp"
#include "kestova/views/open_media.hpp"
#include "kestova/views/track_bar.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvCinema)

namespace kestova::cinema {

using l10n::Text;
using library::qtext;
using playback::PlaybackStatus;

namespace {
// Fetched at each call, so whatever is built after a change of language uses the new texts.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return qtext(texts().text(key)); }
QString clock(microseconds us) { return views::format_clock(us); }

// The action string is the row's whole meaning to the model: act(const QString&) takes it apart
// again when the row is chosen.
QVariantMap choice(const QString& label, const QString& action, bool selected, const QString& detail = {},
                   int icon = 0) {
    return {{QStringLiteral("kind"), QStringLiteral("row")}, {QStringLiteral("label"), label},
            {QStringLiteral("action"), action},          {QStringLiteral("selected"), selected},
            {QStringLiteral("detail"), detail},          {QStringLiteral("icon"), icon}};
}

// A value line; an empty `less`/`more` leaves that step out, a "-" one draws it inert.
QVariantMap line(const QString& label, const QString& value, const QString& less = {}, const QString& lessLabel = {},
                 const QString& more = {}, const QString& moreLabel = {}, const QString& action = {}) {
    return {{QStringLiteral("kind"), QStringLiteral("line")},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("less"), less},
            {QStringLiteral("lessLabel"), lessLabel.isEmpty() ? label : lessLabel},
            {QStringLiteral("more"), more},
            {QStringLiteral("moreLabel"), moreLabel.isEmpty() ? label : moreLabel},
            {QStringLiteral("action"), action}};
}

QVariantMap divider() { return {{QStringLiteral("kind"), QStringLiteral("divider")}}; }
QVariantMap caption(const QString& text) {
    return {{QStringLiteral("kind"), QStringLiteral("caption")}, {QStringLiteral("label"), text}};
}

constexpr int kFileIcon = 0xE230;  // the "file" glyph of the regular icon set

// Narrows the key map's action to the cases watch_key tells apart. An action of another scope
// counts as no binding, while a video action without a case here is still reported as other.
WatchKeyInput::Bound bound_of(std::optional<shell::ShortcutAction> action) {
    using A = shell::ShortcutAction;
    using B = WatchKeyInput::Bound;
    if (!action || shell::scope_of(*action) != shell::ShortcutScope::video) return B::none;
    switch (*action) {
    case A::fullscreen: return B::fullscreen;
    case A::subtitles: return B::subtitles;
    case A::audioTrack: return B::audioTrack;
    case A::frameStep: return B::frameStep;
    default: return B::other;
    }
}
}  // namespace

const state::Provider<SubtitlePicker> subtitlePickerProvider = state::Provider<SubtitlePicker>([](state::Ref) {
    return SubtitlePicker([]() -> QCoro::Task<std::optional<QString>> {
        // The type group's label stays "Subtitles" in every language.
        QStringList extensions{QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass"), QStringLiteral("ssa")};
        QString label = QStringLiteral("Subtitles");
        const QStringList picked = co_await views::pick_media_files(std::move(label), std::move(extensions));
        // An empty pick becomes nullopt, and the menu action then leaves the engine alone.
        if (picked.isEmpty()) co_return std::nullopt;
        std::optional<QString> first = picked.first();
        co_return first;
    });
}).named("subtitlePicker");

WatchModel::WatchModel(QObject* parent) : CinemaViewModel(parent) {
    flashTimer_.setSingleShot(true);
    flashTimer_.setInterval(700);
    flashTimer_.callOnTimeout(this, [this] {
        // The sum of skips lives as long as the bubble: a double tap while it is still shown adds
        // to the sum, a later one starts from zero.
        flashText_.reset();
        skipSum_ = 0;
        emit changed();
    });
    // Anything that emits changed thereby refreshes the menu and the subtitle inset. Both answer
    // with signals of their own; emitting changed from either would come straight back here.
    connect(this, &CinemaViewModel::changed, this, [this] {
        rebuildMenu();
        placeSubtitles();
    });
}

void WatchModel::setControlsHeight(double h) {
    // An unchanged height stops here, so a layout that answers the inset signal with the same
    // height does not go round in a circle.
    if (h == controlsHeight_) return;
    controlsHeight_ = h;
    placeSubtitles();
}

void WatchModel::placeSubtitles() {
    // Its own signal: the controls' height depends on what `changed` tells.
    if (auto* v = qobject_cast<engine::VideoView*>(video_.data())) v->setSubtitleInset(subtitleInset());
    emit subtitleInsetChanged();
}

WatchModel::~WatchModel() {
    hideTimer_.reset();
    flashTimer_.stop();
    // Leaving the route in any way ends full screen; the cinema screens then show the new resume
    // positions. On a later turn: the container may be in the middle of a change now.
    state::change_later(container_, [](state::Container& c) {
        c.notifier(shell::videoFullscreenProvider).set(false);
        c.invalidate(watchStateProvider);
    });
}

// The hide time counts from the next wake(); a timer already running keeps its old length.
void WatchModel::setIntervals(std::chrono::milliseconds hide, std::chrono::milliseconds flash) {
    hideAfter_ = hide;
    flashTimer_.setInterval(flash);
}

void WatchModel::watch(state::Container& c) {
    // Set before anything else, because the read methods called below return at once while it is
    // null.
    container_ = &c;
    desktop_ = c.read(router::desktopShellProvider);
    watches_.push_back(c.watch(playback::queueProvider, [this](const playback::QueueState&) { readQueue(); }));
    watches_.push_back(c.watch(playback::playbackProvider, [this](const auto&) { readSnapshot(); }));
    watches_.push_back(c.watch(playback::mediaEngineProvider, [this](const auto&) { readEngine(); }));
    watches_.push_back(c.watch(shell::videoFullscreenProvider, [this](const bool& on) {
        // Only a real switch goes on, so a repeated value does not bring hidden controls back or
        // send signals.
        if (on == fullscreen_) return;
        fullscreen_ = on;
        // The windowed layout never hides its controls, nor the pointer with them.
        if (!overlay()) {
            hideTimer_.reset();
            shown_ = true;
        }
        emit changed();
        // title() puts the album in front in full screen, so the switch changes the entry's texts
        // too.
        emit entryChanged();
    }));
    watches_.push_back(c.watch(videoAdjustProvider, [this](const VideoAdjust& a) {
        adjust_ = a;
        // Brings the new fill and aspect to the view; the controller itself makes no engine call
        // for these two.
        placeVideo();
        emit adjustChanged();
        rebuildMenu();
    }));
    // These two are read before readEngine(), which builds the video view from adjust_.
    fullscreen_ = c.read(shell::videoFullscreenProvider);
    adjust_ = c.read(videoAdjustProvider);
    readEngine();
    readQueue();
    // Opening the video page ends audio-only playback. The change waits for a later turn of the
    // event loop, so it does not happen while the page is still being set up. Qt drops the call if
    // the model is gone by then, and cp covers the container.
    if (c.read(playback::audioOnlyProvider)) {
        QPointer<state::Container> cp(&c);
        QMetaObject::invokeMethod(
            this,
            [cp] {
                if (cp) playback::run_logged(cp->notifier(playback::audioOnlyProvider).set(false), QStringLiteral("picture back"));
            },
            Qt::QueuedConnection);
    }
}

void WatchModel::readEngine() {
    if (!container_) return;
    engine_ = container_->read(playback::mediaEngineProvider);
    // The view belongs to one engine, so it is replaced before the page hears of the new engine
    // and before the new engine's snapshot is read.
    placeVideo();
    emit engineChanged();
    readSnapshot();
}

void WatchModel::readQueue() {
    if (!container_) return;
    const playback::QueueState& q = container_->read(playback::queueProvider);
    const playback::QueueEntry* current = q.current();
    // A copy, so that entry_ does not point into a queue that may change later.
    entry_ = current ? std::optional<playback::QueueEntry>(*current) : std::nullopt;
    hasNext_ = q.hasNext();
    nextTitle_.clear();
    // order holds indexes into entries, and position is a place in order. With order {2, 0, 1} and
    // position 0, the next title is that of entries[0]. Both numbers are checked, and the title
    // stays empty when there is no place after the current one.
    const int next = q.position + 1;
    if (q.position >= 0 && next < static_cast<int>(q.order.size())) {
        const int index = q.order[next];
        if (index >= 0 && index < static_cast<int>(q.entries.size())) nextTitle_ = q.entries[index]->title;
    }
    emit entryChanged();
    rebuildMenu();
}

// Every comparison with the previous snapshot has to happen before snapshot_ is overwritten; the
// signals and the menu come after it, since they read the new one.
void WatchModel::readSnapshot() {
    if (!container_) return;
    const playback::PlaybackSnapshot next = playback::currentSnapshot(*container_);
    // True just for the step into the ended state, so further snapshots in that state do not wake
    // the controls again.
    const bool endedNow = next.status == PlaybackStatus::ended && snapshot_.status != PlaybackStatus::ended;
    const bool chaptersMoved = next.chapters != snapshot_.chapters;
    // Only what a page shows rebuilds the menu: a position alone changes just the loop's caption.
    bool menuInputs = next.audioTracks != snapshot_.audioTracks || next.subtitleTracks != snapshot_.subtitleTracks ||
                            next.selectedAudio != snapshot_.selectedAudio ||
                            next.selectedSubtitle != snapshot_.selectedSubtitle || next.speed != snapshot_.speed ||
                            [&] {
                                // Comparing the common length is enough, since lists of different
                                // length already differ in the test above.
                                for (std::size_t i = 0; i < next.audioTracks.size() && i < snapshot_.audioTracks.size(); ++i)
                                    if (next.audioTracks[i].language != snapshot_.audioTracks[i].language) return true;
                                return false;
                            }();
    // The decoder is the new file's once it plays (the next episode): the Video page asks again.
    const bool nowPlaying = next.status == PlaybackStatus::playing &&
                            (snapshot_.status != PlaybackStatus::playing || next.source != snapshot_.source ||
                             next.videoSize != snapshot_.videoSize);
    // The decoder name belongs to the old source. It is dropped, and the menu rebuilt, so that the
    // Video page does not show it for the new one.
    if (next.source != snapshot_.source && decoder_) {
        decoder_.reset();
        menuInputs = true;
    }
    snapshot_ = next;
    // Asked just while the Video page is open; setMenu() asks when the page is opened later.
    if (nowPlaying && menu_ == WatchMenu::video) {
        menuInputs = true;
        askDecoder();
    }
    // The maps are built again only when the chapters differ, so ordinary position updates leave
    // the chapter list alone.
    if (chaptersMoved) {
        chapters_.clear();
        for (std::size_t i = 0; i < snapshot_.chapters.size(); ++i) {
            const auto& ch = snapshot_.chapters[i];
            chapters_.push_back(QVariantMap{{QStringLiteral("title"), chapter_title(texts(), ch, static_cast<int>(i))},
                                            {QStringLiteral("clock"), chapter_clock(ch.start)}});
        }
        emit chaptersChanged();
    }
    emit snapshotChanged();
    if (menuInputs) rebuildMenu();
    // The end of playback brings hidden controls back.
    if (endedNow && !shown_) wake();
}

// With album "Harbour" and title "Low Tide", full screen shows "Harbour · Low Tide" and the window
// shows "Low Tide". An entry without an album shows its title in both.
QString WatchModel::title() const {
    if (!entry_) return t(Text::watNoVideo);
    if (fullscreen_ && entry_->album && !entry_->album->isEmpty()) return *entry_->album + QStringLiteral(" \u00B7 ") + entry_->title;
    return entry_->title;
}

QObject* WatchModel::engine() const { return engine_.get(); }

// Desktop and a locked screen rule gestures out before the preference is asked. Without a
// container or loaded preferences they are on.
bool WatchModel::gestures() const {
    if (desktop_ || locked_) return false;
    if (!container_) return true;
    const auto prefs = container_->read(app::playbackPrefsProvider);
    return !prefs || prefs->value().videoGestures;
}

QString WatchModel::techLine() const { return cinema::techLine(texts(), snapshot_, entry_ ? &*entry_ : nullptr); }

// The position comes from the caller in milliseconds and the length from the snapshot in
// microseconds: 1500.0 becomes 1,500,000 before it is formatted.
QString WatchModel::timeText(double positionMs) const {
    const auto us = [](double ms) { return microseconds(static_cast<int64_t>(ms * 1000)); };
    return clock(us(positionMs)) + QStringLiteral(" / ") + clock(snapshot_.duration);
}

void WatchModel::showVideoIn(QQuickItem* holder) {
    holder_ = holder;
    placeVideo();
}

// Called whenever the holder, the engine or the adjustments change. The same engine keeps its
// view, which just takes the new ratio and fit; another engine means a new view.
void WatchModel::placeVideo() {
    if (!holder_) return;
    const engine::VideoFit fit = adjust_.fill ? engine::VideoFit::cover : engine::VideoFit::contain;
    if (video_ && videoEngine_ == engine_.get()) {
        if (auto* v = qobject_cast<engine::VideoView*>(video_.data())) {
            // No chosen aspect is passed on as 0.0.
            v->setAspectRatio(adjust_.aspectRatio().value_or(0.0));
            v->setFit(fit == engine::VideoFit::cover ? engine::VideoView::Cover : engine::VideoView::Contain);
        }
        return;
    }
    // The old view goes even if no engine follows, and deleting a null pointer does nothing.
    // videoEngine_ is used for comparison and does not own the engine.
    delete video_.data();
    videoEngine_ = engine_.get();
    if (!engine_) return;
    QQuickItem* v = engine_->buildVideoView(adjust_.aspectRatio(), fit);
    if (!v) return;
    v->setObjectName(QStringLiteral("watchVideo"));
    // The two parents do different jobs: the QObject parent owns the view and deletes it with the
    // holder, the item parent puts it into the scene.
    v->setParent(holder_);
    v->setParentItem(holder_);
    v->setSize(holder_->size());
    QQuickItem* holder = holder_;
    // v is the context object, so both connections end when the view is deleted. The holder is the
    // sender and therefore exists whenever the lambdas run.
    connect(holder, &QQuickItem::widthChanged, v, [v, holder] { v->setWidth(holder->width()); });
    connect(holder, &QQuickItem::heightChanged, v, [v, holder] { v->setHeight(holder->height()); });
    video_ = v;
    // A fresh view has not been given the inset yet, and the controls' height may not change again
    // soon.
    placeSubtitles();
}

// ------------------------------------------------------------------------ wake, menus, flash

void WatchModel::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    emit changed();
}

void WatchModel::setMenu(std::optional<WatchMenu> menu) {
    if (menu == menu_) return;
    menu_ = menu;
    // Each change of page forgets the decoder, so the Video page starts without a name and fills
    // it in when the answer arrives.
    decoder_.reset();
    if (menu_ == WatchMenu::video) askDecoder();
    emit changed();
}

// Shows the controls and starts the countdown anew; dropping the old timer first keeps an earlier
// deadline from cutting the new one short. An open menu gets no timer, so the controls stay for as
// long as it is open.
void WatchModel::wake() {
    hideTimer_.reset();
    setShown(true);
    if (!overlay() || menu_ || !container_) return;  // the windowed layout never hides its controls
    try {
        hideTimer_ = container_->read(playback::clockProvider)->start(hideAfter_, false, [this] { onHide(); });
    } catch (const std::exception& e) {
        qCWarning(kvCinema) << "the controls' timer did not start:" << e.what();
    }
}

void WatchModel::pointerMoved(double x, double y) {
    const QPointF at(x, y);
    // A report of the same point is not a movement. Counting it would restart the hide timer under
    // a resting pointer.
    if (pointer_ && *pointer_ == at) return;
    pointer_ = at;
    if (overlay()) wake();
}

void WatchModel::onHide() {
    // Asks the engine for the status at this moment. When playback is paused the controls stay,
    // and the timer starts again with the next wake().
    if (menu_ || !engine_ || engine_->current().status != PlaybackStatus::playing) return;
    setShown(false);
}

void WatchModel::toggleMenu(const QString& name) {
    const std::optional<WatchMenu> m = watch_menu_named(name);
    if (!m) return;
    // Naming the open page closes it. The wake() that follows sees the new menu state: it starts
    // the countdown after closing and none after opening.
    setMenu(menu_ == m ? std::nullopt : m);
    wake();
}

void WatchModel::closeMenu() { setMenu(std::nullopt); }

void WatchModel::setLocked(bool locked) {
    locked_ = locked;
    // Cleared directly and not through setMenu(), so lock and menu reach the page in one signal.
    // It must be empty before wake(), which starts no timer while a menu is open.
    menu_.reset();
    emit changed();
    wake();
}

void WatchModel::flash(const QString& text, double x) {
    // A second flash restarts the full time, so the new text is not cut off by the timer of the
    // one before it.
    flashTimer_.stop();
    flashText_ = text;
    flashX_ = x;
    emit changed();
    flashTimer_.start();
}

// Runs f on the container and logs what it throws at once. Errors that come later, inside a task,
// are left to run_logged, which is why the callers wrap their tasks in it.
template <class F>
void WatchModel::act(const char* what, F f) {
    if (!container_) return;
    try {
        f(*container_);
    } catch (const std::exception& e) {
        qCWarning(kvCinema) << what << "failed:" << e.what();
    }
}

// --------------------------------------------------------------------------- the transport

void WatchModel::skip(int seconds) {
    if (!engine_) return;
    // The position is taken from the engine and not from snapshot_, so the skip counts from where
    // playback is now.
    const playback::PlaybackSnapshot now = engine_->current();
    const microseconds target = skip_target(now.position, now.duration, std::chrono::seconds(seconds));
    playback::run_logged(engine_->seek(target), QStringLiteral("skip"));
}

void WatchModel::togglePlay() {
    act("play", [](state::Container& c) { playback::run_logged(c.notifier(playback::queueProvider).togglePlay(), "play"); });
}

void WatchModel::next() {
    act("next", [](state::Container& c) { playback::run_logged(c.notifier(playback::queueProvider).next(), "next"); });
}

void WatchModel::toggleFullscreen() {
    act("full screen", [](state::Container& c) {
        auto& f = c.notifier(shell::videoFullscreenProvider);
        f.set(!f.state());
    });
}

void WatchModel::leave() {
    act("leave", [](state::Container& c) {
        // Full screen ends before the route changes, so the next page does not open in it.
        c.notifier(shell::videoFullscreenProvider).set(false);
        const std::shared_ptr<router::Router> r = c.read(router::routerProvider);
        if (!r) return;
        // With nothing to go back to, as when the page was opened directly, the cinema list takes
        // its place.
        if (r->canPop())
            r->pop();
        else
            r->go(QStringLiteral("/listen/cinema"));
    });
}

void WatchModel::listenOnly() {
    act("listen only", [](state::Container& c) { playback::run_logged(playback::listenOnly(c), "listen only"); });
}

// Half-way results are rounded to whole milliseconds. For a 90-minute video, 0.25 gives 0.25 ×
// 5,400,000 = 1,350,000 ms, which is 22:30. Without a known length there is nothing to take a
// fraction of, and a fraction outside 0 to 1 lands on the start or the end.
void WatchModel::seekFraction(double fraction) {
    if (!engine_ || snapshot_.duration <= microseconds(0)) return;
    const double f = std::clamp(fraction, 0.0, 1.0);
    const int64_t ms = std::llround(f * static_cast<double>(snapshot_.duration.count() / 1000));
    playback::run_logged(engine_->seek(std::chrono::milliseconds(ms)), QStringLiteral("seek"));
}

void WatchModel::seekChapter(int index) {
    // The index counts in snapshot_.chapters, which has the same order as the list given to the
    // page.
    if (!engine_ || index < 0 || index >= static_cast<int>(snapshot_.chapters.size())) return;
    playback::run_logged(engine_->seek(snapshot_.chapters[index].start), QStringLiteral("chapter"));
}

// -------------------------------------------------------------------------------- keys

bool WatchModel::key(int qtKey, int modifiers, bool repeat) {
    // Any key shows the controls, even one that is then passed on as not handled.
    wake();
    if (qtKey == Qt::Key_Escape) {
        // Escape goes back one level per press: menu, then full screen, then the page. Repeats are
        // taken without effect, so holding the key does not run through all three.
        if (repeat) return true;
        if (menu_) {
            setMenu(std::nullopt);
        } else if (fullscreen_) {
            act("full screen", [](state::Container& c) { c.notifier(shell::videoFullscreenProvider).set(false); });
        } else {
            leave();
        }
        return true;
    }
    if (!container_) return false;
    // Stays empty when the key map cannot be read, and the key is then treated as one without a
    // binding.
    std::optional<shell::ShortcutAction> action;
    try {
        action = container_->notifier(shell::keymapProvider).current().actionFor(qtKey, modifiers, {shell::ShortcutScope::video});
    } catch (const std::exception& e) {
        qCWarning(kvCinema) << "key map not read:" << e.what();
    }
    switch (watch_key({bound_of(action), repeat})) {
    // False lets the key travel on to others; the remaining cases, swallowed included, report it
    // as handled.
    case WatchKey::none: return false;
    case WatchKey::fullscreen: toggleFullscreen(); break;
    case WatchKey::subtitles: toggleMenu(QStringLiteral("subtitles")); break;
    case WatchKey::audio: toggleMenu(QStringLiteral("audio")); break;
    case WatchKey::frameStep:
        if (engine_) playback::run_logged(engine_->frameStep(), QStringLiteral("frame step"));
        break;
    case WatchKey::swallowed: break;
    }
    return true;
}

// ----------------------------------------------------------------------------- gestures

void WatchModel::tapVideo() {
    emit focusRequested();
    if (menu_) {
        setMenu(std::nullopt);  // no wake: the hide timer waits for the next one
        return;
    }
    // On desktop a click plays or pauses. On touch a tap switches the controls, and hiding them
    // also drops the timer, which has nothing left to hide.
    if (desktop_) {
        togglePlay();
    } else if (shown_) {
        hideTimer_.reset();
        setShown(false);
    } else {
        wake();
    }
}

void WatchModel::doubleTapDown(double x) {
    // Keeps the place of the tap, because doubleTapVideo() is told just the width.
    if (gestures()) tapX_ = x;
}

void WatchModel::doubleTapVideo(double width) {
    if (desktop_) {
        toggleFullscreen();
        return;
    }
    if (!gestures()) return;
    // Without a recorded place the middle of the picture is assumed.
    const double x = tapX_.value_or(width / 2);
    // The sign gives the direction, and zero means play or pause. Negative steps put the bubble on
    // the left at -0.6, positive ones on the right at 0.6.
    const int step = double_tap_step(x, width);
    if (step == 0) {
        togglePlay();
        return;
    }
    skip(step);
    // The sum is updated before flash(), which restarts the timer that would clear it.
    skipSum_ = next_skip_sum(skipSum_, step);
    flash(skip_bubble(skipSum_), step < 0 ? -0.6 : 0.6);
}

// Arms the next pinch; pinchUpdate() acts at most once until this is called again.
void WatchModel::pinchStart() { zoomed_ = false; }

void WatchModel::pinchUpdate(double scale, int points) {
    if (!gestures() || points < 2 || zoomed_) return;
    // Zero means the scale has not moved far enough yet, so later updates of the same pinch may
    // still decide. A positive decision fills the screen, a negative one shows the whole picture.
    const int decision = pinch_decision(scale);
    if (decision == 0) return;
    zoomed_ = true;
    act("fill", [decision](state::Container& c) { c.notifier(videoAdjustProvider).setFill(decision > 0); });
    flash(decision > 0 ? t(Text::watFill) : t(Text::watWhole), 0);
}

// ------------------------------------------------------------------------------ the menu

QString WatchModel::menuTitle() const {
    if (!menu_) return {};
    switch (*menu_) {
    case WatchMenu::subtitles: return t(Text::watSubtitles).toUpper();
    case WatchMenu::audio: return t(Text::watAudioTrack).toUpper();
    case WatchMenu::speed: return t(Text::watSpeed).toUpper();
    case WatchMenu::video: return t(Text::watVideo).toUpper();
    }
    return {};
}

void WatchModel::askDecoder() {
    if (!engine_) return;
    // The answer may arrive after the model is gone, so it is held by a QPointer and checked after
    // the wait.
    QPointer<WatchModel> self(this);
    // The lambda captures nothing on purpose: arguments are copied into the coroutine and live as
    // long as it does, while captures would go with the temporary lambda at the first suspension.
    // The shared pointer also keeps the engine alive until it has answered.
    [](QPointer<WatchModel> self, std::shared_ptr<playback::MediaEngine> engine) -> QCoro::Task<void> {
        try {
            std::optional<QString> name = co_await engine->hardwareDecoder();
            // An unchanged name needs no new menu.
            if (!self || self->decoder_ == name) co_return;
            self->decoder_ = name;
            self->rebuildMenu();
        } catch (const std::exception& e) {
            qCWarning(kvCinema) << "decoder not known:" << e.what();
        }
    }(self, engine_);
}

// Builds the open page's rows from scratch and tells the page when they differ from the last ones,
// so callers may call it freely. With no menu open the list is empty.
void WatchModel::rebuildMenu() {
    QVariantList rows;
    const l10n::L10n& tx = texts();
    const bool engine = engine_ != nullptr;
    const playback::PlaybackSnapshot& s = snapshot_;
    // The action is the prefix followed by the track id: "audio:" and id "2" give "audio:2", from
    // which act() cuts the prefix off again. If no track is selected, no row is marked.
    auto trackRows = [&](const std::vector<engine::TrackInfo>& tracks, const std::optional<QString>& selected,
                         const QString& prefix) {
        for (const engine::TrackInfo& tr : tracks)
            rows.push_back(choice(track_row_label(tr), prefix + tr.id, selected == tr.id,
                                  tr.codec ? tr.codec->toUpper() : QString()));
    };
    if (menu_) switch (*menu_) {
        case WatchMenu::subtitles:
            // The bare prefix carries an empty id, which act() reads as no subtitle track.
            rows.push_back(choice(t(Text::watSubOff), QStringLiteral("sub:"), !s.selectedSubtitle));
            trackRows(s.subtitleTracks, s.selectedSubtitle, QStringLiteral("sub:"));
            if (engine) {
                rows.push_back(divider());
                rows.push_back(line(t(Text::watDelay), signed_ms(adjust_.subDelayMs, tx.language()),
                                    QStringLiteral("subEarlier"), t(Text::watEarlier), QStringLiteral("subLater"),
                                    t(Text::watLater)));
                // Rounded, since a product such as 1.15 × 100 falls just below 115 in a double and
                // would be cut to 114.
                rows.push_back(line(t(Text::watSize), QString::number(std::lround(adjust_.subScale * 100)) + QStringLiteral(" %"),
                                    QStringLiteral("subSmaller"), t(Text::watSmaller), QStringLiteral("subLarger"),
                                    t(Text::watLarger)));
                rows.push_back(divider());
                QVariantMap load = choice(t(Text::watLoadSubs), QStringLiteral("loadSub"), false, {}, kFileIcon);
                rows.push_back(load);
            }
            break;
        case WatchMenu::audio:
            // The caption stands above the list, so a single track is still shown under it.
            if (s.audioTracks.size() < 2) rows.push_back(caption(t(Text::watNoOtherTrack)));
            trackRows(s.audioTracks, s.selectedAudio, QStringLiteral("audio:"));
            break;
        case WatchMenu::speed: {
            // Empty when the current speed is not in the table; no row is marked then.
            const std::optional<int> at = speed_index(s.speed);
            for (std::size_t i = 0; i < kWatchSpeeds.size(); ++i)
                rows.push_back(choice(speedLabel(kWatchSpeeds[i]), QStringLiteral("speed:%1").arg(i), at == static_cast<int>(i)));
            break;
        }
        case WatchMenu::video: {
            const std::optional<int> at = speed_index(s.speed);
            // Index 0 has no slower step and an index above 4 no faster one. A speed outside the
            // table has neither, and both are then drawn inert. The 4 has to stay in step with the
            // length of kWatchSpeeds.
            const bool slower = at && *at >= 1, faster = at && *at <= 4;
            rows.push_back(line(t(Text::watSpeed), speedLabel(s.speed), slower ? QStringLiteral("slower") : QStringLiteral("-"),
                                t(Text::watSlower), faster ? QStringLiteral("faster") : QStringLiteral("-"), t(Text::watFaster)));
            if (engine) {
                // No steps here: the whole row is the action, and each use moves on to the next
                // aspect.
                rows.push_back(line(t(Text::watAspect), adjust_.aspect.value_or(t(Text::watAuto)), {}, {}, {}, {},
                                    QStringLiteral("aspect")));
                rows.push_back(line(t(Text::watCrop), adjust_.fill ? t(Text::watFill) : t(Text::watNone), {}, {}, {}, {},
                                    QStringLiteral("crop")));
                rows.push_back(line(t(Text::watAudioSync), audio_sync_text(adjust_.audioDelayMs), QStringLiteral("audioEarlier"),
                                    t(Text::watEarlier), QStringLiteral("audioLater"), t(Text::watLater)));
                // For reading only, as the row has no action. The value is filled in once
                // askDecoder() has its answer.
                rows.push_back(line(t(Text::watHwdec), decoder_value(tx, decoder_)));
                rows.push_back(line(t(Text::watAbLoop), loop_value(tx, adjust_.abA, adjust_.abB), {}, {}, {}, {},
                                    QStringLiteral("loop")));
                rows.push_back(caption(loop_caption(tx, adjust_.abA, adjust_.abB)));
            }
            break;
        }
        }
    if (rows == menuRows_) return;
    menuRows_ = rows;
    emit menuChanged();
}

// Carries out the action of a menu row. An unknown string matches no branch and does nothing.
// Errors thrown while starting are caught here, those inside a task are logged by run_logged.
void WatchModel::act(const QString& action) {
    if (!container_) return;
    state::Container& c = *container_;
    try {
        auto& adjust = c.notifier(videoAdjustProvider);
        const std::shared_ptr<playback::MediaEngine> e = engine_;
        const auto logged = [](QCoro::Task<void> task, const char* what) { playback::run_logged(std::move(task), QString::fromLatin1(what)); };
        // The colon separates the track rows from names such as "subEarlier", which would
        // otherwise match the prefix too.
        if (action.startsWith(QLatin1String("sub:"))) {
            const QString id = action.mid(4);
            if (e) logged(e->selectSubtitleTrack(id.isEmpty() ? std::nullopt : std::optional<QString>(id)), "subtitle track");
        } else if (action.startsWith(QLatin1String("audio:"))) {
            const QString id = action.mid(6);
            if (e) logged(e->selectAudioTrack(id), "audio track");
            // The action holds just the id, so the track is looked up again to get its language,
            // which is what the series remembers. Without a current entry there is no series to
            // store it for.
            for (const engine::TrackInfo& tr : snapshot_.audioTracks) {
                if (tr.id != id || !entry_) continue;
                logged(rememberSeriesAudio(c.read(playback::playbackStoreProvider), *entry_, tr), "series audio");
            }
        } else if (action.startsWith(QLatin1String("speed:"))) {
            const int i = action.mid(6).toInt();
            if (e && i >= 0 && i < static_cast<int>(kWatchSpeeds.size())) logged(e->setSpeed(kWatchSpeeds[i]), "speed");
        } else if (action == QLatin1String("slower") || action == QLatin1String("faster")) {
            const std::optional<int> at = speed_index(snapshot_.speed);
            // A speed outside the table gives -1, and so does "slower" at index 0; the range check
            // below turns both away.
            const int to = at ? *at + (action == QLatin1String("slower") ? -1 : 1) : -1;
            if (e && to >= 0 && to < static_cast<int>(kWatchSpeeds.size())) logged(e->setSpeed(kWatchSpeeds[to]), "speed");
        } else if (action == QLatin1String("aspect")) {
            // Changing the state is all that is needed: the watch on videoAdjustProvider places
            // the video and rebuilds the menu.
            adjust.setAspect(next_aspect(adjust.state().aspect));
        } else if (action == QLatin1String("crop")) {
            adjust.setFill(!adjust.state().fill);
        } else if (action == QLatin1String("audioEarlier") || action == QLatin1String("audioLater")) {
            logged(adjust.nudgeAudio(action == QLatin1String("audioLater") ? 1 : -1), "audio sync");
        } else if (action == QLatin1String("subEarlier") || action == QLatin1String("subLater")) {
            logged(adjust.nudgeSubtitles(action == QLatin1String("subLater") ? 1 : -1), "subtitle delay");
        } else if (action == QLatin1String("subSmaller") || action == QLatin1String("subLarger")) {
            logged(adjust.stepSubtitleSize(action == QLatin1String("subLarger") ? 1 : -1), "subtitle size");
        } else if (action == QLatin1String("loop")) {
            // Uses the position of the last snapshot, the same one the page was built from.
            logged(adjust.abStep(snapshot_.position), "loop");
        } else if (action == QLatin1String("loadSub")) {
            const SubtitlePicker pick = c.read(subtitlePickerProvider);
            // The picker may stay open for a long time. A weak pointer lets the engine go
            // meanwhile, and the file is then dropped.
            std::weak_ptr<playback::MediaEngine> weak = e;
            // Takes arguments instead of captures for the same reason as in askDecoder(): the
            // coroutine outlives the lambda.
            logged([](SubtitlePicker pick, std::weak_ptr<playback::MediaEngine> weak) -> QCoro::Task<void> {
                const std::optional<QString> file = co_await pick();
                if (!file) co_return;
                auto engine = weak.lock();
                if (!engine) co_return;
                // The picker returns a path, and fromLocalFile turns it into a proper file URL,
                // with characters such as # or % kept as part of the name.
                const QUrl address = QUrl::fromLocalFile(*file);
                co_await engine->loadExternalSubtitle(address);
            }(pick, weak), "subtitle file");
        }
    } catch (const std::exception& e) {
        qCWarning(kvCinema) << "menu action failed:" << e.what();
    }
}

}  // namespace kestova::cinema
