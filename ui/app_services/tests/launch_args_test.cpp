/*
 * Table-driven checks of how start arguments become at most one file and one link, how a title, a
 * video check and the data folder come from paths and variables, and how a later start's arguments
 * are rewritten for a window that already runs. File existence and environment lookups are passed
 * in as functions, so each table decides what exists and what is set. The last test joins two
 * steps: handed_over() makes relative paths absolute, and parse() with its third argument true
 * then accepts them.
 */
#include <gtest/gtest.h>

#include <QtCore/QSet>

#include "kestova/app_services/launch_args.hpp"

using kestova::app::LaunchArgs;

namespace {

// Only these paths "exist".
bool fake_file(const QString& p) {
    // "-dash.mp3" counts as existing, so the case that refuses it passes because of the leading
    // dash and not because the file is missing.
    static const QSet<QString> files = {"/m/a.mp3", "/m/b.mkv", "/m/sub.srt", "-dash.mp3"};
    return files.contains(p);
}

struct ParseCase {
    const char* name;
    QStringList args;
    std::optional<QString> file;
    std::optional<QString> link;
};

}  // namespace

TEST(LaunchArgs, ParsesTheTable) {
    const QString longOk = "https://e.org/" + QString(2048 - 14, 'a');
    const QString tooLong = longOk + "a";
    // The limit holds for UTF-8 bytes too: 1018 times U+00E9 at two bytes each makes 14 + 2036 =
    // 2050 bytes, refused although the string has only 1032 UTF-16 units. Outer spaces are
    // trimmed, but a trailing line break refuses the link. The argument after --link is used up
    // even when it is refused, so an existing path there does not become the file.
    const std::vector<ParseCase> cases = {
        {"nothing", {}, std::nullopt, std::nullopt},
        {"file then link", {"/m/a.mp3", "--link", "https://example.org/v"}, "/m/a.mp3", "https://example.org/v"},
        {"link kept as given", {"--link", "https://example.org/v?x=1#f"}, std::nullopt, "https://example.org/v?x=1#f"},
        {"spaces around trimmed", {"--link", "  https://example.org/v  "}, std::nullopt, "https://example.org/v"},
        {"line break refused", {"--link", "https://example.org/v\n"}, std::nullopt, std::nullopt},
        {"line separator refused", {"--link", QString("https://example.org/v") + QChar(0x2028)}, std::nullopt, std::nullopt},
        {"escape refused", {"--link", "https://example.org/\x1b[2J"}, std::nullopt, std::nullopt},
        {"C1 control refused", {"--link", QString("https://example.org/v") + QChar(0x85)}, std::nullopt, std::nullopt},
        {"C1 escape refused", {"--link", QString("https://example.org/") + QChar(0x9B) + "2J"}, std::nullopt, std::nullopt},
        {"bytes that are not UTF-8 refused", {"--link", QString::fromUtf8("https://example.org/\xff")}, std::nullopt, std::nullopt},
        {"over 2048 bytes of UTF-8 refused", {"--link", "https://e.org/" + QString(1018, QChar(0xE9))}, std::nullopt, std::nullopt},
        {"ftp refused", {"--link", "ftp://example.org/v"}, std::nullopt, std::nullopt},
        {"user info refused", {"--link", "https://me@example.org/v"}, std::nullopt, std::nullopt},
        {"no host refused", {"--link", "https://"}, std::nullopt, std::nullopt},
        {"2048 units accepted", {"--link", longOk}, std::nullopt, longOk},
        {"2049 units refused", {"--link", tooLong}, std::nullopt, std::nullopt},
        {"second valid link wins", {"--link", "https://a.org/", "--link", "http://b.org/"}, std::nullopt, "http://b.org/"},
        {"invalid later link keeps the first", {"--link", "https://a.org/", "--link", "ftp://b.org/"}, std::nullopt, "https://a.org/"},
        {"--link last is ignored", {"/m/a.mp3", "--link"}, "/m/a.mp3", std::nullopt},
        {"link argument never a file", {"--link", "/m/a.mp3"}, std::nullopt, std::nullopt},
        {"--sub= skipped", {"--sub=/m/sub.srt", "/m/b.mkv"}, "/m/b.mkv", std::nullopt},
        {"dash argument never a file", {"-dash.mp3"}, std::nullopt, std::nullopt},
        {"missing file skipped", {"/m/none.mp3", "/m/b.mkv"}, "/m/b.mkv", std::nullopt},
        {"first existing file wins", {"/m/a.mp3", "/m/b.mkv"}, "/m/a.mp3", std::nullopt},
    };
    for (const auto& c : cases) {
        const LaunchArgs got = LaunchArgs::parse(c.args, fake_file);
        EXPECT_EQ(got.file, c.file) << c.name;
        EXPECT_EQ(got.link, c.link) << c.name;
        EXPECT_EQ(got.hasMedia(), c.file.has_value() || c.link.has_value()) << c.name;
    }
}

TEST(LaunchArgs, NamesFromPaths) {
    // Only the last path component counts, split at either kind of slash: the dot in "my.videos"
    // is no extension. A name that is nothing but ".mkv" has none either, and case is ignored.
    const std::vector<std::pair<QString, bool>> video = {
        {"C:\\my.videos\\clip", false}, {"A.MKV", true}, {"/x/y.mp4", true}, {"/x/y.mp3", false},
        {".mkv", false}, {"noext", false}, {"/a/b.m2ts", true}};
    for (const auto& [path, expected] : video) EXPECT_EQ(kestova::app::looks_like_video(path), expected) << path.toStdString();

    // Only the last extension goes, so "a.song.mp3" gives "a.song"; ".mp3" stays whole rather than
    // becoming an empty title.
    const std::vector<std::pair<QString, QString>> titles = {
        {"C:\\Music\\a.song.mp3", "a.song"}, {".mp3", ".mp3"}, {"/x/y/z.flac", "z"}, {"plain", "plain"}};
    for (const auto& [path, expected] : titles) EXPECT_EQ(kestova::app::file_title(path), expected) << path.toStdString();
}

TEST(LaunchArgs, DataFolderFollowsTheVariables) {
    struct Case {
        QString appData, xdg, home, expected;
    };
    // The first usable variable wins: APPDATA, then XDG_DATA_HOME, then HOME with ".local/share".
    // An empty value counts as unset, and a relative XDG_DATA_HOME is passed over.
    const std::vector<Case> cases = {
        {"/win/roaming", "/xdg", "/home/u", "/win/roaming/org.kestova.media"},
        {"", "/xdg", "/home/u", "/xdg/org.kestova.media"},
        {"", "relative", "/home/u", "/home/u/.local/share/org.kestova.media"},
        {"", "", "/home/u", "/home/u/.local/share/org.kestova.media"},
    };
    for (const auto& c : cases) {
        auto env = [&](const char* name) {
            const QString n = QString::fromLatin1(name);
            return n == "APPDATA" ? c.appData : n == "XDG_DATA_HOME" ? c.xdg : n == "HOME" ? c.home : QString();
        };
        EXPECT_EQ(kestova::app::app_data_dir(env), c.expected);
    }
}

// A later start hands its arguments to a window whose working folder is its own: the paths that
// may name the file go absolute against the later start's folder, and the window takes no
// relative path from a hand-over.
TEST(LaunchArgs, HandedOverPathsAreAbsolute) {
    struct Case {
        const char* name;
        QStringList args, expected;
    };
    // Only arguments that may name the file are rewritten. The one after --link stays untouched
    // even if it looks like a path, and an empty argument must not turn into the folder itself.
    const std::vector<Case> cases = {
        {"relative file", {"song.mp3"}, {"/home/u/music/song.mp3"}},
        {"parent folder", {"../b.mkv"}, {"/home/u/b.mkv"}},
        {"absolute kept", {"/m/a.mp3"}, {"/m/a.mp3"}},
        {"link and options kept", {"--link", "https://example.org/v", "--sub=x.srt", "-v", "a b.mp3"},
         {"--link", "https://example.org/v", "--sub=x.srt", "-v", "/home/u/music/a b.mp3"}},
        {"link argument that looks like a path kept", {"--link", "song.mp3"}, {"--link", "song.mp3"}},
        {"empty kept empty", {"", "x.mp3"}, {"", "/home/u/music/x.mp3"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LaunchArgs::handed_over(c.args, "/home/u/music"), c.expected) << c.name;

    // Both spellings exist here, so a refusal below comes from the path being relative and not
    // from a missing file.
    auto exists = [](const QString& p) { return p == "song.mp3" || p == "/home/u/music/song.mp3"; };
    EXPECT_EQ(LaunchArgs::parse({"song.mp3"}, exists).file, "song.mp3");  // the first start's own folder
    EXPECT_EQ(LaunchArgs::parse({"song.mp3"}, exists, true).file, std::nullopt);
    // A refused relative path does not end the search; the next argument is still tried.
    EXPECT_EQ(LaunchArgs::parse({"song.mp3", "/home/u/music/song.mp3"}, exists, true).file, "/home/u/music/song.mp3");
    EXPECT_EQ(LaunchArgs::parse(LaunchArgs::handed_over({"song.mp3"}, "/home/u/music"), exists, true).file,
              "/home/u/music/song.mp3");
}
