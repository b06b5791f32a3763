/*
 * Turns the keymap held by a state container into titled, filterable shortcut rows for QML, and
 * carries out the key changes asked for there. A change starts with startCapture(); the next
 * usable key press either goes through assign() to the keymap notifier or, when another action
 * holds that key, waits as a conflict until replace() or cancelConflict(). Rows and texts are
 * computed at each read, so the changed signal is what makes a view read them again. That signal
 * also follows keymap updates and language changes. Without a container the keymap reads as empty
 * and nothing is saved.
 */
#include "kestova/settings/shortcuts_model.hpp"

#include "guarded.hpp"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/search_data.hpp"

namespace kestova::settings {
namespace {

using A = shell::ShortcutAction;
using l10n::Text;

QString qs(std::string_view v) { return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())); }

void guarded(const char* what, const std::function<void()>& f) { run_guarded("shortcuts", what, f); }

// keymap() returns a reference, so the fallback needs an object that outlives the call; a local
// one would dangle.
const shell::Keymap& empty_keymap() {
    static const shell::Keymap empty;
    return empty;
}

}  // namespace

// The order here is the order on screen, for groups and for rows. groups() lists nothing else, so
// an action missing from this table gets no row.
const std::vector<ShortcutGroup>& shortcut_groups() {
    static const std::vector<ShortcutGroup> groups = {
        {Text::shortcutGroupPlayback, {A::playPause, A::previous, A::next, A::seekBack, A::seekForward, A::volumeUp, A::volumeDown, A::mute}},
        {Text::shortcutGroupNavigation, {A::search, A::back, A::forward, A::toggleSidebar, A::nowPlaying}},
        {Text::shortcutGroupVideo, {A::fullscreen, A::subtitles, A::audioTrack, A::frameStep}},
        {Text::shortcutGroupFocus, {A::bookmark, A::lyrics, A::miniPlayer, A::speedDown, A::speedUp}},
    };
    return groups;
}

// Query and texts are folded the same way before the substring test, and a hit in either the label
// or the key text is enough. An empty query matches every action.
bool shortcut_matches(const l10n::L10n& texts, const shell::Keymap& keymap, shell::ShortcutAction action,
                      const QString& query) {
    if (query.isEmpty()) return true;
    const QString q = library::fold(query);
    return library::fold(shell::action_label(texts, action)).contains(q) ||
           library::fold(shell::key_label(texts, keymap.keyOf(action))).contains(q);
}

QString conflict_message(const l10n::L10n& texts, const shell::KeySpec& key, shell::ShortcutAction other) {
    QString text = qs(texts.text(Text::shortcutConflict));
    text.replace(QStringLiteral("{key}"), shell::key_label(texts, key));
    text.replace(QStringLiteral("{action}"), shell::action_label(texts, other));
    return text;
}

// Labels and key texts come from the current language at each read, so a language change has to
// announce new rows too.
ShortcutsModel::ShortcutsModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &ShortcutsModel::changed);
}

// The container is set first because componentComplete() looks it up through container().
void ShortcutsModel::attach(state::Container* container) {
    attached_ = container;
    componentComplete();
}

// A container given to attach() wins over the one on the QML engine. The result is null when the
// object has neither, and callers must check for that.
state::Container* ShortcutsModel::container() const {
    if (attached_) return attached_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void ShortcutsModel::componentComplete() {
    guarded("watching the keymap", [this] {
        state::Container* c = container();
        if (!c) return;
        // The callback holds a QPointer rather than this, so a notification that arrives after the
        // model is destroyed does nothing.
        QPointer<ShortcutsModel> self(this);
        keymapWatch_ = c->watch(shell::keymapProvider, [self](const shell::KeymapState&) {
            if (self) emit self->changed();
        });
    });
}

const shell::Keymap& ShortcutsModel::keymap() const {
    state::Container* c = container();
    return c ? c->notifier(shell::keymapProvider).current() : empty_keymap();
}

void ShortcutsModel::setQuery(const QString& q) {
    if (q == query_) return;
    query_ = q;
    emit changed();
}

// Rows are rebuilt in full on each call, using one language table and one keymap for the whole
// list.
QVariantList ShortcutsModel::groups() const {
    QVariantList out;
    guarded("listing", [&] {
        const l10n::L10n& t = l10n::L10nQml::instance()->current();
        const shell::Keymap& k = keymap();
        for (const ShortcutGroup& g : shortcut_groups()) {
            QVariantList rows;
            for (A a : g.actions) {
                if (!shortcut_matches(t, k, a, query_)) continue;
                const auto binding = k.keyOf(a);
                // Both sides of a conflict are marked: if mute is given the key that search holds,
                // the mute row and the search row are flagged.
                const bool flagged = conflict_ && (conflict_->action == a || conflict_->other == a);
                rows.push_back(QVariantMap{{QStringLiteral("action"), shell::action_name(a)},
                                           {QStringLiteral("label"), shell::action_label(t, a)},
                                           {QStringLiteral("keyText"), shell::key_label(t, binding)},
                                           {QStringLiteral("unbound"), !binding.has_value()},
                                           {QStringLiteral("hasKey"), binding.has_value()},
                                           {QStringLiteral("capturing"), capturing_ == a},
                                           {QStringLiteral("flagged"), flagged}});
            }
            // A group whose rows were all filtered out is dropped, so no title stands alone.
            if (rows.isEmpty()) continue;
            out.push_back(QVariantMap{{QStringLiteral("title"), qs(t.text(g.title))}, {QStringLiteral("rows"), rows}});
        }
    });
    return out;
}

QString ShortcutsModel::capturing() const { return capturing_ ? shell::action_name(*capturing_) : QString(); }

QString ShortcutsModel::conflict() const {
    if (!conflict_) return {};
    return conflict_message(l10n::L10nQml::instance()->current(), conflict_->binding, conflict_->other);
}

bool ShortcutsModel::canRestore() const {
    state::Container* c = container();
    if (!c) return false;
    const shell::KeymapState& s = c->read(shell::keymapProvider);
    return s.status == shell::KeymapState::Status::loaded && !s.keymap.bindings().empty();
}

// An unknown action name changes nothing. A known one takes over from any capture in progress and
// drops an unanswered conflict.
void ShortcutsModel::startCapture(const QString& action) {
    const auto a = shell::action_named(action);
    if (!a) return;
    conflict_.reset();
    capturing_ = a;
    emit changed();
}

void ShortcutsModel::cancelCapture() {
    if (!capturing_) return;
    capturing_.reset();
    emit changed();
}

// The result tells the caller whether the press was taken: true for any press during a capture,
// including Escape, a bare modifier or an auto-repeat, and false when no capture is running.
bool ShortcutsModel::capture(int key, int modifiers, bool autoRepeat) {
    if (!capturing_) return false;
    guarded("capturing a key", [&] {
        if (autoRepeat) return;
        if (key == Qt::Key_Escape) {
            cancelCapture();
            return;
        }
        const auto binding = shell::KeySpec::fromEvent(key, modifiers);
        if (!binding) return;  // a bare modifier: keep waiting
        // Copied out because capturing_ is reset before the action is used again.
        const A action = *capturing_;
        const auto other = keymap().conflictFor(action, *binding);
        capturing_.reset();
        if (other) {
            conflict_ = Conflict{action, *binding, *other};
            emit changed();
        } else {
            emit changed();
            assign(action, binding);
        }
    });
    return true;
}

void ShortcutsModel::replace() {
    if (!conflict_) return;
    // The copy must come before reset(), which destroys the stored conflict that assign() still
    // needs.
    const Conflict c = *conflict_;
    conflict_.reset();
    emit changed();
    assign(c.action, c.binding);
}

void ShortcutsModel::cancelConflict() {
    if (!conflict_) return;
    conflict_.reset();
    emit changed();
}

void ShortcutsModel::removeKey(const QString& action) {
    const auto a = shell::action_named(action);
    if (!a) return;
    capturing_.reset();
    emit changed();
    assign(*a, std::nullopt);
}

void ShortcutsModel::restoreDefaults() {
    state::Container* c = container();
    if (!c) return;
    conflict_.reset();
    emit changed();
    // The task is passed as a parameter, so it lives in the coroutine frame. A capture would
    // belong to the temporary lambda, which is gone once this statement ends, while the coroutine
    // may still be suspended. Failures are caught here because nobody awaits the result.
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            qWarning("shortcuts: restoring the defaults failed: %s", qPrintable(state::error_text(std::current_exception())));
        }
    }(c->notifier(shell::keymapProvider).reset());
}

// An empty binding leaves the action without a key, which is how removeKey() uses it. The call
// returns without waiting for the save; a failure is logged, and new rows are announced by the
// keymap watch.
void ShortcutsModel::assign(shell::ShortcutAction action, std::optional<shell::KeySpec> binding) {
    state::Container* c = container();
    if (!c) return;
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            qWarning("shortcuts: saving a key failed: %s", qPrintable(state::error_text(std::current_exception())));
        }
    }(c->notifier(shell::keymapProvider).assign(action, binding));
}

}  // namespace kestova::settings
