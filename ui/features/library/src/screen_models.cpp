/*
 * Drives the first-run steps, the tag editor and the track actions for QML, and turns scan status
 * and track details into plain maps and lists. Each class finds its container through attached()
 * and starts its async work with logged(), which reports failures instead of passing them on. Code
 * that touches an object after a wait first checks a shared alive flag or a QPointer. The welcome
 * steps go from choosing and counting folders to scanning and on to the listen page. The editor
 * loads a sheet, edits a draft beside the loaded texts and closes with the changed item or
 * nothing.
 */
#include "kestova/library/screen_models.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/qml_values.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/groups.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/tags_api.hpp"
#include "kestova/library/track_queue.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/toasts.hpp"

Q_LOGGING_CATEGORY(kvScreens, "kestova.library.screens")

namespace kestova::library {

using l10n::Text;

namespace {
// The language is looked up on each call and not cached, so after a language change it is enough
// for the models to emit changed() and have QML read the texts again.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return qtext(texts().text(key)); }

// Starts a task nobody waits for and ends its exceptions here. The task and the label are
// parameters, so they live in the coroutine frame. The label is read after the wait and only its
// pointer is kept, so pass a string literal.
void logged(QCoro::Task<void> task, const char* what) {
    [](QCoro::Task<void> t, const char* w) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (const std::exception& e) {
            qCWarning(kvScreens) << w << "failed:" << e.what();
        } catch (...) {
            qCWarning(kvScreens) << w << "failed";
        }
    }(std::move(task), what);
}

// Prefers the container that was set, then the one attached to the object's QML engine. The result
// is null when there is neither, and callers then do nothing or use a default.
state::Container* attached(const QObject* o, state::Container* set) {
    if (set) return set;
    QQmlEngine* engine = qmlEngine(o);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// A map that does not convert is logged and gives nullopt, so a bad argument from QML ends in a
// skipped action and not in an exception.
std::optional<api::LibraryItem> item_of(const QVariantMap& map) {
    try {
        return ui::from_qml<api::LibraryItem>(map, "item");
    } catch (const std::exception& e) {
        qCWarning(kvScreens) << "not a library item:" << e.what();
        return std::nullopt;
    }
}

// Handlers are tried in order, so the CoreError one stays first to have message() used and not
// what(). Anything that is not a std::exception gives an empty text.
QString text_of_error(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const ui::CoreError& c) {
        return QString::fromStdString(c.message());
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
    }
    return QString();
}
}  // namespace

QVariantMap scan_card(const l10n::L10n& tx, const api::IndexStatus& s) {
    // Heading, percent and fraction come from the same ScanCounts, so the figures on one card
    // agree with each other.
    const ScanCounts c = scanCounts(s);
    auto stat = [](uint64_t v, Text label, const l10n::L10n& t) {
        return QVariantMap{{QStringLiteral("value"), QString::number(v)}, {QStringLiteral("label"), qtext(t.text(label))}};
    };
    return QVariantMap{
        {QStringLiteral("heading"),
         filled(tx.text(Text::scanHeading), {{"done", QString::number(c.done)}, {"total", QString::number(c.total)}})},
        {QStringLiteral("percent"), filled(tx.text(Text::scanPercent), {{"percent", QString::number(scanPercent(c))}})},
        {QStringLiteral("fraction"), scanFraction(c)},
        {QStringLiteral("stats"), QVariantList{stat(s.audio, Text::statTracks, tx), stat(s.albums, Text::statAlbums, tx),
                                              stat(s.video, Text::statVideos, tx),
                                              stat(s.noDuration, Text::statUnreadable, tx)}}};
}

// Title, artist, plays and file get a row for any track; album, format and duration only when
// known. A track without those three gives 4 rows, a complete one 7. An unknown artist gets a
// placeholder text and keeps its row.
QVariantList track_info_rows(const l10n::L10n& tx, const api::LibraryItem& item) {
    QVariantList rows;
    auto row = [&rows](std::string_view label, QString value) {
        rows.push_back(QVariantMap{{QStringLiteral("label"), qtext(label)}, {QStringLiteral("value"), value}});
    };
    row(tx.text(Text::infoTitle), QString::fromStdString(item.title));
    row(tx.text(Text::infoArtist), item.artist ? QString::fromStdString(*item.artist) : qtext(tx.text(Text::artistUnknown)));
    if (item.album) row(tx.text(Text::infoAlbum), QString::fromStdString(*item.album));
    if (item.quality) row(tx.text(Text::infoFormat), QString::fromStdString(*item.quality));
    if (item.duration) row(tx.text(Text::infoDuration), formatClock(duration_ms(*item.duration)));
    row(tx.text(Text::infoPlays), counted(tx, Text::playsZero, Text::playsOne, Text::playsOther, item.playCount));
    row(tx.text(Text::infoFile), QString::fromStdString(item.path));
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Welcome

WelcomeModel::WelcomeModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &WelcomeModel::changed);
}

// Running coroutines hold their own reference to this flag, so they can still read it after the
// object is gone and know not to touch members.
WelcomeModel::~WelcomeModel() { *alive_ = false; }

state::Container* WelcomeModel::effective() const { return attached(this, container_); }

// Only stores the container. The watches are made in componentComplete(), so it should be set
// before that.
void WelcomeModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

void WelcomeModel::componentComplete() {
    state::Container* c = effective();
    if (!c) return;
    foldersWatch_ = c->watch(
        libraryFoldersProvider,
        [this](const FoldersState& s) {
            watched_ = s.folders;
            emit changed();
            // Folders can be added or removed while the step is shown. If a count is already
            // running this call returns at once, because the running one looks at the list again
            // by itself.
            if (step_ == 1) logged(count(), "folder count");
        },
        true);
    if (auto appearance = c->read(app::appearanceProvider)) {
        // onChanged holds a single callback, so the earlier one is kept and called first;
        // replacing it would cut off whoever set it.
        auto previous = appearance->onChanged;
        // The callback stays with the appearance object and may outlive this model, hence the
        // QPointer and not a plain this.
        QPointer<WelcomeModel> self(this);
        appearance->onChanged = [previous, self](const app::AppearancePrefs& p) {
            if (previous) previous(p);
            if (self) emit self->changed();
        };
    }
}

QVariantList WelcomeModel::folders() const {
    QVariantList out;
    for (const auto& f : watched_) {
        auto it = counts_.find(f.path);
        // countText stays empty until the folder has been counted. A counted folder with 0 files
        // gets the zero text, so the two cases can be told apart.
        out.push_back(QVariantMap{
            {QStringLiteral("path"), f.path},
            {QStringLiteral("kind"), folder_kind_name(f.kind)},
            {QStringLiteral("countText"),
             it == counts_.end() ? QString()
                                 : counted(texts(), Text::folderCountZero, Text::folderCountOne, Text::folderCountOther,
                                           it->second)}});
    }
    return out;
}

QString WelcomeModel::summary() const {
    uint64_t total = 0;
    // Goes by the watched folders and not by counts_, so a count left from a removed folder is not
    // added. With 3 folders of which two are counted as 120 and 30, the total is 150 and the
    // folder number is 3.
    for (const auto& f : watched_)
        if (auto it = counts_.find(f.path); it != counts_.end()) total += it->second;
    const QString folders =
        counted(texts(), Text::foldersZero, Text::foldersOne, Text::foldersOther, static_cast<int64_t>(watched_.size()));
    return filled(texts().text(Text::foldersSummary), {{"folders", folders}, {"total", QString::number(total)}});
}

QVariantMap WelcomeModel::card() const { return status_ ? scan_card(texts(), *status_) : QVariantMap(); }

// A saved choice wins; without one the language now in use is reported.
QString WelcomeModel::language() const {
    if (state::Container* c = effective())
        if (auto a = c->read(app::appearanceProvider); a && a->value().language) return *a->value().language;
    return l10n::L10nQml::instance()->language();
}

QString WelcomeModel::theme() const {
    if (state::Container* c = effective())
        if (auto a = c->read(app::appearanceProvider)) {
            switch (a->value().theme) {
                case app::ThemePref::dark: return QStringLiteral("dark");
                case app::ThemePref::light: return QStringLiteral("light");
                case app::ThemePref::system: return QStringLiteral("system");
            }
        }
    return QStringLiteral("dark");
}

void WelcomeModel::setLanguage(const QString& code) {
    state::Container* c = effective();
    if (!c) return;
    auto a = c->read(app::appearanceProvider);
    // Works on a copy of all preferences and changes one field, so saving keeps the others.
    // changed() is left to the onChanged callback set in componentComplete().
    app::AppearancePrefs p = a->value();
    p.language = code;
    logged(a->save(p), "appearance");
}

void WelcomeModel::setTheme(const QString& name) {
    state::Container* c = effective();
    if (!c) return;
    auto a = c->read(app::appearanceProvider);
    app::AppearancePrefs p = a->value();
    // An unknown name is saved as dark, the same value theme() reports when it has no preferences
    // to read.
    p.theme = name == QLatin1String("light") ? app::ThemePref::light
              : name == QLatin1String("system") ? app::ThemePref::system
                                                : app::ThemePref::dark;
    logged(a->save(p), "appearance");
}

void WelcomeModel::showStep(int step) {
    step_ = step;
    // Numbers each showing of a step. step_ alone cannot tell a step that was left and entered
    // again from one that stayed open, so suggest() and count() compare this number after a wait.
    ++stepVisit_;
    if (step == 1) {
        counts_.clear();  // a new folders step counts again
        logged(suggest(), "folder suggestions");
    }
    // Status is followed from the scan step on; going to a lower step ends the watch.
    watchStatus(step >= 2);
    emit changed();
}

// Leads only from step 0 to 1. Step 1 is left forward through analyse(), which also starts the
// scan.
void WelcomeModel::next() {
    if (step_ == 0) showStep(1);
}

void WelcomeModel::back() {
    if (step_ == 1) showStep(0);
}

// Adds suggested folders when none are watched yet, then counts. A list that already has folders
// is left as it is.
QCoro::Task<void> WelcomeModel::suggest() {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    QPointer<state::Container> guard(c);
    const int visit = stepVisit_;
    try {
        const std::vector<WatchedFolder> now = co_await c->notifier(libraryFoldersProvider).current();
        if (now.empty() && guard) {
            const std::vector<WatchedFolder> proposals = co_await suggestedFolders(guard->read(indexerApiProvider));
            for (const auto& f : proposals)
                if (guard) co_await guard->notifier(libraryFoldersProvider).add(f.path, f.kind);
        }
    } catch (const std::exception& e) {
        qCWarning(kvScreens) << "no folder suggestions:" << e.what();
        co_return;  // no suggestions and no counts
    }
    // The flag is tested first because the other checks read members. If the step was left and
    // entered again, say visit 1 then 3, this run stops and leaves counting to the newer one.
    if (*alive && step_ == 1 && visit == stepVisit_) co_await count();
}

// One pass at a time. A pass asked for while one runs is left to the running one, which goes on
// for as long as the folders step is shown, also when the step was left and entered again while
// it waited: an answer for an earlier visit is dropped (that visit's counts were cleared) and the
// folder is asked again for the visit shown now.
QCoro::Task<void> WelcomeModel::count() {
    if (counting_) co_return;
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    counting_ = true;
    std::shared_ptr<IndexerApi> indexer = c->read(indexerApiProvider);
    try {
        // Ends when a look through the whole list finds nothing left to count. With folders A and
        // B, the first round counts A, the second skips A and counts B, and the third asks nothing
        // and leaves more false.
        for (bool more = true; more && step_ == 1;) {
            more = false;
            // Iterates over a copy, because the folder watch can replace watched_ during the wait
            // below.
            for (const auto& f : std::vector<WatchedFolder>(watched_)) {
                if (counts_.count(f.path)) continue;
                const int visit = stepVisit_;
                const uint32_t n = co_await indexer->count(f.path);
                // The object is gone, so not even counting_ may be reset here.
                if (!*alive) co_return;
                more = true;  // the list may have changed meanwhile: look again
                // The answer belongs to an earlier visit. Since more is already true, the outer
                // loop asks again if the step is shown now and ends if it is not.
                if (step_ != 1 || visit != stepVisit_) break;
                counts_[f.path] = n;
                emit changed();
                break;
            }
        }
    } catch (const std::exception& e) {
        qCWarning(kvScreens) << "folder count failed:" << e.what();
    }
    // Also reached after a failure, so that a later call can try again.
    if (*alive) counting_ = false;
}

void WelcomeModel::addFolder() { logged(runAdd(), "add folder"); }

QCoro::Task<void> WelcomeModel::runAdd() {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    const std::optional<QString> chosen = co_await pickFolder(*c, FolderKind::music);
    // A cancelled choice gives no value and counts nothing.
    if (chosen && *alive) co_await count();
}

void WelcomeModel::removeFolder(const QString& path) {
    if (state::Container* c = effective()) logged(c->notifier(libraryFoldersProvider).remove(path), "remove folder");
}

void WelcomeModel::setKind(const QString& path, const QString& kind) {
    state::Container* c = effective();
    // An unknown kind is ignored here, whereas TrackActions::addFolderAndScan() falls back to
    // music.
    const std::optional<FolderKind> k = folder_kind_of(kind);
    if (!c || !k) return;
    for (const auto& f : watched_)
        if (f.path == path && f.kind == *k) return;  // the selected choice saves nothing
    logged(c->notifier(libraryFoldersProvider).setKind(path, *k), "folder kind");
}

void WelcomeModel::analyse() {
    if (step_ != 1 || watched_.empty()) return;
    // Comes before the scan starts, so the status watch is already set up when progress begins to
    // arrive.
    showStep(2);
    logged(runScan(), "scan");
}

// Uses no member after the wait, so it needs no alive check.
QCoro::Task<void> WelcomeModel::runScan() {
    state::Container* c = effective();
    if (!c) co_return;
    co_await scanFolders(*c);
}

void WelcomeModel::watchStatus(bool on) {
    state::Container* c = effective();
    if (!on || !c) {
        // Assigning an empty subscription ends the current watch.
        statusWatch_ = state::Subscription();
        return;
    }
    // Keeps a single watch when moving between later steps, such as from 2 to 3.
    if (statusWatch_.active()) return;
    statusWatch_ = c->watch(
        indexStatusProvider,
        [this](const state::AsyncValue<api::IndexStatus>& v) {
            // While loading, or on an error without a value, the last status stays on the card.
            if (!v.value()) return;
            status_ = *v.value();
            emit changed();
            // Albums are read again only when their number changed and fewer than 8 are shown.
            // albumsAt_ is set before the read starts: after a read at 3, another status with 3
            // starts nothing, while one with 5 reads again.
            if (albumsAt_ != status_->albums && albums_.size() < 8) {
                albumsAt_ = status_->albums;
                logged(readAlbums(), "albums");
            }
        },
        true);
}

QCoro::Task<void> WelcomeModel::readAlbums() {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    std::shared_ptr<ui::LibraryApi> api = c->read(libraryApiProvider);
    const std::vector<api::LibraryGroup> groups = co_await api->groups("album");
    if (!*alive) co_return;
    // Builds the list aside and replaces albums_ as a whole, with at most the first 8 groups. The
    // seed comes from the name, so equal names get equal seeds.
    QVariantList out;
    for (const auto& g : groups) {
        if (out.size() >= 8) break;
        out.push_back(QVariantMap{{QStringLiteral("name"), QString::fromStdString(g.name)},
                                  {QStringLiteral("cover"), g.cover ? QString::fromStdString(*g.cover) : QString()},
                                  {QStringLiteral("seed"), static_cast<double>(qHash(QString::fromStdString(g.name)))}});
    }
    albums_ = out;
    emit changed();
}

void WelcomeModel::finish() { logged(runFinish(), "finish onboarding"); }

QCoro::Task<void> WelcomeModel::runFinish() {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    QPointer<state::Container> guard(c);
    // If this throws, neither finished() nor the change of page happens, so the user stays in the
    // welcome steps.
    co_await c->notifier(onboardingProvider).finish();  // a failed write stays here
    if (!*alive || !guard) co_return;
    emit finished();
    guard->read(router::routerProvider)->go(QStringLiteral("/listen"));
}

// ---------------------------------------------------------------------------------------------
// Tag editor

TagEditorModel::TagEditorModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &TagEditorModel::changed);
}

TagEditorModel::~TagEditorModel() { *alive_ = false; }

state::Container* TagEditorModel::effective() const { return attached(this, container_); }

void TagEditorModel::setContainer(state::Container* c) {
    container_ = c;
    emit changed();
}
void TagEditorModel::setHost(QQuickItem* h) {
    host_ = h;
    emit changed();
}
QVariantMap TagEditorModel::item() const { return ui::to_qml(item_).toMap(); }
// A map that does not convert leaves the current item in place. Before componentComplete() the
// item is only stored, so setting the initial properties does not start a load too early.
void TagEditorModel::setItem(const QVariantMap& map) {
    if (auto i = item_of(map)) item_ = *i;
    emit changed();
    if (started_) logged(load(), "tags load");
}
void TagEditorModel::setFrameAt(double seconds) {
    frameAt_ = seconds;
    emit changed();
}
void TagEditorModel::setWriteToFile(bool on) {
    writeToFile_ = on;
    emit changed();
}

void TagEditorModel::componentComplete() {
    started_ = true;
    logged(load(), "tags load");
}

// The signal goes out in any case; the visible toast needs a host item.
void TagEditorModel::say(const QString& message) {
    emit toast(message);
    if (host_) views::show_kv_toast(host_, views::Toast{message});
}

// Fetches the tag sheet and fills the draft. An id of 0 means no item is set. An answer that
// arrives after the editor closed is dropped.
QCoro::Task<void> TagEditorModel::load() {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c || item_.id == 0) co_return;
    std::shared_ptr<TagsApi> api = c->read(tagsApiProvider);
    try {
        api::TagSheet sheet = co_await api->get(item_.id);
        if (!*alive || !open_) co_return;
        // loadedTexts_ stays as the baseline for isChanged(), while texts_ takes the edits.
        loadedTexts_ = draftOf(sheet.fields);
        texts_ = loadedTexts_;
        writeToFile_ = sheet.canWrite;
        sheet_ = std::move(sheet);
        emit changed();
    } catch (...) {
        const QString error = text_of_error(std::current_exception());
        if (!*alive || !open_) co_return;
        // Cleared before the signal, so a handler that calls close() does not cause a second
        // closed().
        open_ = false;
        emit closed(QVariant());
        say(qtext(tagError(texts(), error.toStdString())));
    }
}

QString TagEditorModel::text(const QString& key) const {
    auto it = texts_.find(key);
    return it == texts_.end() ? QString() : it->second;
}

void TagEditorModel::setText(const QString& key, const QString& value) {
    // An equal value emits nothing, which keeps a text field bound in both directions from
    // answering itself.
    if (!loaded() || text(key) == value) return;
    texts_[key] = value;
    emit changed();
}

bool TagEditorModel::isChanged(const QString& key) const {
    auto it = loadedTexts_.find(key);
    // A key missing from either side counts as empty text, so typing into an unset field and
    // clearing it again is no change.
    return loaded() && (it == loadedTexts_.end() ? QString() : it->second) != text(key);
}

bool TagEditorModel::isInvalid(const QString& key) const { return is_number_key(key) && !validNumber(text(key)); }

bool TagEditorModel::invalid() const {
    // An editor that has not loaded counts as invalid, which keeps save() from running before
    // there is a sheet.
    if (!loaded()) return true;
    for (const QString& key : tag_keys())
        if (isInvalid(key)) return true;
    return false;
}

QVariantMap TagEditorModel::draft() const {
    QVariantMap m;
    for (const auto& [k, v] : texts_) m.insert(k, v);
    return m;
}

QString TagEditorModel::extBadge() const {
    const QString ext = extensionOf(path());
    return ext.isEmpty() ? QStringLiteral("—") : ext.toUpper();
}

QString TagEditorModel::note() const {
    // The rename note needs both the switch and a target that can be built from the draft;
    // otherwise the quality note is shown.
    const std::optional<QString> target = renameTarget(texts_);
    if (rename_ && target)
        return filled(texts().text(Text::tagRenameNote), {{"target", *target}, {"ext", extensionOf(path())}});
    return t(Text::tagQualityNote);
}

QString TagEditorModel::frameTime() const {
    // A negative time means no frame is set. 12.5 seconds are passed on as 12500 ms.
    return frameAt_ >= 0 ? formatClock(static_cast<int64_t>(frameAt_ * 1000)) : QString();
}

void TagEditorModel::toggleRename() {
    if (!renameAvailable()) return;
    rename_ = !rename_;
    emit changed();
}

void TagEditorModel::fillFromName() {
    if (!loaded()) return;
    // Only the keys found in the name are overwritten. The baseline is left alone, so the new
    // texts show as changed.
    for (const auto& [k, v] : tagsFromFileName(path())) texts_[k] = v;
    emit changed();
}

void TagEditorModel::save() {
    if (invalid() || saving_) return;
    logged(runSave(), "tags save");
}

QCoro::Task<void> TagEditorModel::runSave() {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    // Writing needs both a file that allows it and the user's choice. Reading sheet_ relies on
    // save() having checked invalid() first.
    const bool write = sheet_->canWrite && writeToFile_;
    saving_ = true;
    emit changed();
    // Fields and target are taken before any wait, so edits made while a cover action finishes are
    // not part of this save.
    const api::TagFields fields = fieldsOf(texts_);
    const std::optional<QString> target = rename_ ? renameTarget(texts_) : std::nullopt;
    std::shared_ptr<TagsApi> api = c->read(tagsApiProvider);
    try {
        // A running cover action lands first, so the item read back carries the new cover.
        if (coverDone_ && !coverDone_->isOpen()) {
            Gate::Awaiter wait{coverDone_};
            co_await wait;
        }
        if (!*alive) co_return;
        api::LibraryItem saved = co_await api->save(item_.id, fields, target, write);
        if (!*alive) co_return;
        saving_ = false;
        open_ = false;
        emit closed(ui::to_qml(saved));
        say(t(write ? Text::tagSavedToFile : Text::tagSavedLibrary));
    } catch (...) {
        const QString error = text_of_error(std::current_exception());
        if (!*alive || !open_) co_return;
        // After a failure the editor stays open with its draft, so the save can be tried again.
        saving_ = false;
        emit changed();
        say(qtext(tagError(texts(), error.toStdString())));
    }
}

// One cover action at a time. "source" needs a source, and "frame" needs a video and a frame time
// of 0 or more; otherwise the call does nothing.
void TagEditorModel::cover(const QString& mode) {
    if (coverBusy_) return;
    if (mode == QLatin1String("source") && !hasSource()) return;
    if (mode == QLatin1String("frame") && (frameAt_ < 0 || !item_.video)) return;
    logged(runCover(mode), "cover");
}

// The mode is taken by value, because a reference to the caller's string could dangle after the
// first wait.
QCoro::Task<void> TagEditorModel::runCover(QString mode) {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    QPointer<state::Container> guard(c);
    std::optional<QString> picture;
    if (mode == QLatin1String("image")) {
        CoverImagePicker picker = c->read(coverImagePickerProvider);
        picture = co_await picker(t(Text::tagPictures));
        if (!picture || !*alive || !guard) co_return;  // cancelled: nothing changes
    }
    coverBusy_ = true;
    coverDone_ = std::make_shared<Gate>();
    // The local copy keeps the gate reachable when the editor is destroyed during the wait, so
    // that it can still be opened.
    auto done = coverDone_;
    emit changed();
    std::shared_ptr<TagsApi> api = guard->read(tagsApiProvider);
    const std::optional<double> at =
        mode == QLatin1String("frame") ? std::optional<double>(std::llround(frameAt_ * 1000) / 1000.0) : std::nullopt;
    try {
        api::LibraryItem updated = co_await api->cover(item_.id, mode, at, picture);
        // The new cover is taken over only while the editor is open. Whether the returned item has
        // a thumbnail decides between the updated and the removed message.
        if (*alive && open_) {
            item_ = std::move(updated);
            coverChanged_ = true;
            say(t(item_.thumbnail ? Text::tagCoverUpdated : Text::tagCoverRemoved));
        }
    } catch (...) {
        const QString error = text_of_error(std::current_exception());
        if (*alive) say(qtext(tagError(texts(), error.toStdString())));
    }
    // Opened after success and failure alike, and before the alive check; a save waiting on the
    // gate would otherwise never go on.
    done->open();
    if (!*alive) co_return;
    coverBusy_ = false;
    emit changed();
}

void TagEditorModel::close() {
    if (!open_) return;
    open_ = false;
    // A cover action takes effect without save(), so closing after one still hands over the
    // updated item. An empty value says that nothing changed.
    emit closed(coverChanged_ ? ui::to_qml(item_) : QVariant());
}

// ---------------------------------------------------------------------------------------------
// Track actions

TrackActions::TrackActions(QObject* parent) : QObject(parent) {}
TrackActions::~TrackActions() { *alive_ = false; }
state::Container* TrackActions::effective() const { return attached(this, container_); }
void TrackActions::setContainer(state::Container* c) {
    container_ = c;
    emit changed();
}
void TrackActions::setHost(QQuickItem* h) {
    host_ = h;
    emit changed();
}
// Without a host item the message is dropped.
void TrackActions::say(const QString& message) {
    if (host_) views::show_kv_toast(host_, views::Toast{message});
}

QCoro::Task<void> TrackActions::enqueue(api::LibraryItem item, bool next) {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    std::vector<playback::QueueEntry> entries{queueEntryOf(item, t(Text::artistUnknown))};
    co_await c->read(trackQueueProvider)->enqueue(std::move(entries), next);
    // Reached only when the queue call succeeded; a failure is logged and shows no toast.
    if (*alive) say(t(next ? Text::toastPlayNextOne : Text::toastQueuedOne));
}

void TrackActions::playNext(const QVariantMap& map) {
    if (auto item = item_of(map)) logged(enqueue(*item, true), "play next");
}
void TrackActions::addToQueue(const QVariantMap& map) {
    if (auto item = item_of(map)) logged(enqueue(*item, false), "add to queue");
}

void TrackActions::startRadio(const QVariantMap& map) {
    auto item = item_of(map);
    state::Container* c = effective();
    if (!item || !c) return;
    auto alive = alive_;
    QPointer<TrackActions> self(this);
    // The lambda captures nothing and gets all it needs as parameters, because the lambda object
    // is gone before the coroutine ends.
    logged([](std::shared_ptr<TrackQueue> q, playback::QueueEntry seed, QPointer<TrackActions> me) -> QCoro::Task<void> {
        const int picks = co_await q->startRadio(seed, t(Text::artistUnknown));
        // 0 picks means the radio found nothing to add, which gets its own message.
        if (me) me->say(t(picks > 0 ? Text::radioStarted : Text::radioEmpty));
    }(c->read(trackQueueProvider), queueEntryOf(*item, t(Text::artistUnknown)), self),
           "radio");
}

void TrackActions::toggleFavorite(const QVariantMap& map) {
    auto item = item_of(map);
    state::Container* c = effective();
    if (!item || !c) return;
    QPointer<TrackActions> self(this);
    QPointer<state::Container> guard(c);
    logged([](api::LibraryItem it, QPointer<state::Container> g, QPointer<TrackActions> me) -> QCoro::Task<void> {
        if (!g) co_return;
        // The new state is the opposite of what the map says, so QML has to pass a current item: a
        // map still holding true writes false.
        const bool favorite = !it.favorite;
        co_await g->read(libraryApiProvider)->setFavorite(it.id, favorite);
        // The queue mark and the count follow only after the write succeeded, so a failure leaves
        // both as they were.
        if (g) {
            g->read(trackQueueProvider)->markFavorite(it.id, favorite);
            g->invalidate(favoritesCountProvider);
        }
        if (me) emit me->favoriteChanged(static_cast<double>(it.id), favorite);
    }(*item, guard, self),
           "favourite");
}

void TrackActions::openGroup(const QString& kind, const QString& name) {
    state::Container* c = effective();
    if (!c) return;
    // An unknown kind opens the name as an album.
    library::openGroup(*c, GroupKey{group_kind_of(kind).value_or(GroupKind::album), name});
}

QVariantList TrackActions::infoRows(const QVariantMap& map) const {
    auto item = item_of(map);
    return item ? track_info_rows(texts(), *item) : QVariantList();
}

QString TrackActions::artistLabel(const QVariantMap& map) const {
    auto item = item_of(map);
    return item && item->artist ? QString::fromStdString(*item->artist) : t(Text::artistUnknown);
}

void TrackActions::addFolderAndScan(const QString& kind) {
    state::Container* c = effective();
    if (!c) return;
    QPointer<TrackActions> self(this);
    QPointer<state::Container> guard(c);
    const FolderKind k = folder_kind_of(kind).value_or(FolderKind::music);
    logged([](QPointer<state::Container> g, FolderKind kind, QPointer<TrackActions> me) -> QCoro::Task<void> {
        if (!g) co_return;
        const std::optional<QString> chosen = co_await pickFolder(*g, kind);
        // Ends here when the choice was cancelled or the container went away. folderAdded() is
        // emitted only after the scan call has finished.
        if (!chosen || !g) co_return;
        co_await scanFolders(*g);
        if (me) emit me->folderAdded();
    }(guard, k, self),
           "add folder");
}

void TrackActions::loadPlaylists() {
    state::Container* c = effective();
    if (!c) return;
    QPointer<TrackActions> self(this);
    // The path is read before the coroutine starts, so the coroutine needs no container.
    const std::string db = c->read(dbPathProvider).toStdString();
    logged([](std::string path, QPointer<TrackActions> me) -> QCoro::Task<void> {
        const auto lists = co_await ui::CorvaLib::instance().api().playlistsList(path);
        QVariantList out;
        for (const auto& p : lists) out.push_back(ui::to_qml(p));
        if (me) emit me->playlistsLoaded(out);
    }(db, self),
           "playlists");
}

void TrackActions::addToPlaylist(const QVariantList& idList, double playlistId, const QString& name) {
    state::Container* c = effective();
    if (!c || idList.isEmpty()) return;
    std::vector<int64_t> ids;
    // QML numbers are doubles; ids survive the way back exactly up to 2^53.
    for (const QVariant& v : idList) ids.push_back(static_cast<int64_t>(v.toDouble()));
    QPointer<TrackActions> self(this);
    QPointer<state::Container> guard(c);
    const std::string db = c->read(dbPathProvider).toStdString();
    logged([](std::string path, std::vector<int64_t> list, int64_t id, QString title, QPointer<TrackActions> me,
              QPointer<state::Container> g) -> QCoro::Task<void> {
        auto& api = ui::CorvaLib::instance().api();
        // A negative id asks for a new playlist. Ids 4, 7 and 9 with playlist -1 create one with
        // the trimmed name and these 3 tracks; with playlist 5 they are added to that one.
        if (id >= 0) {
            co_await api.playlistAdd(path, id, list);
        } else {
            const std::string n = title.trimmed().toStdString();
            co_await api.playlistCreate(path, n, list);
        }
        // Done even if this object is gone, so that other users of the playlists see the change.
        if (g) g->invalidate(shell::playlistsProvider);
        if (me)
            me->say(filled(texts().text(list.size() == 1 ? Text::playlistAddedOne : Text::playlistAddedOther),
                           {{"n", QString::number(list.size())}, {"name", title}}));
    }(db, ids, static_cast<int64_t>(playlistId), name, self, guard),
           "add to playlist");
}

}  // namespace kestova::library
