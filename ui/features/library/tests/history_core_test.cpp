// The play history joined with the real library, and its clearing.
#include <QtCore/QDateTime>

#include "kestova/library/history_data.hpp"
#include "kestova/library/history_model.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/playback/stores.hpp"
#include "library_support.hpp"

namespace kestova::library::testing {
namespace {

using HistoryCore = RealLibrary;

// Four plays are written straight into the playback store and read back through the real
// container. Id 987654 matches no library item, so four entries become three rows. The write
// settles before the model exists, so the model's first load already finds them.
TEST_F(HistoryCore, RowsJoinTheLibraryAndClearingEmptiesThem) {
    const auto ids = addRows(2);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Each arg() call fills the lowest-numbered marker still left, everywhere it occurs, so the
    // calls must stay in marker order: ids[0] goes in twice for %1, now - 1000 twice for %4. The
    // first entry stops at 30 of 120.5 and is unfinished, the last at 119 of 120.5 and is
    // finished.
    const QString stored = QString(R"([{"id":%1,"title":"a","kind":"audio","at":%3,"position":30,"duration":120.5},
        {"id":987654,"title":"gone","kind":"audio","at":%4},
        {"id":%2,"title":"b","kind":"audio","at":%4,"position":10},
        {"id":%1,"title":"a","kind":"audio","at":%5,"position":119,"duration":120.5}])")
                               .arg(ids[0]).arg(ids[1]).arg(now).arg(now - 1000).arg(now - 2000);
    const std::shared_ptr<playback::PlaybackStore> store = container->read(playback::playbackStoreProvider);
    const playback::PlaybackBatch batch{{QStringLiteral("kv:playHistory:v1"), stored}};
    ASSERT_TRUE(settle(store->write(batch)).value);

    HistoryModel model;
    model.setContainer(container.get());
    model.componentComplete();
    ASSERT_TRUE(spin_until([&] { return model.phase() != "loading"; }));
    ASSERT_EQ(model.phase(), "list") << model.error().toStdString();
    const auto* rows = container->read(historyProvider).value();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u) << "the entry whose media left the library is left out";
    EXPECT_EQ((*rows)[0].item.id, ids[0]);
    EXPECT_EQ((*rows)[1].item.id, ids[1]);
    EXPECT_EQ((*rows)[2].item.id, ids[0]) << "one id played twice gives two lines";
    EXPECT_FALSE((*rows)[0].finished());
    EXPECT_TRUE((*rows)[2].finished());
    EXPECT_EQ((*rows)[0].section, HistorySection::music);
    EXPECT_TRUE(model.hasRows());

    model.setFilter("cinema");
    EXPECT_EQ(model.phase(), "empty");
    EXPECT_TRUE(model.hasRows()) << "clearing stays offered while other sections have rows";
    // The filter must go before clear(): with "cinema" still set the phase is already "empty", and
    // the wait below would pass before anything was cleared.
    model.setFilter("");

    model.clear();
    ASSERT_TRUE(spin_until([&] { return model.phase() == "empty"; }));
    EXPECT_FALSE(model.hasRows());
    // Two levels of optional: the outer one holds the result of the read, the inner one the stored
    // text. Clearing leaves the key in place with an empty array.
    auto text = settle(store->read(QStringLiteral("kv:playHistory:v1")));
    ASSERT_TRUE(text.value && *text.value);
    EXPECT_EQ(**text.value, "[]");
}

// The current entry changes before the playback memory has written the play it notes (the store
// answers later): the screen lists that play once the memory says it is noted.
TEST_F(HistoryCore, RowsFollowAPlayNotedAfterTheEntryChanged) {
    // No engine: the test writes what the memory would, in the memory's order.
    container = makeContainer({state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>())});
    const auto ids = addRows(2);
    const std::shared_ptr<playback::PlaybackStore> store = container->read(playback::playbackStoreProvider);
    // Replaces the whole stored list. The first id gets the current time and each later one a
    // minute less, so times fall along the list.
    const auto played = [&](const std::vector<int64_t>& newestFirst) {
        std::vector<playback::PlayEntry> list;
        QDateTime at = QDateTime::currentDateTime();
        for (int64_t id : newestFirst) {
            playback::PlayEntry e;
            e.id = id;
            e.title = QStringLiteral("t%1").arg(id);
            e.kind = QStringLiteral("audio");
            e.at = at;
            list.push_back(e);
            at = at.addSecs(-60);
        }
        const playback::PlaybackBatch batch{{QStringLiteral("kv:playHistory:v1"), playback::encodeHistory(list)}};
        ASSERT_FALSE(settle(store->write(batch)).error);
    };
    // Gives an empty list while the provider has no value, so the waits below keep spinning.
    const auto firstIds = [&] {
        std::vector<int64_t> out;
        if (const auto* rows = container->read(historyProvider).value())
            for (const HistoryRow& r : *rows) out.push_back(r.item.id);
        return out;
    };
    played({ids[0]});
    HistoryModel model;
    model.setContainer(container.get());
    model.componentComplete();
    ASSERT_TRUE(spin_until([&] { return firstIds() == std::vector<int64_t>{ids[0]}; }));

    auto item = settle(container->read(libraryApiProvider)->item(ids[1]));
    ASSERT_TRUE(item.value && *item.value);
    settle(container->notifier(playback::queueProvider).playAll({queueEntryOf(**item.value)}));
    ASSERT_TRUE(spin_until([&] { return container->read(currentLibraryIdProvider) == ids[1]; }));
    // Lets a reload started by the entry change end while the store still holds only the first
    // play, so the new row cannot come from a read that overlaps the write.
    ASSERT_TRUE(spin_until([&] { return !container->read(historyProvider).isLoading(); }));
    played({ids[1], ids[0]});
    // Comes after the write has settled: a reload set off earlier could still read the old
    // one-play list.
    container->notifier(playback::playsNotedProvider).add();
    EXPECT_TRUE(spin_until([&] { return firstIds() == std::vector<int64_t>{ids[1], ids[0]}; }));
}

}  // namespace
}  // namespace kestova::library::testing
