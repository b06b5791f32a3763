// The library's health: the core's health calls as one service, the providers of its results, the
// missing-file groups the user chose to hide, and the pure rules of the two health screens.
//
// - HealthApi: one core call per operation; every failure reaches the caller unchanged
//   (ui::CoreError with the core's text; ui::StateError("library") before the core is loaded).
// - healthCountsProvider (the frame's, so the sidebar and the screens share one value; none on any
//   failure), missingProvider, duplicatesProvider: kept for the life of the app; the library
//   refresh invalidates them (ranks 80 and 90, registered by this file).
// - missingDismissedProvider: the hidden group keys, insertion-ordered, stored under the settings
//   key "missingDismissed" as a JSON array of texts. The state is set before the write, so a failed
//   write keeps the change on screen and fails the caller. A failed read hides nothing.
// - duplicateKey / keptOf / recoverableBytes: keep choices are keyed by the smallest version id.
//   Sizes and their sums saturate at the largest signed 64-bit value.
// - commonFolder / volumeLabel: the path texts of the missing-files cards.
// - qualityLabel: "1080p MKV", "MP3 320 kb/s", "FLAC".
//
// UI thread only.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/shell/shell_services.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

class HealthApi {
public:
    virtual ~HealthApi() = default;
    virtual QCoro::Task<bool> check(int64_t id) = 0;
    virtual QCoro::Task<api::HealthCounts> counts() = 0;
    virtual QCoro::Task<std::vector<api::MissingGroupInfo>> missing() = 0;
    virtual QCoro::Task<std::vector<api::DuplicateSet>> duplicates() = 0;
    virtual QCoro::Task<void> setAside(int64_t kept, int64_t setAside, bool toRecycleBin) = 0;
    virtual QCoro::Task<void> remove(std::vector<int64_t> ids) = 0;
    virtual QCoro::Task<void> relocate(int64_t id, QString path) = 0;
    virtual QCoro::Task<uint32_t> relocateFound(std::vector<int64_t> ids, QStringList paths) = 0;
    virtual QCoro::Task<api::RelocateResult> relocateIn(std::vector<int64_t> ids, QString folder) = 0;
};
extern const state::Provider<std::shared_ptr<HealthApi>> healthApiProvider;

using shell::healthCountsProvider;
extern const state::FutureProvider<std::vector<api::MissingGroupInfo>> missingProvider;
extern const state::FutureProvider<std::vector<api::DuplicateSet>> duplicatesProvider;

// Hidden missing-file groups, in the order they were hidden.
struct DismissedState {
    std::vector<QString> keys;
    bool loaded = false;
    QString error;  // the failed read; nothing is hidden then
    bool contains(const QString& key) const;
    bool operator==(const DismissedState&) const = default;
};
class MissingDismissedController : public state::Notifier<DismissedState> {
public:
    DismissedState build(state::Ref ref) override;
    QCoro::Task<void> dismiss(QString key);
    QCoro::Task<void> showAll();

private:
    QCoro::Task<void> save(std::vector<QString> keys);
    std::shared_ptr<SerialQueue> queue_;
    std::optional<state::Ref> ref_;
};
extern const state::NotifierProvider<MissingDismissedController> missingDismissedProvider;
// The stored value as a key set: the texts of an array, once each, in order; anything else empty.
std::vector<QString> dismissed_keys_of(const QJsonValue& stored);

// Duplicate sets. `choices` maps duplicateKey to the chosen library id.
using KeepChoices = std::map<QString, int64_t>;
QString duplicateKey(const api::DuplicateSet& set);
int64_t keptOf(const api::DuplicateSet& set, const KeepChoices& choices);
int64_t recoverableBytes(const std::vector<api::DuplicateSet>& sets, const KeepChoices& choices);
int64_t saturated_size(uint64_t bytes);
QString qualityLabel(const api::DuplicateVersion& version);

QString commonFolder(const QStringList& paths);
QString volumeLabel(const QString& volume);

// The pickers of the repair flows: a file (one type group with that label) and a folder.
using LocateFilePicker = std::function<QCoro::Task<std::optional<QString>>(QString label)>;
using SearchFolderPicker = std::function<QCoro::Task<std::optional<QString>>()>;
extern const state::Provider<LocateFilePicker> locateFilePickerProvider;
extern const state::Provider<SearchFolderPicker> searchFolderPickerProvider;
// The extensions the locate picker offers.
QStringList locate_extensions();

// Whether durations can be read (the indexer found its prober); true when the status fails.
extern const state::FutureProvider<bool> durationsReadableProvider;

}  // namespace kestova::library
