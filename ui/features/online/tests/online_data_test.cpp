// The online rules (failure texts, stored preferences and recent searches, the screen address,
// stream safety, queue entries, grid layout, problem wording) and the recent-search store.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include "kestova/l10n/l10n.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/online/online_obtain.hpp"
#include "kestova/online/online_playback.hpp"
#include "kestova/online/online_screen_model.hpp"
#include "kestova/playback/stores.hpp"
#include "memory_settings.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::online;
namespace test = kestova::ui::testing;

namespace {
// Parses any JSON value, not just an object or array: the text is wrapped in an array and its
// first element returned. Text that does not parse gives an undefined value.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}
}  // namespace

// The text is cut at the first line end and trimmed, and the part before the colon is matched
// against the kinds. "  slow:took long  " becomes slow with "took long". The head "error" is
// removed although it names no kind, while "Network", with its capital, is not taken as a head and
// stays in the detail.
TEST(OnlineFailureText, KindAndFirstLineOfTheDetail) {
    const struct {
        const char* text;
        OnlineFailureKind kind;
        const char* detail;
    } cases[] = {
        {"tools: the media extractor is not installed", OnlineFailureKind::tools, "the media extractor is not installed"},
        {"unavailable: this is not a valid video id\nmore\nlines", OnlineFailureKind::unavailable, "this is not a valid video id"},
        {"  slow:took long  ", OnlineFailureKind::slow, "took long"},
        {"error: a detail", OnlineFailureKind::other, "a detail"},           // names no kind
        {"Network: down", OnlineFailureKind::other, "Network: down"},        // case-sensitive head
        {"plain failure\nsecond", OnlineFailureKind::other, "plain failure"},
        {"canceled:", OnlineFailureKind::canceled, ""},
    };
    for (const auto& c : cases) {
        const OnlineFailure f = OnlineFailure::ofText(QString::fromUtf8(c.text));
        EXPECT_EQ(f.kind(), c.kind) << c.text;
        EXPECT_EQ(f.detail(), QString::fromUtf8(c.detail)) << c.text;
    }
    // An OnlineFailure keeps its kind on the way through of(). For another exception the message
    // is read by the rule above, so "network: offline" gives network.
    const OnlineFailure kept(OnlineFailureKind::blocked, QStringLiteral("x"));
    EXPECT_EQ(OnlineFailure::of(std::make_exception_ptr(kept)).kind(), OnlineFailureKind::blocked);
    EXPECT_EQ(OnlineFailure::of(std::make_exception_ptr(std::runtime_error("network: offline"))).kind(),
              OnlineFailureKind::network);
}

TEST(OnlineSettingsRules, ReadWriteAndAutoFormat) {
    const OnlineSettings defaults;
    // A stored value that is not an object counts as nothing stored.
    EXPECT_EQ(OnlineSettings::fromJson(json("[1]")), defaults);
    // A value of the wrong type falls back to that field's default, without spoiling the others:
    // "yes" gives false, "no" gives true and 3 gives "ask". Only lyrics has the right type and is
    // taken over.
    const OnlineSettings odd = OnlineSettings::fromJson(json(R"({"autoObtain":"yes","wifiOnly":"no","lyrics":false,"format":3})"));
    EXPECT_FALSE(odd.autoObtain);
    EXPECT_TRUE(odd.wifiOnly);
    EXPECT_FALSE(odd.onlineLyrics);
    EXPECT_EQ(odd.format, QStringLiteral("ask"));
    // QJsonObject keeps its keys sorted, so the compact text can be compared as a whole. It also
    // pins the stored names, such as "lyrics" for onlineLyrics, and shows that an unset lastFormat
    // is not written.
    EXPECT_EQ(QJsonDocument(defaults.toJson().toObject()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"autoObtain":false,"format":"ask","lyrics":true,"wifiOnly":true})"));
    OnlineSettings s;
    s.lastFormat = QStringLiteral("mp3-320");
    EXPECT_EQ(OnlineSettings::fromJson(s.toJson()), s);
    // Three steps decide the format used without asking: a chosen format, else the last one used,
    // else "original". The three expectations go through them from the bottom up.
    EXPECT_EQ(defaults.autoFormat(), QStringLiteral("original"));
    EXPECT_EQ(s.autoFormat(), QStringLiteral("mp3-320"));
    s.format = QStringLiteral("mp3-128");
    EXPECT_EQ(s.autoFormat(), QStringLiteral("mp3-128"));
}

TEST(RecentSearchRules, StoredFormAndAdding) {
    // Entries that are not text or are blank are skipped, and the rest are trimmed.
    EXPECT_EQ(recent_from_json(json(R"(["abc", 4, "   ", "  x y "])")), (QStringList{"abc", "x y"}));
    EXPECT_TRUE(recent_from_json(json(R"({"a":1})")).isEmpty());
    const QStringList now{"one", "Two", "three"};
    // " two " is trimmed and matches "Two" regardless of case. The old entry goes and the new
    // spelling moves to the front, so a search appears once.
    EXPECT_EQ(recent_with(now, QStringLiteral(" two ")), (QStringList{"two", "one", "three"}));
    EXPECT_EQ(recent_with(now, QStringLiteral("   ")), now);
    // The list holds ten entries. Adding one to "0" through "9" pushes out "9", which leaves "8"
    // at the end.
    QStringList ten;
    for (int i = 0; i < 10; ++i) ten << QString::number(i);
    const QStringList eleven = recent_with(ten, QStringLiteral("new"));
    EXPECT_EQ(eleven.size(), 10);
    EXPECT_EQ(eleven.front(), QStringLiteral("new"));
    EXPECT_EQ(eleven.back(), QStringLiteral("8"));
}

TEST(OnlineAddresses, ScreenAndPlaceholders) {
    EXPECT_EQ(onlineUri(QString()), QStringLiteral("/listen/online"));
    // A space becomes "+", and "&" must be escaped because it would otherwise start another
    // parameter. Without a query the address has no "q" at all.
    EXPECT_EQ(onlineUri(QStringLiteral("a b&c")), QStringLiteral("/listen/online?q=a+b%26c"));
    EXPECT_EQ(onlineSourceUri(QStringLiteral("abcdefghijk")).toString(), QStringLiteral("kestova-online:abcdefghijk"));
    // The mark for a clip is the query part, so the video id reads the same in both addresses.
    EXPECT_EQ(onlineClipUri(QStringLiteral("abcdefghijk")).toString(), QStringLiteral("kestova-online:abcdefghijk?clip"));
}

TEST(OnlineStreamSafety, OnlyWebAddressesAndCleanHeadersReachThePlayer) {
    const playback::MediaSource source(onlineSourceUri(QStringLiteral("abcdefghijk")), QStringLiteral("T"));
    using H = std::map<QString, QString>;
    // A stream needs http or https and a host. A line break or a zero character in a header value,
    // or a space in a header name, refuses the whole stream; the header is not just left out. A
    // line break matters because it ends one header and begins the next.
    const struct {
        const char* url;
        H headers;
        bool kept;
    } cases[] = {
        {"https://media.example/a?sig=1", {{"User-Agent", "x"}, {"Referer", "https://site.example/"}}, true},
        {"http://127.0.0.1:8080/a", {}, true},
        {"file:///etc/passwd", {}, false},
        {"ftp://media.example/a", {}, false},
        {"/relative/path", {}, false},
        {"https:///nohost", {}, false},
        {"https://media.example/a", {{"User-Agent", "x\r\nX-Evil: 1"}}, false},
        {"https://media.example/a", {{"Referer", QStringLiteral("a") + QChar(0) + "b"}}, false},
        {"https://media.example/a", {{"Bad Name", "x"}}, false},
    };
    for (const auto& c : cases) {
        const auto out = safe_stream(source, QUrl(QString::fromUtf8(c.url)), c.headers);
        EXPECT_EQ(out.has_value(), c.kept) << c.url;
        // The refused cases have no value to look into.
        if (out) {
            EXPECT_EQ(out->address(), QUrl(QString::fromUtf8(c.url)));
            EXPECT_EQ(out->headers, c.headers);
            // The player gets the resolved address, while uri stays the kestova-online one, so the
            // entry can still be recognised by its video.
            EXPECT_EQ(out->uri, source.uri);
        }
    }
}

TEST(OnlineEntries, TracksAndClips) {
    api::OnlineTrack t;
    t.videoId = "abcdefghijk";
    t.title = "Song";
    t.durationSecs = 212.4;
    // The track has no channel, so the last argument stands in as the artist.
    const playback::QueueEntry e = onlineEntry(t, QStringLiteral("/pic.jpg"), QStringLiteral("Unknown"));
    EXPECT_EQ(e.source.uri.toString(), QStringLiteral("kestova-online:abcdefghijk"));
    EXPECT_EQ(e.source.title, std::optional<QString>(QStringLiteral("Song")));
    EXPECT_EQ(e.artist, std::optional<QString>(QStringLiteral("Unknown")));
    // 212.4 s are 212,400 ms, or 212,400,000 microseconds.
    EXPECT_EQ(e.duration, std::chrono::microseconds(212'400'000));
    EXPECT_EQ(e.onlineVideoId, std::optional<QString>(QStringLiteral("abcdefghijk")));
    EXPECT_FALSE(e.isVideo);
    EXPECT_FALSE(e.libraryId);
    // 59.9996 s are 59,999.6 ms and are rounded to 60,000; cutting off would give 59,999.
    EXPECT_EQ(online_millis(59.9996), 60'000);
    const playback::QueueEntry clip = onlineClipEntry(std::nullopt, std::nullopt, QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("abcdefghijk"));
    EXPECT_TRUE(clip.isVideo);
    EXPECT_EQ(clip.source.uri.toString(), QStringLiteral("kestova-online:abcdefghijk?clip"));
}

TEST(OnlineViewRules, GridProblemsAndReleaseQuery) {
    // The widths follow from a gap of 14 between cards: width less 14 for each gap, divided by the
    // columns. For 1000 and four columns that is (1000 - 42) / 4 = 239.5, and for 360 on a phone
    // (360 - 14) / 2 = 173. Two columns still show four cards, in two rows, and six columns are
    // the limit however wide the window is.
    const struct {
        double width;
        bool phone;
        int columns, cards;
        double cardWidth;
    } grids[] = {{1000, false, 4, 4, 239.5}, {600, false, 2, 4, 293}, {1300, false, 6, 6, (1300 - 70) / 6.0}, {3000, false, 6, 6, (3000 - 70) / 6.0}, {360, true, 2, 4, 173}};
    for (const auto& g : grids) {
        const GridLayout l = grid_layout(g.width, g.phone);
        EXPECT_EQ(l.columns, g.columns) << g.width;
        EXPECT_EQ(l.cards, g.cards) << g.width;
        EXPECT_DOUBLE_EQ(l.cardWidth, g.cardWidth) << g.width;
    }
    const l10n::L10n& en = l10n::lookup_l10n(l10n::Language::en);
    EXPECT_EQ(onlineProblemText(en, OnlineFailureKind::canceled).title, QStringLiteral("Online search failed"));
    EXPECT_EQ(onlineProblemText(en, OnlineFailureKind::blocked).hint, QStringLiteral("Try again in a few minutes."));
    EXPECT_EQ(onlineProblemText(en, OnlineFailureKind::blocked).icon, onlineProblemText(en, OnlineFailureKind::slow).icon);
    // Walks the kinds by number, which relies on other being the last one and on there being no
    // gaps. A kind placed after it would not be tested.
    for (int k = 0; k <= static_cast<int>(OnlineFailureKind::other); ++k) {
        const auto kind = static_cast<OnlineFailureKind>(k);
        const auto actions = onlineProblemActions(en, kind);
        // Every kind offers one primary action, which is "retry" except for tools. A network
        // failure adds a second one, "tracks".
        EXPECT_EQ(actions.size(), kind == OnlineFailureKind::network ? 2u : 1u);
        EXPECT_TRUE(actions[0].primary);
        EXPECT_EQ(actions[0].action, kind == OnlineFailureKind::tools ? QStringLiteral("tools") : QStringLiteral("retry"));
    }
    EXPECT_EQ(onlineProblemActions(en, OnlineFailureKind::network)[1].action, QStringLiteral("tracks"));
    EXPECT_EQ(release_query(l10n::Language::en, 2026), QStringLiteral("new official music video 2026"));
    EXPECT_EQ(release_query(l10n::Language::mg, 2026), QStringLiteral("nouveauté gasy 2026 clip officiel"));
}

namespace {
using kestova::online::testing::MemorySettings;
}  // namespace

TEST(RecentOnlineSearches, StoresNewestFirstAndPublishesAtOnce) {
    test::app();
    // The test keeps its own pointer to the store that the container uses, so it can fill in
    // values beforehand and look at what was written.
    auto memory = std::make_shared<MemorySettings>();
    memory->values[QStringLiteral("online.recent")] = json(R"(["Old", "keep"])");
    state::Container c({state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(memory))});
    auto& recent = c.notifier(recentOnlineProvider);
    // This is the first use of the list, and "keep" survives it: adding has to work on the stored
    // entries and not on an empty start. "Old" is replaced by the new spelling.
    ASSERT_FALSE(test::settle(recent.add(QStringLiteral(" old "))).error);
    EXPECT_EQ(c.read(recentOnlineProvider), (QStringList{"old", "keep"}));
    EXPECT_EQ(memory->values[QStringLiteral("online.recent")], json(R"(["old", "keep"])"));
    ASSERT_FALSE(test::settle(recent.remove(QStringLiteral("keep"))).error);
    EXPECT_EQ(c.read(recentOnlineProvider), (QStringList{"old"}));
    ASSERT_FALSE(test::settle(recent.clear()).error);
    // Clearing writes an empty list and does not remove the key.
    EXPECT_EQ(memory->values[QStringLiteral("online.recent")], json("[]"));

    // Filled in before the settings are first used, since that is when they are loaded. current()
    // gives the loaded value and not the defaults.
    memory->values[QStringLiteral("online.settings")] = json(R"({"format":"mp3-320"})");
    auto& settings = c.notifier(onlineSettingsProvider);
    auto got = test::settle(settings.current());
    EXPECT_EQ(got.value->format, QStringLiteral("mp3-320"));
}

TEST(AutomaticObtain, HeardRuleAndOffer) {
    using std::chrono::milliseconds;
    using playback::PlaybackStatus;
    auto snap = [](PlaybackStatus st, int64_t posMs, int64_t durMs) {
        playback::PlaybackSnapshot s;
        s.status = st;
        s.position = milliseconds(posMs);
        s.duration = milliseconds(durMs);
        return s;
    };
    // At 180,000 of 200,000 ms the track is 90 % played and counts as heard; one millisecond less
    // does not. A track of 29 s counts only once its status is ended, even with the position
    // already at its end.
    const struct {
        playback::PlaybackSnapshot s;
        bool heard;
    } cases[] = {
        {snap(PlaybackStatus::playing, 29'000, 29'000), false},  // under 30 s: only its end counts
        {snap(PlaybackStatus::ended, 29'000, 29'000), true},
        {snap(PlaybackStatus::playing, 180'000, 200'000), true},
        {snap(PlaybackStatus::playing, 179'999, 200'000), false},
    };
    for (const auto& c : cases) EXPECT_EQ(heard_to_end(c.s), c.heard) << c.s.position.count();
    // The fields are id, format id, label and file extension. The request below takes the last
    // three and not the id.
    const api::OnlineOffer original{"original", "f", "M4A", "m4a"}, mp3{"mp3-320", "g", "MP3 · 320 kbps", "mp3"};
    OnlineSettings s;
    // With default settings the wanted id is "original", which is found although it comes second.
    EXPECT_EQ(auto_offer({mp3, original}, s)->id, "original");
    EXPECT_EQ(auto_offer({mp3}, s)->id, "mp3-320");  // no "original": the first offer
    // The last format used now decides, again regardless of the order of the offers.
    s.lastFormat = QStringLiteral("mp3-320");
    EXPECT_EQ(auto_offer({original, mp3}, s)->id, "mp3-320");
    // Without offers there is nothing to choose, and the result is empty.
    EXPECT_FALSE(auto_offer({}, s));
    const api::StartRequest r = obtain_request(QStringLiteral("T"), std::nullopt, QStringLiteral("https://w/x"), mp3);
    EXPECT_EQ(r.url, "https://w/x");
    EXPECT_TRUE(r.audio);
    EXPECT_EQ(r.engine, "ytdlp");
    // "g" is the second field of the offer, the name the download knows, and not the id "mp3-320"
    // kept in the settings.
    EXPECT_EQ(r.formatId, std::optional<std::string>("g"));
    EXPECT_EQ(r.formatLabel, "MP3 · 320 kbps");
    EXPECT_EQ(r.extension, "mp3");
    EXPECT_TRUE(r.startNow);
    EXPECT_FALSE(r.thumbnail);
}
