// The home snapshots against the real core: a library of rows, a play history and saved
// positions written to the playback store as the playback memory keeps them.
#include <QtCore/QDateTime>

#include "kestova/home/home_data.hpp"
#include "kestova/home/home_screens.hpp"
#include "kestova/home/listen_home_model.hpp"
#include "kestova/home/phone_home.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/playback/stores.hpp"
#include "library_support.hpp"

namespace kestova::home::testing {
namespace {

using library::testing::RealLibrary;
using library::testing::settle;
using library::testing::spin_until;
using library::testing::fixture;
namespace fs = std::filesystem;

class HomeData : public RealLibrary {
protected:
    void SetUp() override {
        RealLibrary::SetUp();
        container = home();
    }

    // No media engine: the playback memory only reads.
    std::unique_ptr<state::Container> home(std::vector<state::Override> more = {}) {
        more.push_back(state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>()));
        return makeContainer(std::move(more));
    }

    int64_t addVideo(const std::string& title) {
        const fs::path source = fixture().tracks.front().path;
        const fs::path link = fs::path(dir.path().toStdString()) / (title + ".mkv");
        fs::create_symlink(source, link);
        auto id = settle(api().libraryAddFile(db, link.string(), title, true, fs::file_size(source)));
        EXPECT_TRUE(id.value) << id.template error_text<std::exception>();
        return id.value ? *id.value : -1;
    }

    // History entries newest first, as (id, video); each a minute older than the one before.
    void writeHistory(const std::vector<std::pair<int64_t, bool>>& plays, const std::map<int64_t, int>& positions) {
        std::vector<playback::PlayEntry> list;
        QDateTime at = QDateTime::currentDateTime();
        for (const auto& [id, video] : plays) {
            playback::PlayEntry e;
            e.id = id;
            e.title = QStringLiteral("t%1").arg(id);
            e.kind = video ? QStringLiteral("video") : QStringLiteral("audio");
            e.at = at;
            e.duration = 200;
            list.push_back(e);
            at = at.addSecs(-60);
        }
        playback::PlaybackBatch batch{{QStringLiteral("kv:playHistory:v1"), playback::encodeHistory(list)}};
        for (const auto& [id, secs] : positions) batch.emplace_back(playback::positionKey(id), QString::number(secs));
        auto store = container->read(playback::playbackStoreProvider);
        auto w = settle(store->write(batch));
        ASSERT_FALSE(w.error) << w.template error_text<std::exception>();
    }

    template <class P>
    auto value(state::Container& c, const P& p) {
        c.invalidate(p);
        EXPECT_TRUE(spin_until([&] { return !c.read(p).isLoading(); }));
        const auto& v = c.read(p);
        EXPECT_FALSE(v.hasError()) << v.errorText().toStdString();
        return *v.value();
    }

    static std::vector<int64_t> ids(const std::vector<api::LibraryItem>& items) {
        std::vector<int64_t> out;
        for (const auto& i : items) out.push_back(i.id);
        return out;
    }
};

TEST_F(HomeData, EmptyOnlyWithoutHistoryAndWithoutTracks) {
    const home::HomeData none = value(*container, homeProvider);
    EXPECT_TRUE(none.resume.empty());
    EXPECT_TRUE(none.lists.empty());
    EXPECT_TRUE(none.empty);

    const PhoneHome phone = value(*container, phoneHomeProvider);
    EXPECT_TRUE(phone.isEmpty);
    EXPECT_TRUE(phone.dailyMix.empty());
    EXPECT_FALSE(phone.randomAlbum);
    EXPECT_EQ(phone.favoriteCount, 0);
    // The empty mix is stored, with an empty list of ids.
    auto stored = settle(container->read(playback::playbackStoreProvider)->read(QString::fromLatin1(kDailyMixKey)));
    ASSERT_TRUE(stored.value && *stored.value);
    EXPECT_TRUE((*stored.value)->endsWith(QStringLiteral("\"ids\":[]}"))) << (*stored.value)->toStdString();

    addRows(1);
    const home::HomeData one = value(*container, homeProvider);
    EXPECT_FALSE(one.empty);
    ASSERT_EQ(one.lists.size(), 1u);
    EXPECT_EQ(one.lists[0].kind, AutoListKind::recentlyAdded);
}

TEST_F(HomeData, PlayedHistoryGivesResumeItemsAndLists) {
    const std::vector<int64_t> t = addRows(8);
    const int64_t film = addVideo("Film");
    const int64_t gone = 987654;  // deleted from the library
    auto lib = container->read(library::libraryApiProvider);
    for (int64_t id : {t[6], t[7]}) ASSERT_FALSE(settle(lib->setFavorite(id, true)).error);

    // Newest first: t0 three times (only its newest entry places it), the film ten times, a
    // deleted id, t1 without a position, t2, t3 (the fourth resumable item).
    std::vector<std::pair<int64_t, bool>> plays = {{t[0], false}, {gone, false}, {t[0], false}};
    for (int i = 0; i < 10; ++i) plays.push_back({film, true});
    plays.insert(plays.end(), {{t[1], false}, {t[2], false}, {t[0], false}, {t[3], false}, {t[2], false}});
    writeHistory(plays, {{t[0], 40}, {film, 300}, {gone, 20}, {t[2], 10}, {t[3], 15}});

    // The film is known to the cinema catalogue, t2 is an audiobook part.
    api::CinemaItem cinema;
    cinema.kind = api::CinemaKind::film;
    api::FocusItem focus;
    focus.program = "Book";
    const CinemaLookup cinemaLookup = [film, cinema](int64_t id) -> QCoro::Task<std::optional<api::CinemaItem>> {
        if (id != film) co_return std::nullopt;
        co_return cinema;
    };
    const FocusLookup focusLookup = [t, focus](int64_t id) -> QCoro::Task<std::optional<api::FocusItem>> {
        if (id != t[2]) co_return std::nullopt;
        co_return focus;
    };
    auto c = home({state::overrideWithValue(cinemaLookupProvider, cinemaLookup),
                   state::overrideWithValue(focusLookupProvider, focusLookup)});
    const home::HomeData data = value(*c, homeProvider);

    ASSERT_EQ(data.resume.size(), 3u);
    EXPECT_EQ(data.resume[0].item.id, t[0]);
    EXPECT_EQ(data.resume[0].position, seconds(40));
    EXPECT_FALSE(data.resume[0].cinema || data.resume[0].focus);
    EXPECT_EQ(data.resume[1].item.id, film);
    EXPECT_TRUE(data.resume[1].cinema && !data.resume[1].focus);
    EXPECT_EQ(data.resume[2].item.id, t[2]);
    EXPECT_TRUE(data.resume[2].focus && !data.resume[2].cinema);
    EXPECT_FALSE(data.empty);

    ASSERT_EQ(data.lists.size(), 3u);
    EXPECT_EQ(data.lists[0].kind, AutoListKind::mostPlayed);
    // Audio plays only (the film's ten do not count); the deleted id is dropped, not replaced.
    EXPECT_EQ(ids(data.lists[0].tracks), (std::vector<int64_t>{t[0], t[2], t[1], t[3]}));
    EXPECT_EQ(data.lists[0].count, 4);
    EXPECT_EQ(data.lists[1].kind, AutoListKind::recentlyAdded);
    EXPECT_EQ(data.lists[1].tracks.front().id, t[7]);  // music tracks only, newest first
    EXPECT_EQ(data.lists[1].count, 8);
    EXPECT_EQ(data.lists[2].kind, AutoListKind::favorites);
    EXPECT_EQ(data.lists[2].count, 2);

    // The phone snapshot walks the same history: distinct items with or without a position.
    const PhoneHome phone = value(*c, phoneHomeProvider);
    std::vector<int64_t> resumed;
    for (const auto& r : phone.resume) resumed.push_back(r.item.id);
    EXPECT_EQ(resumed, (std::vector<int64_t>{t[0], film, t[1], t[2], t[3]}));
    EXPECT_EQ(phone.resume[2].position, seconds(0));
    ASSERT_EQ(phone.recentPlays.size(), 3u);
    EXPECT_EQ(phone.recentPlays[1].item.id, film);
    EXPECT_EQ(ids(phone.mostPlayed), (std::vector<int64_t>{t[0], t[2], t[1], t[3]}));
    EXPECT_EQ(phone.favoriteCount, 2);
    EXPECT_EQ(phone.addedThisMonth, 8);
    EXPECT_EQ(phone.days.size(), 7u);
    EXPECT_FALSE(phone.isEmpty);
    EXPECT_FALSE(phone.dailyMix.empty());
}

// The current entry changes before the playback memory has written the play it notes (the store
// answers later): both homes show that play once the memory says it is noted.
TEST_F(HomeData, AHomeFollowsAPlayNotedAfterTheEntryChanged) {
    const std::vector<int64_t> t = addRows(2);
    writeHistory({{t[0], false}}, {});
    const auto played = [&]() -> std::pair<std::vector<int64_t>, std::vector<int64_t>> {
        const auto* home = container->read(homeProvider).value();
        const auto* phone = container->read(phoneHomeProvider).value();
        if (!home || !phone || home->lists.empty() || home->lists[0].kind != AutoListKind::mostPlayed) return {};
        std::vector<int64_t> recent;
        for (const auto& r : phone->recentPlays) recent.push_back(r.item.id);
        return {ids(home->lists[0].tracks), recent};
    };
    const auto shows = [&](const std::vector<int64_t>& mostPlayed, const std::vector<int64_t>& recent) {
        return spin_until([&] { return played() == std::make_pair(mostPlayed, recent); });
    };
    ASSERT_TRUE(shows({t[0]}, {t[0]}));

    // No engine: the test writes what the memory would, in the memory's order.
    auto item = settle(container->read(library::libraryApiProvider)->item(t[1]));
    ASSERT_TRUE(item.value && *item.value);
    settle(container->notifier(playback::queueProvider).playAll({library::queueEntryOf(**item.value)}));
    ASSERT_TRUE(spin_until([&] { return container->read(currentLibraryIdProvider) == t[1]; }));
    ASSERT_TRUE(spin_until([&] {
        return !container->read(homeProvider).isLoading() && !container->read(phoneHomeProvider).isLoading();
    }));
    writeHistory({{t[1], false}, {t[0], false}}, {});
    container->notifier(playback::playsNotedProvider).add();
    EXPECT_TRUE(shows({t[1], t[0]}, {t[1], t[0]})) << played().first.size() << " " << played().second.size();
}

TEST_F(HomeData, FavouritesListFiftyWithTheRealTotal) {
    const std::vector<int64_t> t = addRows(120, "Fav");
    auto lib = container->read(library::libraryApiProvider);
    for (int64_t id : t) ASSERT_FALSE(settle(lib->setFavorite(id, true)).error);
    const home::HomeData data = value(*container, homeProvider);
    ASSERT_EQ(data.lists.size(), 2u);
    EXPECT_EQ(data.lists[1].kind, AutoListKind::favorites);
    EXPECT_EQ(data.lists[1].tracks.size(), 50u);
    EXPECT_EQ(data.lists[1].count, 120);
    EXPECT_EQ(data.lists[0].tracks.size(), 50u);  // recently added: one page
    EXPECT_EQ(data.lists[0].count, 50);
}

TEST_F(HomeData, DailyMixIsKeptForTheDayPart) {
    addRows(25);
    const PhoneHome first = value(*container, phoneHomeProvider);
    ASSERT_FALSE(first.dailyMix.empty());
    // A second computation in the same day part reuses the stored mix as it is.
    const PhoneHome again = value(*container, phoneHomeProvider);
    EXPECT_EQ(ids(again.dailyMix), ids(first.dailyMix));
    EXPECT_EQ(first.discover.size(), 25u);  // never played, in the order of the day
    EXPECT_EQ(ids(again.discover), ids(first.discover));

    // A stored mix of another day part is replaced by a new one, which is stored.
    auto store = container->read(playback::playbackStoreProvider);
    const QString other = daily_mix_text(QStringLiteral("1999-01-01"), 0, first.dailyMix);
    ASSERT_FALSE(settle(store->write({{QString::fromLatin1(kDailyMixKey), other}})).error);
    const PhoneHome renewed = value(*container, phoneHomeProvider);
    auto stored = settle(store->read(QString::fromLatin1(kDailyMixKey)));
    ASSERT_TRUE(stored.value && *stored.value);
    EXPECT_NE(**stored.value, other);
    EXPECT_TRUE(reusable_daily_mix(**stored.value, playback::ListenJournal::dayKey(QDateTime::currentDateTime()),
                                   renewed.dayPart, renewed.dailyMix));
}

}  // namespace
}  // namespace kestova::home::testing

namespace kestova::home::testing {
namespace {

// Playing a mix leaves missing tracks out and sets the queue's shuffle mode first.
TEST_F(HomeData, PlayingAMixSkipsMissingTracks) {
    std::vector<api::LibraryItem> items(5);
    for (int i = 0; i < 5; ++i) {
        items[static_cast<size_t>(i)].id = i + 1;
        items[static_cast<size_t>(i)].title = "m" + std::to_string(i + 1);
        items[static_cast<size_t>(i)].path = "/nowhere/m" + std::to_string(i + 1) + ".mp3";
    }
    items[1].missing = true;
    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    auto queue = [&]() -> const playback::QueueState& { return container->read(playback::queueProvider); };

    // Only missing tracks: nothing happens, the shuffle mode stays.
    std::vector<api::LibraryItem> gone{items[1]};
    ASSERT_FALSE(settle(playLibraryItems(*container, en, gone, true, 0)).error);
    EXPECT_TRUE(queue().entries.empty());
    EXPECT_FALSE(queue().shuffle);
    // A tap on the missing track does nothing either.
    ASSERT_FALSE(settle(playLibraryItems(*container, en, items, false, 1)).error);
    EXPECT_TRUE(queue().entries.empty());

    // The fifth row with the second missing: the fourth playable entry, the whole list queued.
    settle(playLibraryItems(*container, en, items, false, 4));
    ASSERT_EQ(queue().entries.size(), 4u);
    ASSERT_NE(queue().current(), nullptr);
    EXPECT_EQ(queue().current()->title, "m5");
    EXPECT_FALSE(queue().shuffle);

    // "Shuffle" switches the mode on and starts from the first track.
    settle(playLibraryItems(*container, en, items, true, 0));
    EXPECT_TRUE(queue().shuffle);
    ASSERT_NE(queue().current(), nullptr);
    EXPECT_EQ(queue().current()->title, "m1");
}

}  // namespace
}  // namespace kestova::home::testing

namespace kestova::home::testing {
namespace {

// An audiobook part in the history: the resume card knows it from the focus catalogue, names it
// Focus, offers no album page, and resumes it with its programme in listening order.
TEST_F(HomeData, AnAudiobookPartResumesAsFocusWithItsProgramme) {
    const fs::path book = fixture().chapteredBook;
    auto added = settle(api().libraryAddFile(db, book.string(), "Starlight", false, fs::file_size(book)));
    ASSERT_TRUE(added.value) << added.error_text<std::exception>();
    const int64_t id = *added.value;
    writeHistory({{id, false}}, {{id, 18}});
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));

    ListenHomeModel model;
    model.setContainer(container.get());
    model.setWindowWidth(1280);
    model.componentComplete();
    ASSERT_TRUE(spin_until([&] { return model.resume().size() == 1; }));
    const QVariantMap card = model.resume()[0].toMap();
    l10n::L10nQml::instance()->setPreferredLanguage(QString());
    EXPECT_EQ(card["kind"].toString(), QStringLiteral("Resume · Focus"));
    EXPECT_EQ(card["resumeLabel"].toString(), QStringLiteral("Resume at 0:18"));
    EXPECT_FALSE(card["hasAlbum"].toBool());

    model.resumeAt(0);
    auto queue = [&]() -> const playback::QueueState& { return container->read(playback::queueProvider); };
    ASSERT_TRUE(spin_until([&] { return queue().current() != nullptr; }));
    EXPECT_EQ(queue().current()->libraryId, id);
    EXPECT_EQ(queue().current()->focusKey, QStringLiteral("audiobook:starlight"));
}

}  // namespace
}  // namespace kestova::home::testing
