/*
 * Turns missing-file groups and hidden keys into translated cards for QML and carries out the
 * repairs behind their buttons. Card repairs go through runCard, which marks the card busy, waits,
 * clears the mark and shows a failure as a toast. The model, the container or the host item may be
 * gone when a coroutine resumes, so the coroutines hold an alive flag or QPointers and test them
 * before further use. A separate listener offers the locate repair from a toast when playback
 * meets a missing file.
 */
#include "kestova/library/health_models.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/views/toasts.hpp"

Q_LOGGING_CATEGORY(kvHealthScreens, "kestova.library.health.screens")

namespace kestova::library {

using l10n::Text;

namespace {
// Asked for anew at each use, also after an await, so that a language change in between is
// respected.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }

// A core error gives its message, another standard exception its what(), and anything else the
// word "error". The text can still be empty if the exception carries none; guarded deals with
// that.
QString error_text_of(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const ui::CoreError& c) {
        return QString::fromStdString(c.message());
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
    }
    return QStringLiteral("error");
}

QString q(const std::string& s) { return QString::fromStdString(s); }
QString cause_name(api::MissingCause cause) {
    const std::string_view name = api::enum_name(cause);
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts of the missing-files cards

QVariantMap missing_card(const l10n::L10n& tx, const api::MissingGroupInfo& g) {
    // The firstAction value must name the repair that MissingModel::primary starts for the same
    // cause and file count, so change the two together.
    const int64_t count = static_cast<int64_t>(g.files.size());
    QString title, subtitle, badge, first, firstTone, second, action;
    switch (g.cause) {
        case api::MissingCause::volumeAbsent: {
            // Takes the paths of the whole group, not just the six listed on the card, so the
            // folder shown covers every file.
            QStringList paths;
            for (const auto& f : g.files) paths << q(f.path);
            title = filled(tx.text(Text::missingDriveTitle), {{"label", volumeLabel(q(g.label))}});
            subtitle = counted(tx, std::nullopt, Text::missingDriveSubOne, Text::missingDriveSubOther, count)
                           .replace(QStringLiteral("{folder}"), commonFolder(paths));
            badge = qtext(tx.text(Text::missingDriveBadge));
            first = qtext(tx.text(Text::missingRelocate));
            firstTone = QStringLiteral("secondary");
            second = qtext(tx.text(Text::missingHide));
            action = QStringLiteral("searchFolder");
            break;
        }
        case api::MissingCause::moved:
            title = qtext(tx.text(Text::missingMovedTitle));
            // Without a detail the placeholder is replaced by nothing, so the raw {folder} never
            // shows in the text.
            subtitle = counted(tx, std::nullopt, Text::missingMovedSubOne, Text::missingMovedSubOther, count)
                           .replace(QStringLiteral("{folder}"), g.detail ? q(*g.detail) : QString());
            badge = qtext(tx.text(Text::missingMovedBadge));
            first = qtext(tx.text(Text::missingUpdatePaths));
            firstTone = QStringLiteral("primary");
            second = qtext(tx.text(Text::missingIgnore));
            action = QStringLiteral("updatePaths");
            break;
        case api::MissingCause::notFound:
            title = counted(tx, std::nullopt, Text::missingLostTitleOne, Text::missingLostTitleOther, count);
            subtitle = counted(tx, std::nullopt, Text::missingLostSubOne, Text::missingLostSubOther, count);
            badge = qtext(tx.text(Text::missingLostBadge));
            // One lost file can be picked directly, while several need a folder to search. The
            // action below uses the same test, so the label and what the button does stay in step.
            first = qtext(tx.text(count == 1 ? Text::missingLocate : Text::missingSearchFolder));
            firstTone = QStringLiteral("secondary");
            second = qtext(tx.text(Text::missingRemove));
            action = count == 1 ? QStringLiteral("locate") : QStringLiteral("searchFolder");
            break;
    }
    QStringList files;
    // At most six paths are listed and the rest are counted: nine files give six paths and a text
    // for 3 more, while six files give no such text.
    for (std::size_t i = 0; i < g.files.size() && i < 6; ++i) files << q(g.files[i].path);
    const QString more = count > 6 ? filled(tx.text(Text::missingMore), {{"count", QString::number(count - 6)}}) : QString();
    return QVariantMap{{QStringLiteral("key"), q(g.key)},
                       {QStringLiteral("cause"), cause_name(g.cause)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("subtitle"), subtitle},
                       {QStringLiteral("badge"), badge},
                       {QStringLiteral("first"), first},
                       {QStringLiteral("firstTone"), firstTone},
                       {QStringLiteral("firstAction"), action},
                       {QStringLiteral("second"), second},
                       {QStringLiteral("files"), files},
                       {QStringLiteral("more"), more}};
}

// With 3 relocated and 2 not found, both parts appear, joined by the dot. With 5 and 0 only the
// first part remains.
QString folder_search_text(const l10n::L10n& tx, const api::RelocateResult& r) {
    QString text = counted(tx, Text::missingFoundZero, Text::missingFoundOne, Text::missingFoundOther, r.relocated);
    if (r.notFound > 0)
        text += QStringLiteral(" · ") + counted(tx, std::nullopt, Text::missingStillOne, Text::missingStillOther, r.notFound);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Locate one file

QCoro::Task<void> locateMissing(state::Container& container, QPointer<QQuickItem> host, int64_t id) {
    // The container may be destroyed while the picker is open, so what is needed from it is read
    // before the first await. Afterwards it is reached only through this pointer, which is then
    // null.
    QPointer<state::Container> c(&container);
    const LocateFilePicker pick = container.read(locateFilePickerProvider);
    const std::shared_ptr<HealthApi> api = container.read(healthApiProvider);
    const QString label = qtext(texts().text(Text::missingPickerLabel));
    const std::optional<QString> path = co_await pick(label);
    // A cancelled pick ends here, without a toast or a refresh.
    if (!path) co_return;
    bool located = false;
    // A refusal is caught here and reported by the toast below. When called through runCard, the
    // task therefore ends normally and no second toast follows.
    try {
        co_await api->relocate(id, *path);
        located = true;
    } catch (const std::exception& e) {
        qCWarning(kvHealthScreens) << "relocate refused:" << e.what();
    }
    if (host && host->isVisible())
        views::show_kv_toast(host, views::Toast{qtext(texts().text(located ? Text::missingLocated : Text::missingLocateFailed))});
    // Runs after a refusal too, so the lists are brought up to date in both cases.
    if (c) refreshLibrary(*c);
}

// ---------------------------------------------------------------------------------------------
// Shared base

HealthScreenModel::HealthScreenModel(QObject* parent) : QObject(parent) {
    // The card texts are built when they are read and not stored, so announcing a change is enough
    // to have them read in the new language.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &HealthScreenModel::changed);
}

// Suspended coroutines hold their own share of this flag, so they can still read it after the
// model is gone.
HealthScreenModel::~HealthScreenModel() { *alive_ = false; }

// Set this before componentComplete if the watches are to use it, because that is where they
// subscribe.
void HealthScreenModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

void HealthScreenModel::setHost(QQuickItem* h) {
    if (h == host_) return;
    host_ = h;
    emit changed();
}

// An explicitly set container wins over the one attached to the QML engine. An object without an
// engine gets null, so callers have to check the result.
state::Container* HealthScreenModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void HealthScreenModel::say(const QString& message) const {
    if (shown()) views::show_kv_toast(host_, views::Toast{message});
}

// Converts an exception into text so that the caller can go on with its cleanup. An empty string
// means success.
QCoro::Task<QString> HealthScreenModel::guarded(QCoro::Task<void> task, const char* what) {
    try {
        co_await task;
    } catch (...) {
        const QString text = error_text_of(std::current_exception());
        qCWarning(kvHealthScreens) << what << "failed:" << text;
        // An exception with an empty message must not look like success, so it gets a fixed text.
        co_return text.isEmpty() ? QStringLiteral("error") : text;
    }
    co_return QString();
}

// For tasks that nobody awaits: a failure could reach no caller, so it ends in the log. Only the
// pointer in what is kept, so pass a string literal.
void HealthScreenModel::run(QCoro::Task<void> task, const char* what) {
    // The lambda captures nothing and takes parameters instead. Parameters are moved into the
    // coroutine frame, whereas captures would vanish with the temporary lambda at the end of the
    // statement, while the coroutine may still be suspended.
    [](QCoro::Task<void> t, const char* w) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (const std::exception& e) {
            qCWarning(kvHealthScreens) << w << "failed:" << e.what();
        } catch (...) {
            qCWarning(kvHealthScreens) << w << "failed";
        }
    }(std::move(task), what);
}

// ---------------------------------------------------------------------------------------------
// Missing files

void MissingModel::componentComplete() {
    // QML calls this after the initial properties are set, so effective() already sees a container
    // given there.
    state::Container* c = effective();
    if (!c) return;
    // The callbacks capture this and must not outlive the model, so the watch handles are kept in
    // its own member.
    watches_.push_back(c->watch(
        missingProvider,
        [this](const state::AsyncValue<std::vector<api::MissingGroupInfo>>& v) {
            groups_ = v;
            emit changed();
        },
        true));
    watches_.push_back(c->watch(
        missingDismissedProvider,
        [this](const DismissedState& s) {
            dismissed_ = s;
            emit changed();
        },
        true));
}

// A value wins over an error, so a list that is still held stays visible after a failed reload.
// "empty" means that there are no groups; if all of them are hidden, the phase is still "list".
QString MissingModel::phase() const {
    if (const auto* list = groups_.value()) return list->empty() ? QStringLiteral("empty") : QStringLiteral("list");
    if (groups_.hasError()) return QStringLiteral("error");
    return QStringLiteral("loading");
}

// Follows the same precedence as phase: there is a text only when no list can be shown.
QString MissingModel::error() const {
    return groups_.hasError() && !groups_.value() ? groups_.errorText() : QString();
}

// Counts the files of all groups, hidden ones included.
QString MissingModel::subtitle() const {
    int64_t files = 0;
    if (const auto* list = groups_.value())
        for (const auto& g : *list) files += static_cast<int64_t>(g.files.size());
    return counted(texts(), std::nullopt, Text::missingSubtitleOne, Text::missingSubtitleOther, files);
}

QVariantList MissingModel::cards() const {
    QVariantList out;
    if (const auto* list = groups_.value())
        for (const auto& g : *list) {
            const QString key = q(g.key);
            if (dismissed_.contains(key)) continue;
            QVariantMap card = missing_card(texts(), g);
            // The busy mark belongs to the model and not to the group, so it is added here and not
            // in missing_card.
            card.insert(QStringLiteral("busy"), busy_.count(key) > 0);
            out.push_back(card);
        }
    return out;
}

// Counts current groups that are hidden, not stored keys. With five stored keys of which two match
// a group, the text speaks of 2.
QString MissingModel::hiddenText() const {
    const auto* list = groups_.value();
    if (!list) return QString();
    int64_t hidden = 0;
    for (const auto& g : *list)
        if (dismissed_.contains(q(g.key))) ++hidden;
    return hidden > 0 ? counted(texts(), std::nullopt, Text::missingHiddenOne, Text::missingHiddenOther, hidden) : QString();
}

// The pointer leads into groups_ and is valid only until the next update replaces the list.
// Callers copy the ids or the group before anything suspends.
const api::MissingGroupInfo* MissingModel::group(const QString& key) const {
    if (const auto* list = groups_.value())
        for (const auto& g : *list)
            if (q(g.key) == key) return &g;
    return nullptr;
}

void MissingModel::retry() {
    if (state::Container* c = effective()) c->invalidate(missingProvider);
}

namespace {
std::vector<int64_t> ids_of(const api::MissingGroupInfo& g) {
    std::vector<int64_t> ids;
    for (const auto& f : g.files) ids.push_back(f.id);
    return ids;
}
}  // namespace

void MissingModel::primary(const QString& key) {
    const api::MissingGroupInfo* g = group(key);
    // QCoro tasks start when they are called, so a repair is already under way when runCard looks
    // at busy_. This earlier test is what keeps a second click from starting the same repair
    // twice.
    if (!g || busy_.count(key)) return;
    switch (g->cause) {
        case api::MissingCause::moved: run(runCard(key, updatePaths(*g)), "update paths"); return;
        case api::MissingCause::notFound:
            // A single lost file goes to the file picker. Larger groups fall through to the folder
            // search that absent volumes use.
            if (g->files.size() == 1) {
                state::Container* c = effective();
                if (c) run(runCard(key, locateMissing(*c, host_, g->files.front().id)), "locate");
                return;
            }
            [[fallthrough]];
        case api::MissingCause::volumeAbsent: run(runCard(key, searchFolder(ids_of(*g))), "search a folder"); return;
    }
}

void MissingModel::secondary(const QString& key) {
    const api::MissingGroupInfo* g = group(key);
    if (!g || busy_.count(key)) return;
    // Hiding changes only the stored keys, so it neither marks the card busy nor asks first.
    // Removing lost files from the library needs a confirmation.
    if (g->cause != api::MissingCause::notFound) {
        state::Container* c = effective();
        if (c) run(c->notifier(missingDismissedProvider).dismiss(key), "hide group");
        return;
    }
    // The dialog is part of the action: the card stays busy until it closes.
    busy_.insert(key);
    // Records that the busy mark comes from an open question. cancelRemove and confirmRemove act
    // only on such keys, so a stray call cannot clear the mark of a running repair.
    asking_.insert(key);
    emit changed();
    const int64_t n = static_cast<int64_t>(g->files.size());
    emit removeRequested(key, counted(texts(), std::nullopt, Text::missingRemoveTitleOne, Text::missingRemoveTitleOther, n),
                         qtext(texts().text(Text::missingRemoveText)));
}

void MissingModel::cancelRemove(const QString& key) {
    if (!asking_.erase(key)) return;
    busy_.erase(key);
    emit changed();
}

void MissingModel::confirmRemove(const QString& key) {
    if (!asking_.erase(key)) return;
    // Looked up again because the list may have been reloaded while the dialog was open. If the
    // group has gone, only the mark is cleared; otherwise the ids are those of the current group.
    const api::MissingGroupInfo* g = group(key);
    // Has to come before runCard, which returns at once for a busy key.
    busy_.erase(key);
    if (!g) {
        emit changed();
        return;
    }
    run(runCard(key, removeFiles(ids_of(*g))), "remove");
}

void MissingModel::showAll() {
    if (state::Container* c = effective()) run(c->notifier(missingDismissedProvider).showAll(), "show all groups");
}

QCoro::Task<void> MissingModel::runCard(QString key, QCoro::Task<void> action) {
    auto alive = alive_;
    if (busy_.count(key)) co_return;
    busy_.insert(key);
    emit changed();
    // The await on guarded does not throw when the repair fails, so the busy mark is cleared after
    // failures as well.
    const QString failure = co_await guarded(std::move(action), "repair");
    // The model may have been destroyed during the repair. The copied flag is tested before any
    // member is touched.
    if (!*alive) co_return;
    busy_.erase(key);
    emit changed();
    if (!failure.isEmpty()) say(failure);
}

QCoro::Task<void> MissingModel::searchFolder(std::vector<int64_t> ids) {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    QPointer<state::Container> guard(c);
    // The picker and the API are both taken before the first await, while the container is known
    // to exist.
    const SearchFolderPicker pick = c->read(searchFolderPickerProvider);
    const std::shared_ptr<HealthApi> api = c->read(healthApiProvider);
    const std::optional<QString> folder = co_await pick();
    if (!folder || !guard) co_return;
    const api::RelocateResult result = co_await api->relocateIn(std::move(ids), *folder);
    // Depends on the container and not on the model: the library has to be refreshed even if the
    // screen was closed during the search. Only the toast needs the model.
    if (guard) refreshLibrary(*guard);
    if (*alive) say(folder_search_text(texts(), result));
}

// Takes the group by value, so the copy in the coroutine frame survives a reload that replaces
// groups_.
QCoro::Task<void> MissingModel::updatePaths(api::MissingGroupInfo g) {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    QPointer<state::Container> guard(c);
    std::vector<int64_t> ids;
    QStringList paths;
    for (const auto& f : g.files)
        if (f.suggestedPath) {
            // Ids and paths grow together, which keeps them paired by index. Of three files where
            // the second has no suggestion, the first and third are sent with their two paths.
            ids.push_back(f.id);
            paths << q(*f.suggestedPath);
        }
    const std::shared_ptr<HealthApi> api = c->read(healthApiProvider);
    const uint32_t moved = co_await api->relocateFound(std::move(ids), paths);
    if (guard) refreshLibrary(*guard);
    if (*alive) say(counted(texts(), Text::missingUpdatedZero, Text::missingUpdatedOne, Text::missingUpdatedOther, moved));
}

QCoro::Task<void> MissingModel::removeFiles(std::vector<int64_t> ids) {
    state::Container* c = effective();
    if (!c) co_return;
    QPointer<state::Container> guard(c);
    const std::shared_ptr<HealthApi> api = c->read(healthApiProvider);
    // A failure leaves the coroutine here, skips the refresh and is shown by runCard. Success
    // brings no toast.
    co_await api->remove(std::move(ids));
    if (guard) refreshLibrary(*guard);
}

// ---------------------------------------------------------------------------------------------
// Skipped missing files

MissingSkipListener::MissingSkipListener(QObject* parent) : QObject(parent) {}

void MissingSkipListener::setHost(QQuickItem* h) {
    if (h == host_) return;
    host_ = h;
    emit changed();
}

void MissingSkipListener::componentComplete() {
    QQmlEngine* engine = qmlEngine(this);
    state::Container* c = engine ? state::Container::attachedTo(engine) : nullptr;
    if (!c) return;
    QPointer<state::Container> guard(c);
    watch_ = c->watch(playback::skippedMissingProvider, [this, guard](const std::optional<playback::SkippedMissing>& s) {
        // The host is checked at each event and not when subscribing, so it may be set after the
        // watch has started.
        if (!s || !s->entry || !host_ || !guard) return;
        const l10n::L10n& tx = texts();
        const QString title = s->entry->title;
        views::Toast toast{filled(tx.text(s->skipped ? Text::missingSkipNext : Text::missingSkipStopped), {{"title", title}})};
        // Locating needs a library id to relocate. An entry without one gets the toast but no
        // button.
        if (const std::optional<int64_t> id = s->entry->libraryId) {
            toast.actionLabel = qtext(tx.text(Text::missingSkipLocate));
            QPointer<QQuickItem> host = host_;
            const int64_t row = *id;
            // Captures guarded pointers and the id instead of this, so the button does not depend
            // on the listener still existing.
            toast.action = [guard, host, row] {
                if (!guard) return;
                // The values are passed as parameters so that they live in the coroutine frame,
                // independent of the toast that holds the action. Nobody awaits this task, so
                // failures are logged inside it.
                [](QPointer<state::Container> c, QPointer<QQuickItem> h, int64_t i) -> QCoro::Task<void> {
                    try {
                        if (c) co_await locateMissing(*c, h, i);
                    } catch (const std::exception& e) {
                        qCWarning(kvHealthScreens) << "locate failed:" << e.what();
                    }
                }(guard, host, row);
            };
        }
        views::show_kv_toast(host_, std::move(toast));
    });
}

}  // namespace kestova::library
