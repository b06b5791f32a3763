/*
 * Turns picked paths or file URLs into library entries and starts playing the first of them.
 * MediaOpener is the object the views hold: it obtains the list from a replaceable picker or
 * directly from the caller, then run() adds the files through a LibraryAccess and passes the first
 * item to open_media. That function tries the registered video or focus opener before it falls
 * back to the playback queue. Views and containers can disappear while a coroutine is suspended,
 * so QPointers and the shown callback are checked again after awaits.
 */
#include "kestova/views/open_media.hpp"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>

#include <exception>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/app_services/launch_args.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/router/router.hpp"

namespace kestova::views {

namespace {

// The size is passed along because a string_view need not end in a null byte.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString local_path(const QString& picked) {
    const QUrl url(picked);
    return url.isLocalFile() ? url.toLocalFile() : picked;
}

QString unknown_artist() { return q(l10n::L10nQml::instance()->current().artistUnknown()); }

}  // namespace

// Entries are lower case and carry no dot, because portal_type_group puts "*." in front of each:
// "mp3" becomes "*.mp3".
QStringList media_file_extensions() {
    return {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("flac"), QStringLiteral("ogg"),
            QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("wav"), QStringLiteral("aac"),
            QStringLiteral("weba"), QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("webm"),
            QStringLiteral("mkv"), QStringLiteral("mov"), QStringLiteral("avi"), QStringLiteral("ogv")};
}

const state::Provider<int> libraryRevisionProvider =
    state::Provider<int>([](state::Ref) {
        // The counter is static so that each rebuild yields a value not seen before: if the first
        // read gives 1, the read after an invalidate gives 2, and watchers see a change.
        static int revision = 0;
        return ++revision;
    }).named("libraryRevision");

LibraryAccess core_library(state::Container& container) {
    QPointer<state::Container> c(&container);
    // The path is read at each call, not captured once, so a changed database path takes effect on
    // the next operation. The throw happens inside the calling coroutine and reaches whoever
    // awaits it.
    auto db = [c]() -> std::string {
        if (!c) throw std::runtime_error("the state container is gone");
        return c->read(app::databasePathProvider);
    };
    LibraryAccess a;
    a.addFile = [db](QString path, bool video) -> QCoro::Task<int64_t> {
        const QFileInfo info(path);
        const std::string dbPath = db();
        const std::string file = info.absoluteFilePath().toStdString();
        const std::string title = app::file_title(path).toStdString();
        // A file that does not exist is still passed on, with size 0.
        const uint64_t size = info.exists() ? static_cast<uint64_t>(info.size()) : 0;
        co_return co_await ui::CorvaLib::instance().api().libraryAddFile(dbPath, file, title, video, size);
    };
    a.refreshLibrary = [c] {
        if (c) c->invalidate(libraryRevisionProvider);
    };
    a.item = [db](int64_t id) -> QCoro::Task<std::optional<api::LibraryItem>> {
        const std::string dbPath = db();
        co_return co_await ui::CorvaLib::instance().api().libraryItem(dbPath, id);
    };
    return a;
}

// The playback:: qualifier is needed: without it the call would resolve to this same function and
// recurse.
playback::QueueEntry queue_entry_of(const api::LibraryItem& item, const QString& unknownArtist) {
    return playback::queue_entry_of(item, unknownArtist);
}

// Adds the files one after another and stops at the first failure. If the second of three files
// throws, one id is kept, the library is refreshed, and the exception is rethrown without opening
// anything. On success only the first item is opened, and the result counts all added files. An
// empty list returns 0 before any refresh. The parameters are taken by value so that they live in
// the coroutine frame across the awaits.
QCoro::Task<int> open_files_into_library(QStringList picked, LibraryAccess library,
                                         std::function<QCoro::Task<void>(api::LibraryItem)> open,
                                         std::function<bool()> shown) {
    if (picked.isEmpty()) co_return 0;
    if (picked.size() > kMaxPickedFiles) picked = picked.mid(0, kMaxPickedFiles);
    std::vector<int64_t> ids;
    std::exception_ptr failure;
    for (const QString& entry : picked) {
        const QString path = local_path(entry);
        try {
            ids.push_back(co_await library.addFile(path, app::looks_like_video(path)));
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    // Files added before a failure stay in the library: the screens must show them either way.
    library.refreshLibrary();
    if (failure) std::rethrow_exception(failure);
    if (!ids.empty()) {
        std::optional<api::LibraryItem> first = co_await library.item(ids.front());
        if (first && shown()) co_await open(std::move(*first));
    }
    co_return static_cast<int>(ids.size());
}

namespace {
const state::Provider<std::shared_ptr<FocusOpener>> focusOpenerProvider =
    state::Provider<std::shared_ptr<FocusOpener>>([](state::Ref) { return std::make_shared<FocusOpener>(); })
        .named("focusOpener");
}  // namespace

// Returns a reference into the object the provider shares, so assigning to it installs an opener
// for this container alone; the video opener below is one for the whole process.
FocusOpener& focus_opener_hook(state::Container& container) { return *container.read(focusOpenerProvider); }

namespace {
VideoOpener& video_opener() {
    static VideoOpener opener;
    return opener;
}
}  // namespace

void set_video_opener(VideoOpener opener) { video_opener() = std::move(opener); }

// An opener that returns false declines the item, and playback falls through to the queue. When
// shown() is false the media still plays, but no page is pushed, since the view that asked has
// gone.
QCoro::Task<void> open_media(state::Container& container, api::LibraryItem item, bool fromStart,
                             std::function<bool()> shown) {
    QPointer<state::Container> c(&container);
    const bool video = item.video;
    if (video && video_opener()) {
        // Copied, so that set_video_opener can replace the static one while this call is
        // suspended.
        const VideoOpener opener = video_opener();
        const bool played = co_await opener(container, item, fromStart);
        if (!c) co_return;
        if (played) {
            if (shown()) c->read(router::routerProvider)->push(QStringLiteral("/listen/cinema/watch"));
            co_return;
        }
    }
    if (!video) {
        const FocusOpener focus = focus_opener_hook(container);
        if (focus) {
            const bool played = co_await focus(item, shown);
            if (played || !c) co_return;
        }
    }
    std::vector<playback::QueueEntry> entries{queue_entry_of(item, unknown_artist())};
    co_await container.notifier(playback::queueProvider).playAll(std::move(entries), 0, false, fromStart);
    if (video && c && shown()) c->read(router::routerProvider)->push(QStringLiteral("/listen/cinema/watch"));
}

// ---------------------------------------------------------------------------------------------

MediaOpener::MediaOpener(QObject* parent) : QObject(parent) {}

void MediaOpener::setContainer(state::Container* container) {
    if (container == container_) return;
    container_ = container;
    emit containerChanged();
}

// An explicitly set container wins over the one attached to the QML engine.
state::Container* MediaOpener::effectiveContainer() const {
    if (container_) return container_;
    return state::Container::attachedTo(qmlEngine(this));
}

namespace {
MediaOpener::FilePicker& file_picker() {
    static MediaOpener::FilePicker picker = pick_media_files;
    return picker;
}
}  // namespace

void MediaOpener::setFilePicker(FilePicker picker) { file_picker() = std::move(picker); }

// The task is dropped on purpose: it starts at once and goes on without an awaiter, and run()
// catches its own exceptions and reports them by signal.
void MediaOpener::openFiles(const QStringList& picked) { run(picked); }

void MediaOpener::pickAndOpen() { pickThenRun(); }

// A cancelled dialog gives an empty list, which still goes through run() and ends in opened(0).
QCoro::Task<void> MediaOpener::pickThenRun() {
    QPointer<MediaOpener> self(this);
    QStringList picked;
    try {
        picked = co_await file_picker()(q(l10n::L10nQml::instance()->current().mediaFileTypeGroup()),
                                        media_file_extensions());
    } catch (...) {
        qWarning("the file dialog failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    if (self) co_await self->run(std::move(picked));
}

QCoro::Task<void> MediaOpener::run(QStringList picked) {
    QPointer<MediaOpener> self(this);
    try {
        state::Container* c = effectiveContainer();
        if (!c) throw std::runtime_error("no state container");
        QPointer<state::Container> container(c);
        LibraryAccess library = library_ ? *library_ : core_library(*c);
        busy_ = true;
        emit busyChanged();
        // Stands for "the view is still there": it turns false once this MediaOpener is destroyed.
        auto shown = [self] { return !self.isNull(); };
        auto open = [container, shown](api::LibraryItem item) -> QCoro::Task<void> {
            if (!container) co_return;
            co_await open_media(*container, std::move(item), false, shown);
        };
        const int added = co_await open_files_into_library(std::move(picked), std::move(library), open, shown);
        // No member may be touched after the await until self has been checked; the catch block
        // keeps the same rule.
        if (!self) co_return;
        busy_ = false;
        emit busyChanged();
        emit opened(added);
    } catch (...) {
        const QString text = state::error_text(std::current_exception());
        qWarning("opening media failed: %s", qPrintable(text));
        if (!self) co_return;
        busy_ = false;
        emit busyChanged();
        emit failed(text);
    }
}

}  // namespace kestova::views
