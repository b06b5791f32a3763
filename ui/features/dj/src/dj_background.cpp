/*
 * Brings the dj controller to life in the background while the mini player is not compact, unless
 * the settings refuse it. installDjBackgroundAnalysis() follows the mini player's state and keeps
 * at most one DjBackgroundAnalysis, which waits out a delay, reads the settings and then reads
 * djProvider. Going compact deletes that object, and with it a wait in progress.
 */
#include "kestova/dj/dj_background.hpp"

#include "kestova/dj/dj_controller.hpp"
#include "kestova/playback/mini_player.hpp"
#include "kestova/playback/playback_core.hpp"

namespace kestova::dj {

namespace {

// Only a literal false under "backgroundAnalysis" refuses: missing text, unparsable text, an
// absent member or a value of another type lets the start go on.
bool refusedIn(const std::optional<QString>& text) {
    if (!text) return false;
    const std::optional<json::Value> v = parseJson(text->toStdString());
    const json::Value* flag = v ? v->find("backgroundAnalysis") : nullptr;
    const bool* b = flag ? flag->get_if<bool>() : nullptr;
    return b && !*b;
}

}  // namespace

DjBackgroundAnalysis::DjBackgroundAnalysis(state::Container& container, std::chrono::milliseconds delay,
                                           QObject* parent)
    : QObject(parent), container_(&container) {
    if (!container.read(djBackgroundAnalysisProvider)) return;
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    connect(&timer_, &QTimer::timeout, this, [this] { playback::run_logged(start(), QStringLiteral("dj: background start")); });
    timer_.start();
}

DjBackgroundAnalysis::~DjBackgroundAnalysis() { *alive_ = false; }

QCoro::Task<void> DjBackgroundAnalysis::start() {
    // Both locals live in the coroutine frame, so they can still be checked if this object is
    // deleted during a read.
    std::shared_ptr<bool> alive = alive_;
    QPointer<state::Container> c = container_;
    if (!c) co_return;
    std::shared_ptr<playback::SettingsStore> store = c->read(playback::settingsStoreProvider);
    const std::optional<QString> prefs = co_await store->readText(kPrefsKey);
    std::optional<QString> decisive = prefs;
    const std::optional<json::Value> parsed = prefs ? parseJson(prefs->toStdString()) : std::nullopt;
    // Preferences that are not a JSON object decide nothing, so the first-session text is asked
    // instead.
    if (!parsed || !parsed->is_object()) decisive = co_await store->readText(kFirstSessionKey);
    if (!*alive || !c) co_return;  // no longer shown
    if (refusedIn(decisive)) co_return;
    c->read(djProvider);
}

void installDjBackgroundAnalysis(state::Container& container, QObject* owner, std::chrono::milliseconds delay) {
    auto current = std::make_shared<QPointer<DjBackgroundAnalysis>>();
    QPointer<state::Container> c(&container);
    const auto follow = [c, owner = QPointer<QObject>(owner), current, delay](const playback::MiniState& mini) {
        if (mini.compact) {
            // Deleting empties the QPointer, so the next non-compact state creates a fresh object
            // with a full delay.
            delete current->data();
        } else if (!*current && c && owner) {
            *current = new DjBackgroundAnalysis(*c, delay, owner);
        }
    };
    auto watch = std::make_shared<state::Subscription>(container.watch(playback::miniPlayerProvider, follow, true));
    // The watch ends with its owner.
    QObject::connect(owner, &QObject::destroyed, owner, [watch] { watch->cancel(); });
}

}  // namespace kestova::dj
