// A settings store in memory and a scripted library for the mixer's tests and benchmarks.
#pragma once

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kestova/core_client/stores.hpp"
#include "kestova/dj/dj_controller.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/stores.hpp"

namespace kestova::dj {

// Stands in for the mixer's settings store and music library, and builds the provider overrides
// that put both under a real mixer. Settings are held as encoded text: JSON writes are encoded and
// pass through the text write, while JSON reads decode the map directly. Tests steer failures and
// delays through public fields, which the coroutines consult when they run. The overrides share
// ownership of the caller's two objects, so a test can keep changing them after the mixer has
// started.
class MemorySettings final : public playback::SettingsStore {
public:
    std::map<QString, QString> texts;
    std::set<QString> failingWrites;
    // Consulted by readText alone; read still returns the stored value for a key listed here.
    std::set<QString> failingReads;
    // With 2 for a key, two readText calls throw and the third returns the text; the entry then
    // stays at 0.
    std::map<QString, int> readFailuresLeft;  // reads of the key that fail before it reads again
    // Counts successful writes only, since a failing key throws before the increment.
    int writes = 0;
    QCoro::Task<QJsonValue> read(QString key) override {
        auto it = texts.find(key);
        if (it == texts.end()) co_return QJsonValue(QJsonValue::Null);
        // Text that does not decode gives JSON null, the same result as a missing key.
        co_return ui::CorvaSettingsStore::decode(it->second).value_or(QJsonValue());
    }
    QCoro::Task<void> write(QString key, QJsonValue value) override {
        co_await writeText(key, ui::CorvaSettingsStore::encode(value));
    }
    QCoro::Task<std::optional<QString>> readText(QString key) override {
        // Checked before the countdown, so a key in both collections fails without using up its
        // remaining count.
        if (failingReads.count(key)) throw std::runtime_error("the database is locked");
        if (auto left = readFailuresLeft.find(key); left != readFailuresLeft.end() && left->second > 0) {
            --left->second;
            throw std::runtime_error("the database is locked");
        }
        auto it = texts.find(key);
        if (it == texts.end()) co_return std::nullopt;
        // A copy of the task's type: QCoro moves from an lvalue of another type in co_return.
        std::optional<QString> text = it->second;
        co_return text;
    }
    QCoro::Task<void> writeText(QString key, QString json) override {
        if (failingWrites.count(key)) throw std::runtime_error("disk full");
        ++writes;
        texts[key] = json;
        co_return;
    }
    // An absent key and a stored empty text both come back as an empty string.
    std::string at(const QString& key) const {
        auto it = texts.find(key);
        return it == texts.end() ? std::string() : it->second.toStdString();
    }
};

class ScriptedLibrary final : public ui::LibraryApi {
public:
    std::vector<api::LibraryItem> items;
    bool hold = false;     // every listing waits while set
    bool failing = false;  // every listing fails while set
    // The hold flag is polled every 5 ms through this object, so the library must outlive a
    // waiting listing. The failure flag and the items are looked at only after release: a test can
    // hold a listing, set failing, then let it go to see it throw.
    QCoro::Task<api::LibraryPage> tracks(ui::TracksQuery q) override {
        while (hold) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (failing) throw std::runtime_error("the library is locked");
        api::LibraryPage page;
        // With 5 items, offset 4 and limit 2 give one item; offset 5 gives an empty page.
        for (std::size_t i = q.offset; i < items.size() && page.items.size() < q.limit; ++i)
            page.items.push_back(items[i]);
        // The size of the whole list, not of this page, so the caller can tell that more remain.
        page.total = items.size();
        co_return page;
    }
    // Lookups find nothing, even for an entry present in items; only listings read that list.
    QCoro::Task<std::optional<api::LibraryItem>> item(int64_t) override { co_return std::nullopt; }
    QCoro::Task<std::optional<api::LibraryItem>> itemByPath(std::string) override { co_return std::nullopt; }
    QCoro::Task<std::vector<api::LibraryGroup>> groups(std::string) override { co_return {}; }
    QCoro::Task<api::LibrarySummary> summary() override { co_return api::LibrarySummary{}; }
    QCoro::Task<void> notePlayed(int64_t) override { co_return; }
    // Leaves items untouched, so a later listing shows the entry as it was.
    QCoro::Task<void> setFavorite(int64_t, bool) override { co_return; }
    QCoro::Task<int64_t> addFile(std::string, bool) override { co_return 0; }
};

// The mixer over real parts: the given store and library, libmpv deck engines without sound
// output, the system's converter and the caller's wave folder.
inline std::vector<state::Override> djRealMixerOverrides(std::shared_ptr<MemorySettings> settings,
                                                         std::shared_ptr<ScriptedLibrary> library,
                                                         std::filesystem::path waves) {
    using Folder = std::optional<std::filesystem::path>;
    return {
        state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(settings)),
        state::overrideWithValue(library::libraryApiProvider, std::shared_ptr<ui::LibraryApi>(library)),
        state::overrideWithValue(djEngineFactoryProvider, DjEngineFactory([] {
            // Runs on each factory call, so no two calls share an engine.
            engine::MpvEngine::Config config;
            config.options = {{"ao", "null"}, {"vo", "null"}};
            return std::static_pointer_cast<engine::MediaEngine>(std::make_shared<engine::MpvEngine>(config));
        })),
        state::overrideWith(djDecoderProvider, state::FutureProvider<std::optional<std::string>>(
                                                   [](state::Ref) -> QCoro::Task<std::optional<std::string>> {
                                                       // A fixed path, handed over without a check that the
                                                       // program exists there.
                                                       std::optional<std::string> ffmpeg = "/usr/bin/ffmpeg";
                                                       co_return ffmpeg;
                                                   })),
        state::overrideWith(djWaveDirProvider, state::FutureProvider<Folder>([waves](state::Ref) -> QCoro::Task<Folder> {
                                // Wraps the captured path in the optional the task returns; the
                                // lambda keeps its own copy for further calls.
                                Folder copy = waves;
                                co_return copy;
                            })),
    };
}

}  // namespace kestova::dj
