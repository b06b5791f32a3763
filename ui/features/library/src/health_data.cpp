/*
 * Links the library's repair screens to the core library and holds the rules they share. Providers
 * load missing groups and duplicate sets through a HealthApi that forwards to the core, and
 * library refresh hooks invalidate both. The keys of hidden groups live in one settings entry,
 * which their controller loads and changes through a serial queue, so that a change builds on the
 * loaded set. The other functions are plain calculations over duplicate sets, paths and volume
 * names, next to providers for the pickers and the prober flag.
 */
#include "kestova/library/health_data.hpp"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonValue>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <limits>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/views/open_media.hpp"

Q_LOGGING_CATEGORY(kvHealth, "kestova.library.health")

namespace kestova::library {

namespace {

// Looks the library up on each call, so an API object created before the core is initialized works
// once it is. The callers are coroutines, so the StateError reaches whoever awaits the task.
ui::CorvaLibApiImpl& ready() {
    if (!ui::CorvaLib::instance().initialized()) throw ui::StateError("library");
    return ui::CorvaLib::instance().api();
}

// Holds no state. Arguments are converted into named locals, which live in the coroutine frame and
// so stay valid while the core call is suspended.
class CorvaHealthApi final : public HealthApi {
public:
    QCoro::Task<bool> check(int64_t id) override { co_return co_await ready().healthCheck(id); }
    QCoro::Task<api::HealthCounts> counts() override { co_return co_await ready().healthCounts(); }
    QCoro::Task<std::vector<api::MissingGroupInfo>> missing() override { co_return co_await ready().healthMissing(); }
    QCoro::Task<std::vector<api::DuplicateSet>> duplicates() override {
        co_return co_await ready().healthDuplicates();
    }
    QCoro::Task<void> setAside(int64_t kept, int64_t setAside, bool toRecycleBin) override {
        co_await ready().healthSetAside(kept, setAside, toRecycleBin);
    }
    QCoro::Task<void> remove(std::vector<int64_t> ids) override {
        const api::Ids list(ids.begin(), ids.end());
        co_await ready().healthRemove(list);
    }
    QCoro::Task<void> relocate(int64_t id, QString path) override {
        const std::string p = path.toStdString();
        co_await ready().healthRelocate(id, p);
    }
    // The two lists are parallel: the id at index i belongs to the path at index i. Both are
    // copied whole and in order, since dropping an entry from one would shift the later pairs.
    QCoro::Task<uint32_t> relocateFound(std::vector<int64_t> ids, QStringList paths) override {
        const api::Ids list(ids.begin(), ids.end());
        api::Texts texts;
        for (const QString& p : paths) texts.push_back(p.toStdString());
        co_return co_await ready().healthRelocateFound(list, texts);
    }
    QCoro::Task<api::RelocateResult> relocateIn(std::vector<int64_t> ids, QString folder) override {
        const api::Ids list(ids.begin(), ids.end());
        const std::string f = folder.toStdString();
        co_return co_await ready().healthRelocateIn(list, f);
    }
};

// Registers both hooks once, during static initialization. The lambdas name providers that are
// defined further down, which works because they use them when a hook runs and not while it is
// being registered.
const bool kHooks = [] {
    add_library_refresh_hook(80, [](state::Container& c) { c.invalidate(missingProvider); });
    add_library_refresh_hook(90, [](state::Container& c) { c.invalidate(duplicatesProvider); });
    return true;
}();

}  // namespace

const state::Provider<std::shared_ptr<HealthApi>> healthApiProvider =
    state::Provider<std::shared_ptr<HealthApi>>([](state::Ref) -> std::shared_ptr<HealthApi> {
        // The static makes every container share one instance, which is possible because the class
        // keeps no state.
        static const auto api = std::make_shared<CorvaHealthApi>();
        return api;
    }).named("healthApi");

const state::FutureProvider<std::vector<api::MissingGroupInfo>> missingProvider =
    state::FutureProvider<std::vector<api::MissingGroupInfo>>(
        [](state::Ref ref) -> QCoro::Task<std::vector<api::MissingGroupInfo>> {
            (void)kHooks;
            // The local shared_ptr keeps the API object alive in the coroutine frame until the
            // core has answered.
            const std::shared_ptr<HealthApi> api = ref.watch(healthApiProvider);
            co_return co_await api->missing();
        })
        .named("missing");

const state::FutureProvider<std::vector<api::DuplicateSet>> duplicatesProvider =
    state::FutureProvider<std::vector<api::DuplicateSet>>(
        [](state::Ref ref) -> QCoro::Task<std::vector<api::DuplicateSet>> {
            (void)kHooks;
            const std::shared_ptr<HealthApi> api = ref.watch(healthApiProvider);
            co_return co_await api->duplicates();
        })
        .named("duplicates");

// ---------------------------------------------------------------------------------------------
// Hidden groups

bool DismissedState::contains(const QString& key) const { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

// Accepts whatever the settings hold. Anything but an array gives an empty list, entries that are
// not strings are skipped, and a repeated key keeps its first position: ["a", 3, "a", "b"] becomes
// a, b.
std::vector<QString> dismissed_keys_of(const QJsonValue& stored) {
    std::vector<QString> keys;
    if (!stored.isArray()) return keys;
    for (const QJsonValue& v : stored.toArray()) {
        if (!v.isString()) continue;
        const QString key = v.toString();
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

// Returns a state that is not yet loaded; the stored keys arrive later through setState.
DismissedState MissingDismissedController::build(state::Ref ref) {
    ref_ = ref;
    queue_ = std::make_shared<SerialQueue>();
    // This copy is captured by the load task. It keeps the queue alive for that task and tells
    // which build started it.
    auto queue = queue_;
    const SettingsAccess settings = ref.read(settingsAccessProvider);
    // The load is the queue's first task: a change waits for the set it changes.
    queue->run([this, alive = lifetime(), queue, settings]() -> QCoro::Task<void> {
        DismissedState next;
        // Set before the read, so a failed read also ends as loaded, with no keys and an error
        // text.
        next.loaded = true;
        try {
            const QJsonValue stored = co_await settings.read(QStringLiteral("missingDismissed"));
            next.keys = dismissed_keys_of(stored);
        } catch (...) {
            next.error = state::error_text(std::current_exception());
            qCWarning(kvHealth) << "hidden groups not read:" << next.error;
        }
        // The lifetime is tested first because queue_ is a member and may be read only while the
        // controller exists. The queue comparison drops the result of a load that an earlier build
        // started.
        if (!alive.expired() && queue == queue_) setState(next);
    });
    return DismissedState{};
}

// The current keys are read inside the queued task, not at the time of the call. With {a} stored,
// quick calls for b and c therefore end in {a, b, c} instead of the second overwriting the first.
QCoro::Task<void> MissingDismissedController::dismiss(QString key) {
    auto queue = queue_;
    std::function<QCoro::Task<void>()> work = [this, alive = lifetime(), key]() -> QCoro::Task<void> {
        if (alive.expired()) co_return;  // the earlier tasks of the queue outlived the controller
        std::vector<QString> keys = state().keys;
        // A key that is already hidden is not added again, though the list is still saved.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        co_await save(std::move(keys));
    };
    co_await queue->run(std::move(work));
}

// Goes through the same queue as dismiss, so a hide requested earlier finishes first and cannot
// bring its key back after the list was emptied.
QCoro::Task<void> MissingDismissedController::showAll() {
    auto queue = queue_;
    std::function<QCoro::Task<void>()> work = [this, alive = lifetime()]() -> QCoro::Task<void> {
        if (alive.expired()) co_return;  // the earlier tasks of the queue outlived the controller
        std::vector<QString> none;
        co_await save(std::move(none));
    };
    co_await queue->run(std::move(work));
}

// Call it only from a task of the queue, otherwise two saves could interleave. The new state is
// published before the write is awaited, so listeners need not wait for the settings.
QCoro::Task<void> MissingDismissedController::save(std::vector<QString> keys) {
    DismissedState next;
    next.keys = keys;
    next.loaded = true;
    setState(next);
    QJsonArray array;
    for (const QString& k : keys) array.append(k);
    const SettingsAccess settings = ref_->read(settingsAccessProvider);
    co_await settings.write(QStringLiteral("missingDismissed"), QJsonValue(array));
}

const state::NotifierProvider<MissingDismissedController> missingDismissedProvider =
    state::NotifierProvider<MissingDismissedController>().named("missingDismissed");

// ---------------------------------------------------------------------------------------------
// Duplicate sets

QString duplicateKey(const api::DuplicateSet& set) {
    if (set.versions.empty()) return QString();
    int64_t smallest = set.versions.front().item.id;
    for (const auto& v : set.versions) smallest = std::min(smallest, v.item.id);
    return QString::number(smallest);
}

// A stored choice counts only while its item is still one of the versions. Otherwise the first
// version is kept, and an empty set gives 0.
int64_t keptOf(const api::DuplicateSet& set, const KeepChoices& choices) {
    if (auto it = choices.find(duplicateKey(set)); it != choices.end())
        for (const auto& v : set.versions)
            if (v.item.id == it->second) return it->second;
    return set.versions.empty() ? 0 : set.versions.front().item.id;
}

// Clamps before the cast, because an unsigned size above the int64_t maximum would turn negative.
int64_t saturated_size(uint64_t bytes) {
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return static_cast<int64_t>(std::min(bytes, kMax));
}

// Adds up the versions that are not kept. Sizes 100, 40 and 60 with the first one kept give 100.
int64_t recoverableBytes(const std::vector<api::DuplicateSet>& sets, const KeepChoices& choices) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t sum = 0;
    for (const auto& set : sets) {
        const int64_t kept = keptOf(set, choices);
        for (const auto& v : set.versions) {
            if (v.item.id == kept) continue;
            const int64_t size = saturated_size(v.sizeBytes);
            // Testing against kMax - sum avoids the overflow that testing sum + size would cause.
            // Neither value is negative, so the subtraction stays in range, and a sum that has
            // reached kMax remains there.
            sum = size > kMax - sum ? kMax : sum + size;
        }
    }
    return sum;
}

QString qualityLabel(const api::DuplicateVersion& v) {
    const QString format = v.format ? QString::fromStdString(*v.format).toUpper() : QString();
    auto joined = [](QStringList parts) {
        // Drops empty parts so that join leaves no stray space: a video without a height shows
        // just its format.
        parts.removeAll(QString());
        return parts.join(QLatin1Char(' '));
    };
    // Video reads like "1080p MP4" and lossy audio like "MP3 320 kb/s". Lossless audio, or audio
    // with no known bit rate, shows the format alone.
    if (v.item.video) return joined({v.height ? QStringLiteral("%1p").arg(*v.height) : QString(), format});
    if (!v.lossless && v.kbps) return joined({format, QStringLiteral("%1 kb/s").arg(*v.kbps)});
    return format;
}

// ---------------------------------------------------------------------------------------------
// Paths

QString commonFolder(const QStringList& paths) {
    // Compares whole path pieces, not characters: /m/ab/x.mp3 and /m/abc/y.mp3 share /m, not
    // /m/ab.
    if (paths.isEmpty()) return QString();
    static const QRegularExpression kSeparators(QStringLiteral("[\\\\/]"));
    // Paths are split at both kinds of slash, but the result is joined with one: a backslash if
    // the first path contains any, else a forward slash.
    const QChar separator = paths.front().contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    auto folderPieces = [](const QString& path) {
        QStringList pieces = path.split(kSeparators);
        // The last piece is the file name. A split yields at least one piece, so there is
        // something to remove.
        pieces.removeLast();
        return pieces;
    };
    QStringList prefix = folderPieces(paths.front());
    for (qsizetype i = 1; i < paths.size() && !prefix.isEmpty(); ++i) {
        const QStringList pieces = folderPieces(paths[i]);
        // Pieces are compared from the left with case respected, and the first difference ends the
        // shared part.
        qsizetype same = 0;
        while (same < prefix.size() && same < pieces.size() && prefix[same] == pieces[same]) ++same;
        prefix = prefix.mid(0, same);
    }
    QString out = prefix.join(separator);
    // A single piece is usually a root, which needs its separator: the empty piece before "/a.mp3"
    // becomes "/", and "C:" becomes "C:\". Paths on different drives share no piece and give an
    // empty string.
    if (prefix.size() == 1) out += separator;
    return out;
}

QString volumeLabel(const QString& volume) {
    // Matches a bare drive only. "D:\" is shortened to "D:", while "D:\Music" and "/mnt/usb" are
    // returned unchanged.
    static const QRegularExpression kDrive(QStringLiteral("^([A-Za-z]:)[\\\\/]?$"));
    const QRegularExpressionMatch m = kDrive.match(volume);
    return m.hasMatch() ? m.captured(1) : volume;
}

// ---------------------------------------------------------------------------------------------
// Pickers and the prober flag

QStringList locate_extensions() {
    return {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("flac"), QStringLiteral("ogg"),
            QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("wav"), QStringLiteral("aac"),
            QStringLiteral("weba"), QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("webm"),
            QStringLiteral("mkv"), QStringLiteral("mov"), QStringLiteral("avi"), QStringLiteral("ogv")};
}

const state::Provider<LocateFilePicker> locateFilePickerProvider = state::Provider<LocateFilePicker>([](state::Ref) {
    return LocateFilePicker([](QString label) -> QCoro::Task<std::optional<QString>> {
        const QStringList picked = co_await views::pick_media_files(label, locate_extensions());
        // An empty pick becomes nullopt, which locateMissing takes as cancelled. Of several picked
        // files only the first is used.
        if (picked.isEmpty()) co_return std::nullopt;
        co_return picked.first();
    });
}).named("locateFilePicker");

const state::Provider<SearchFolderPicker> searchFolderPickerProvider =
    state::Provider<SearchFolderPicker>([](state::Ref) {
        return SearchFolderPicker([]() -> QCoro::Task<std::optional<QString>> { co_return co_await pick_folder_portal(); });
    }).named("searchFolderPicker");

// Gives false only when a status answer says that ffmpeg was not found. A failed status call
// proves nothing about ffmpeg, so it is logged and counts as readable.
const state::FutureProvider<bool> durationsReadableProvider =
    state::FutureProvider<bool>([](state::Ref ref) -> QCoro::Task<bool> {
        const std::shared_ptr<IndexerApi> indexer = ref.read(indexerApiProvider);
        try {
            const api::IndexStatus status = co_await indexer->status();
            co_return status.ffmpegFound;
        } catch (const std::exception& e) {
            qCWarning(kvHealth) << "indexer status failed:" << e.what();
            co_return true;
        }
    }).named("durationsReadable");

}  // namespace kestova::library
