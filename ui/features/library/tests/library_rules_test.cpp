#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cmath>

#include "kestova/l10n/l10n.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/library_rules.hpp"

namespace {

using namespace kestova::library;
namespace api = kestova::api;
namespace l10n = kestova::l10n;

// A null expectation means the key is absent. Parts are split at a hyphen with spaces around it,
// after underscores are read as spaces, so "The Band-Blue Water" stays one title. A short leading
// number becomes the track without its zeros ("03" gives "3"), while "1234" is taken as an artist.
// "07." is dropped from the title but gives no track.
TEST(TagRules, FileNamesGiveTrackArtistAndTitle) {
    struct Case {
        const char* path;
        const char* track;
        const char* artist;
        const char* title;
    } cases[] = {
        {"/m/03 - The Band - Blue Water.mp3", "3", "The Band", "Blue Water"},
        {"C:\\m\\The Band - Blue Water - Live.flac", nullptr, "The Band", "Blue Water - Live"},
        {"07. Blue_Water.mp3", nullptr, nullptr, "Blue Water"},
        {"12 - Blue Water.ogg", "12", nullptr, "Blue Water"},
        {"1234 - Blue Water.mp3", nullptr, "1234", "Blue Water"},
        {"The Band-Blue Water.m4a", nullptr, nullptr, "The Band-Blue Water"},
        {"01.mp3", "1", nullptr, nullptr},
        {"The_Band_-_Blue_Water.wav", nullptr, "The Band", "Blue Water"},
        {"The Band - Blue Water.", nullptr, "The Band", "Blue Water."},
    };
    for (const auto& c : cases) {
        const TagTexts got = tagsFromFileName(QString::fromUtf8(c.path));
        auto value = [&](const char* k) { return got.count(k) ? got.at(k).toStdString() : std::string("<none>"); };
        EXPECT_EQ(value("trackNo"), c.track ? c.track : "<none>") << c.path;
        EXPECT_EQ(value("artist"), c.artist ? c.artist : "<none>") << c.path;
        EXPECT_EQ(value("title"), c.title ? c.title : "<none>") << c.path;
    }
}

TEST(TagRules, NumbersFieldsAndRenameTarget) {
    // Blank is valid because it means no number. Otherwise up to four ASCII digits are accepted
    // once the outer spaces are gone; the last bad case is a digit of another script.
    for (const char* ok : {"", "   ", " 7 ", "0000", "9999", " 2024 "}) EXPECT_TRUE(validNumber(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"10000", "-1", "1.5", "1 2", "20x5", "\u0663"}) EXPECT_FALSE(validNumber(QString::fromUtf8(bad))) << bad;

    api::TagFields f;
    f.title = "Blue Water";
    f.year = -3;
    f.trackNumber = 7u;
    // The draft has a text for each of its ten fields, empty where the tag is unset, and does not
    // check numbers: -3 becomes "-3" though validNumber would refuse a minus sign.
    TagTexts texts = draftOf(f);
    EXPECT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts["year"], "-3");
    EXPECT_EQ(texts["artist"], "");
    EXPECT_EQ(fieldsOf(texts), f);  // texts without surrounding spaces come back unchanged
    texts["year"] = "0042";
    texts["title"] = "   ";
    texts["genre"] = " Jazz ";
    const api::TagFields back = fieldsOf(texts);
    EXPECT_EQ(back.year, 42);
    EXPECT_EQ(back.title, std::nullopt);
    EXPECT_EQ(back.genre, "Jazz");

    // The title is required for a new name; without it there is no target, even though the artist
    // is known.
    TagTexts r{{"artist", " The Band "}, {"title", "Blue Water"}};
    EXPECT_EQ(renameTarget(r), QString("The Band - Blue Water"));
    r["title"] = "";
    EXPECT_EQ(renameTarget(r), std::nullopt);
    EXPECT_EQ(extensionOf("/a.b/c"), "");
    EXPECT_EQ(extensionOf("C:\\x\\Song.MP3"), "mp3");
}

// Codes are separated by spaces and the first decides: "tags_write not_found" gives the write
// message, not one about a missing item.
TEST(TagRules, ErrorTextsFollowTheFirstCode) {
    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    const auto& fr = l10n::lookup_l10n(l10n::Language::fr);
    EXPECT_EQ(tagError(en, "tags_write not_found"), "The tags could not be written into the file; they were not saved.");
    EXPECT_EQ(tagError(en, "invalid_name"), "This name cannot be used.");
    EXPECT_EQ(tagError(fr, "file_missing"), "Fichier introuvable");
    EXPECT_EQ(tagError(en, "library"), "The library could not make this change.");
}

// The last flag picks which counter comes off the total: with 1000, 10 and 400 it gives 600 done
// when set and 990 when not. Percentages round to nearest, so 1 of 8 (12.5) gives 13. A total of 0
// counts as 100 %. UINT64_MAX is cut to INT64_MAX, and the percentage must still come out without
// overflow.
TEST(ScanCard, CountsPercentAndClamp) {
    struct Case {
        api::IndexStatus status;
        int64_t done, total;
        int percent;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, true}, 0, 0, 100},
        {{1000, 10, 400, 0, 0, 0, 0, true}, 600, 1000, 60},
        {{1000, 10, 400, 0, 0, 0, 0, false}, 990, 1000, 99},
        {{3, 1, 0, 0, 0, 0, 0, false}, 2, 3, 67},
        {{8, 7, 0, 0, 0, 0, 0, false}, 1, 8, 13},
        // Counters read while the indexer runs may disagree: never negative, never above 100 %.
        {{5, 9, 2, 0, 0, 0, 0, true}, 0, 5, 0},
        {{UINT64_MAX, 0, 0, 0, 0, 0, 0, false}, INT64_MAX, INT64_MAX, 100},
    };
    for (const auto& c : cases) {
        const ScanCounts got = scanCounts(c.status);
        EXPECT_EQ(got.done, c.done);
        EXPECT_EQ(got.total, c.total);
        EXPECT_EQ(scanPercent(got), c.percent) << c.done << "/" << c.total;
    }
}

TEST(Selection, ClickShiftCtrlAndCursor) {
    // Rows 0 to 19 have ids 100 to 119 and other rows none. The selection stores ids, not rows,
    // while cursor and anchor are rows.
    auto ids = [](int row) -> std::optional<int64_t> { return row >= 0 && row < 20 ? std::optional<int64_t>(100 + row) : std::nullopt; };
    auto set = [](std::initializer_list<int> rows) {
        std::set<int64_t> s;
        for (int r : rows) s.insert(100 + r);
        return s;
    };
    struct Step {
        const char* what;
        int row;
        bool ctrl, shift;
        std::set<int64_t> chosen;
        int cursor, anchor;
    };
    TrackSelection sel;
    // Shift extends from the anchor and leaves it at 3; with ctrl the range is added to what is
    // chosen. Ctrl alone toggles one row and moves the anchor there, so a later shift would start
    // at 5.
    const Step steps[] = {
        {"click 3", 3, false, false, set({3}), 3, 3},
        {"shift 7", 7, false, true, set({3, 4, 5, 6, 7}), 7, 3},
        {"ctrl shift 10", 10, true, true, set({3, 4, 5, 6, 7, 8, 9, 10}), 10, 3},
        {"ctrl 5 removes", 5, true, false, set({3, 4, 6, 7, 8, 9, 10}), 5, 5},
        {"plain 2", 2, false, false, set({2}), 2, 2},
    };
    for (const auto& s : steps) {
        // pointerDown records the modifiers and click uses them up, so the two are called in this
        // order for each step.
        sel.pointerDown(s.row, s.ctrl, s.shift);
        sel.click(s.row, ids);
        EXPECT_EQ(sel.chosen, s.chosen) << s.what;
        EXPECT_EQ(sel.cursor, s.cursor) << s.what;
        EXPECT_EQ(sel.anchor, s.anchor) << s.what;
        EXPECT_TRUE(sel.modifiers.empty()) << s.what;  // consumed by the click
    }
    TrackSelection keys;
    // The first argument is the row aimed at, not a distance, and is held within the 20 rows: -1
    // lands on 0 and 25 on 19. The shift move to 3 extends from row 0, where the first move left
    // the anchor.
    keys.moveCursor(-1, false, 20, ids);  // Up with no cursor: row 0
    EXPECT_EQ(keys.chosen, set({0}));
    keys.moveCursor(3, true, 20, ids);
    EXPECT_EQ(keys.chosen, set({0, 1, 2, 3}));
    keys.moveCursor(25, false, 20, ids);  // Down on the last row keeps it
    EXPECT_EQ(keys.cursor, 19);
}

// The number's place belongs to each language's text: Malagasy puts it after the noun. 1000 is
// written without a separator.
TEST(Texts, CountedFormsInThreeLanguages) {
    using l10n::Text;
    struct Case {
        l10n::Language lang;
        int64_t n;
        const char* tracks;
        const char* plays;
    } cases[] = {
        {l10n::Language::en, 0, "No tracks", "no plays"},
        {l10n::Language::en, 1, "1 track", "1 play"},
        {l10n::Language::en, 1000, "1000 tracks", "1000 plays"},
        {l10n::Language::fr, 12, "12 titres", "12 écoutes"},
        {l10n::Language::fr, 0, "Aucun titre", "aucune écoute"},
        {l10n::Language::mg, 12, "Hira 12", "fihainoana 12"},
    };
    for (const auto& c : cases) {
        const auto& t = l10n::lookup_l10n(c.lang);
        EXPECT_EQ(counted(t, Text::tracksCountZero, Text::tracksCountOne, Text::tracksCountOther, c.n).toStdString(), c.tracks);
        EXPECT_EQ(counted(t, Text::playsZero, Text::playsOne, Text::playsOther, c.n).toStdString(), c.plays);
    }
    // French without a zero form: 0 takes the one form.
    EXPECT_EQ(counted(l10n::lookup_l10n(l10n::Language::fr), std::nullopt, Text::selectedOne, Text::selectedOther, 0),
              "1 sélectionné");
    // Rounding happens in duration_ms, before the clock is cut into seconds: 59.9996 s becomes
    // 60000 ms and so 1:00, while 3725.4 s keeps its 400 ms and shows 1:02:05.
    EXPECT_EQ(formatClock(duration_ms(3725.4)), "1:02:05");
    EXPECT_EQ(formatClock(duration_ms(59.9996)), "1:00");
    EXPECT_EQ(formatClock(duration_ms(42)), "0:42");
}

TEST(Conversions, QueueEntryOfAndWithFavorite) {
    api::LibraryItem item;
    item.id = 7;
    item.title = "Blue Water";
    item.path = "/m/a.flac";
    // Falls on half a millisecond, 61000.5, so cutting instead of rounding would give 61000 and
    // fail the check below.
    item.duration = 61.0005;
    item.genre = "Jazz";
    const auto entry = queueEntryOf(item);
    EXPECT_EQ(entry.artist, std::nullopt);
    ASSERT_TRUE(entry.duration);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(*entry.duration).count(), 61001);
    EXPECT_EQ(entry.libraryId, 7);
    EXPECT_EQ(queueEntryOf(item, QString("Unknown artist")).artist, QString("Unknown artist"));
    EXPECT_EQ(duration_ms(-0.0005), -1);  // halves away from zero

    const api::LibraryItem fav = withFavorite(item, true);
    EXPECT_TRUE(fav.favorite);
    EXPECT_EQ(fav.genre, "Jazz");
    // Undoing the flag and comparing whole items shows that withFavorite changed no other compared
    // field and left the original as it was.
    api::LibraryItem back = fav;
    back.favorite = false;
    EXPECT_EQ(back, item);
}

TEST(Folders, StoredShapesAndKinds) {
    // Entries without a text path are dropped, here the path 3 and the bare "x". An unknown or
    // absent kind falls back to music instead of losing the folder, so five entries give three.
    const QJsonDocument doc = QJsonDocument::fromJson(
        R"([{"path":"/a","kind":"focus"},{"path":3},{"path":"/b","kind":"podcast"},"x",{"path":"/c"}])");
    const auto list = folders_from_json(doc.array());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (WatchedFolder{"/a", FolderKind::focus}));
    EXPECT_EQ(list[1], (WatchedFolder{"/b", FolderKind::music}));
    EXPECT_EQ(list[2], (WatchedFolder{"/c", FolderKind::music}));
    EXPECT_EQ(focus_paths(list), QStringList{"/a"});
    EXPECT_TRUE(folders_from_json(QJsonValue("nope")).empty());
    EXPECT_EQ(folders_from_json(folders_to_json(list)), list);
}

}  // namespace

namespace {
// A text filter or a chip takes precedence over the favourites screen's own empty state. A filter
// of spaces alone does not narrow the list.
TEST(TracksEmpty, ANarrowedListThatMatchesNothingIsNotAnEmptyLibrary) {
    struct Case {
        bool favoritesOnly;
        const char* filter;
        bool chipOn;
        EmptyTracks shown;
    } cases[] = {
        {false, "", false, EmptyTracks::library},     {false, "zzz", false, EmptyTracks::noMatch},
        {false, "  ", false, EmptyTracks::library},   {false, "", true, EmptyTracks::noMatch},
        {true, "", false, EmptyTracks::favorites},    {true, "zzz", false, EmptyTracks::noMatch},
        {true, "", true, EmptyTracks::noMatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(empty_tracks(c.favoritesOnly, QString::fromUtf8(c.filter), c.chipOn), c.shown)
            << c.favoritesOnly << " '" << c.filter << "' " << c.chipOn;

    struct Title {
        l10n::Language language;
        const char* filter;
        const char* chip;
        const char* title;
    } titles[] = {
        {l10n::Language::en, " zzz ", "", "No results for “zzz”"},
        {l10n::Language::en, "", "Hi-res", "No results for “Hi-res”"},
        {l10n::Language::fr, "zzz", "", "Aucun résultat pour « zzz »"},
        {l10n::Language::mg, "zzz", "", nullptr},
    };
    // The title quotes the trimmed filter, or the chip's label when there is no filter. A null
    // title leaves the exact wording open, but the query must still appear and no brace of a
    // placeholder may remain.
    for (const Title& t : titles) {
        const l10n::L10n& texts = l10n::lookup_l10n(t.language);
        const QString got = no_match_title(texts, QString::fromUtf8(t.filter), QString::fromUtf8(t.chip));
        if (t.title) {
            EXPECT_EQ(got.toStdString(), t.title);
        }
        // Every language uses its search screen's text with the query in it.
        EXPECT_TRUE(got.contains(QStringLiteral("zzz")) || got.contains(QStringLiteral("Hi-res"))) << got.toStdString();
        EXPECT_FALSE(got.contains(QLatin1Char('{')));
    }
}
}  // namespace

namespace {
// Where a first run looks for media: the profile's folders when USERPROFILE is set, else the XDG
// user folders (user-dirs.dirs), else ~/Music and ~/Videos.
TEST(SuggestedFolders, ProfileThenXdgUserFoldersThenTheHomeDefaults) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // $HOME has to be expanded with the home from the lookup below. A videos folder equal to the
    // home itself counts as unset, so the default ~/Videos is used rather than watching the whole
    // home.
    dirs.write("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_MUSIC_DIR=\"$HOME/Musique\"\nXDG_VIDEOS_DIR=\"$HOME/\"\n");
    // Closing flushes the buffered text to disk before the function under test opens the file by
    // its path.
    dirs.close();
    struct Case {
        const char* profile;
        const char* home;
        bool withConfig;
        const char* music;
        const char* videos;
    } cases[] = {
        {"/profile", "/home/ana", true, "/profile/Music", "/profile/Videos"},
        {"", "/home/ana", true, "/home/ana/Musique", "/home/ana/Videos"},  // videos set to the home: none
        {"", "/home/ana", false, "/home/ana/Music", "/home/ana/Videos"},
        {"", "", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The absent path lies inside the empty part of the temporary directory, so this case
        // finds no user-dirs.dirs and takes the home defaults.
        const QString configHome = c.withConfig ? config.path() : config.filePath(QStringLiteral("absent"));
        const auto env = [&](const char* name) -> QString {
            const std::string n = name;
            if (n == "USERPROFILE") return QString::fromUtf8(c.profile);
            if (n == "HOME") return QString::fromUtf8(c.home);
            if (n == "XDG_CONFIG_HOME") return configHome;
            return {};
        };
        const std::vector<WatchedFolder> got = suggestion_candidates(env);
        // With neither a profile nor a home there is nothing to build a path from, so the list is
        // empty rather than holding "/Music".
        if (!c.music) {
            EXPECT_TRUE(got.empty()) << c.home;
            continue;
        }
        ASSERT_EQ(got.size(), 2u) << c.home;
        EXPECT_EQ(got[0], (WatchedFolder{QString::fromUtf8(c.music), FolderKind::music}));
        EXPECT_EQ(got[1], (WatchedFolder{QString::fromUtf8(c.videos), FolderKind::video}));
    }
}
}  // namespace
