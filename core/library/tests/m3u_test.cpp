// M3U export and import over a real library and real files.
#include <kestova/library/m3u.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <kestova/library/playlists.hpp>
#include <kestova/storage/database_slot.hpp>
#include <kestova/storage/playlist_store.hpp>

#include "library_queries_fixture.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<int64_t>;
using testing::Library;

// A failed query is recorded as a test failure and yields an empty list. EXPECT is used because
// the ASSERT macros expand to a bare return, which does not compile in a function that returns a
// value.
Ids entry_ids(Library& lib, int64_t playlist) {
    auto ids = storage::list_playlist_media_ids(lib.c, playlist);
    EXPECT_TRUE(ids);
    return ids ? *ids : Ids{};
}

// A percent sign followed by two hex digits of either case becomes one byte; a malformed or
// cut-off escape stays as written. Decoded bytes that are not valid UTF-8 turn into U+FFFD, as %FF
// shows.
TEST(M3uText, PercentDecoding) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a%20b", "a b"},         {"%41%6a", "Aj"},        {"100%", "100%"},
        {"%4", "%4"},             {"%zz%2", "%zz%2"},       {"%C3%A9t%C3%A9", "été"},
        {"%FF", "\xEF\xBF\xBD"},  {"C:/Music/a%5Cb", "C:/Music/a\\b"},
    };
    for (const auto& k : cases) EXPECT_EQ(percent_decode(k.in), k.out) << k.in;
}

// Relative lines are resolved against /lists, the folder of the playlist file, and "." and ".."
// are folded away. Backslashes in a relative line act as separators, while drive and UNC paths
// keep theirs. The last line has no newline and repeats the first entry: it must still be read,
// and the duplicate kept.
TEST(M3uText, LinesBecomeEntries) {
    const std::string text =
        "#EXTM3U\n#PLAYLIST:ignored\n#EXTINF:1,x\n"
        "/abs/a.mp3\n"
        "sub/track.flac\n"
        "  ../up.mp3 \t\n"
        "./here.mp3\n"
        "sub//deep/../x.mp3\n"
        "..\\music\\win-rel.mp3\n"
        "C:\\Music\\win.mp3\n"
        "\\\\server\\share\\unc.mp3\n"
        "file:///C:/Music/a%20b.mp3\n"
        "FILE:///home/u/caps%23.mp3\n"
        "file://LocalHost/home/u/a%20b.mp3\n"
        "file://server/share/a.mp3\n"
        "https://example.org/live.mp3\n"
        "rtsp://cam/stream\n"
        "\n   \n# comment\n"
        "/abs/a.mp3";
    auto list = parse_m3u(text, "/lists/mix.m3u");
    // The name comes from the file name; the #PLAYLIST line in the text has no say.
    EXPECT_EQ(list.name, "mix");
    EXPECT_EQ(list.links_skipped, 3u);
    EXPECT_EQ(list.paths,
              (std::vector<std::string>{"/abs/a.mp3", "/lists/sub/track.flac", "/up.mp3", "/lists/here.mp3",
                                        "/lists/sub/x.mp3", "/music/win-rel.mp3", "C:\\Music\\win.mp3",
                                        "\\\\server\\share\\unc.mp3", "C:/Music/a b.mp3", "/home/u/caps#.mp3",
                                        "/home/u/a b.mp3", "/abs/a.mp3"}));
    // The extension is dropped from the name; a stem of blanks falls back to "Playlist", and a
    // file without an extension keeps its whole name.
    struct Name {
        const char* file;
        const char* name;
    } names[] = {{"/l/Road Trip.m3u8", "Road Trip"}, {"/l/   .m3u", "Playlist"}, {"/l/mix", "mix"}};
    for (const auto& k : names) EXPECT_EQ(parse_m3u("", k.file).name, k.name) << k.file;
}

struct Exported {
    Library lib;
    // Must stay declared after lib: members are initialised in declaration order, and this
    // initialiser reads lib.dir.
    fs::path folder = lib.dir.path() / "out";
    int64_t playlist = 0;
    Ids ids;

    // With false, ids stays empty and the playlist is created without entries. If creation fails,
    // playlist stays 0 and the failure is recorded.
    explicit Exported(bool with_entries = true) {
        fs::create_directories(folder);
        if (with_entries) {
            ids.push_back(lib.add("/m/intro.mp3", "Intro", "artist = 'Ann', duration_secs = 241.5"));
            ids.push_back(lib.add("/m/solo.mp3", "Solo"));
            // The SQL char() calls put a newline, a tab and a carriage return into the stored
            // text. Written out unchanged, the newline would split the #EXTINF line in two.
            ids.push_back(lib.add("/m/odd.mp3", "Odd",
                                  "title = 'Line' || char(10) || 'Break' || char(9) || 'Tab', "
                                  "duration_secs = -2.5, artist = 'Bob' || char(13)"));
        }
        auto p = playlist_create(lib.c, "Road Trip", ids);
        EXPECT_TRUE(p) << p.error().message();
        playlist = p ? p->id : 0;
    }
};

TEST(M3uExport, ExactTextThroughThePartFile) {
    Exported e;
    storage::DatabaseSlot slot;
    const std::string out = (e.folder / "list.m3u").string();
    ASSERT_TRUE(export_playlist_m3u(slot, e.lib.db, e.playlist, out));
    // Durations are rounded with halves going away from zero: 241.5 gives 242 and -2.5 gives -3.
    // Without a duration the line says -1, and without an artist it holds the title alone. Control
    // characters are dropped with nothing put in their place, hence "LineBreakTab".
    EXPECT_EQ(testing::read_file(out),
              "#EXTM3U\n"
              "#PLAYLIST:Road Trip\n"
              "#EXTINF:242,Ann - Intro\n"
              "/m/intro.mp3\n"
              "#EXTINF:-1,Solo\n"
              "/m/solo.mp3\n"
              "#EXTINF:-3,Bob - LineBreakTab\n"
              "/m/odd.mp3\n");
    // One directory entry means that the output is there and the temporary file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(e.folder), fs::directory_iterator()), 1);

    Exported empty(false);
    const std::string empty_out = (empty.folder / "empty.m3u8").string();
    ASSERT_TRUE(export_playlist_m3u(slot, empty.lib.db, empty.playlist, empty_out));
    EXPECT_EQ(testing::read_file(empty_out), "#EXTM3U\n#PLAYLIST:Road Trip\n");
}

TEST(M3uExport, FailuresLeaveNoPartFileAndKeepTheOldOutput) {
    Exported e;
    storage::DatabaseSlot slot;

    // A missing playlist fails before any file is touched.
    auto missing = export_playlist_m3u(slot, e.lib.db, 9999, (e.folder / "none.m3u8").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "task 9999 not found");

    // The rename cannot replace a folder: the folder stays and the part file is removed.
    fs::create_directories(e.folder / "busy.m3u8" / "inside");
    ASSERT_FALSE(export_playlist_m3u(slot, e.lib.db, e.playlist, (e.folder / "busy.m3u8").string()));
    EXPECT_TRUE(fs::is_directory(e.folder / "busy.m3u8" / "inside"));

    // A folder that does not exist: the operating system's text.
    auto nowhere = export_playlist_m3u(slot, e.lib.db, e.playlist, (e.folder / "no/such/list.m3u8").string());
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().text(), "No such file or directory");

    // Checked after all three failures: apart from the blocking folder, nothing may remain,
    // neither an output, nor a part file, nor a newly made "no" folder.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(e.folder)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"busy.m3u8"});
}

// Whatever stands at a name a temporary could take beside the playlist (a FIFO, a second name of
// a person's file, a link) is neither opened nor written: the export answers at once and the
// person's file keeps its bytes.
TEST(M3uExport, PlantedFilesBesideTheOutputAreNeverWrittenInto) {
    Exported e;
    storage::DatabaseSlot slot;
    const fs::path person = e.folder / "diary.txt";
    // Known content of a known length, so that both truncation and overwriting show up in the
    // checks at the end.
    testing::write_file(person, std::string(2000, 'd'));
    // Opening a FIFO for writing blocks until a reader appears, and none does here.
    ASSERT_EQ(::mkfifo((e.folder / "fifo.m3u8.part").c_str(), 0600), 0);
    // A hard link shares its data with diary.txt, so bytes written through this name would change
    // the diary.
    ASSERT_EQ(::link(person.c_str(), (e.folder / "linked.m3u8.part").c_str()), 0);
    fs::create_symlink(person, e.folder / "symlinked.m3u8.part");
    for (const char* name : {"fifo.m3u8", "linked.m3u8", "symlinked.m3u8"}) {
        SCOPED_TRACE(name);
        // A FIFO would hold the call for ever: it runs on a thread of its own, waited for with a bound.
        auto answered = std::make_shared<std::promise<bool>>();
        // Detached because joining would wait without a bound, and destroying a thread that is
        // still joinable ends the process.
        std::thread([answered, &slot, &e, out = (e.folder / name).string()] {
            answered->set_value(export_playlist_m3u(slot, e.lib.db, e.playlist, out).has_value());
        }).detach();
        auto future = answered->get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(future.get());
        EXPECT_EQ(testing::read_file((e.folder / name).string()).substr(0, 8), "#EXTM3U\n");
    }
    EXPECT_EQ(fs::file_size(person), 2000u);
    EXPECT_EQ(testing::read_file(person.string()), std::string(2000, 'd'));
}

TEST(M3uImport, MatchesLinesToLibraryRows) {
    Library lib;
    const fs::path lists = lib.dir.path() / "lists";
    const int64_t a = lib.add("/m/a.mp3", "A");
    const int64_t b = lib.add((lists / "sub/b.flac").string(), "B");
    // Stored with backslashes, while the playlist line spells the path with forward slashes and
    // %20; the two must still match.
    const int64_t c = lib.add("C:\\Music\\a b.mp3", "C");
    const int64_t d = lib.add((lib.dir.path() / "music/d.mp3").string(), "D");
    const int64_t e = lib.add((lists / "e.mp3").string(), "E");
    // Two rows whose paths differ only in case. An exact spelling picks its own row, whereas
    // /M/A.MP3 finds "/m/a.mp3" because just one row fits when case is ignored.
    const int64_t upper = lib.add("/m/UPPER.mp3", "Upper");
    const int64_t lower = lib.add("/m/upper.mp3", "Lower");
    const std::string lines[] = {
        "#EXTM3U", "#EXTINF:10,A", "/m/a.mp3", "sub/b.flac", "file:///C:/Music/a%20b.mp3",
        "https://example.org/stream.mp3", "rtmp://host/live", "/m/not-in-library.mp3", "/M/A.MP3", "   ",
        "/m/a.mp3", "../music/d.mp3", "./e.mp3", "sub//b.flac", "..\\music\\d.mp3", "file://localhost/m/a.mp3",
        "/m/upper.mp3", "/m/UPPER.mp3",
        "/M/Upper.MP3",  // two rows differ from it only in case: neither is taken
    };
    // Both encodings of the same lines must give the same report. If the byte-order mark were
    // kept, the first line would no longer start with "#" and would not be seen as a comment.
    struct Case {
        const char* name;
        const char* bom;
        const char* eol;
    } cases[] = {{"plain", "", "\n"}, {"byte-order mark and CRLF", "\xEF\xBB\xBF", "\r\n"}};
    for (const auto& k : cases) {
        std::string text = k.bom;
        for (const auto& line : lines) text += line + k.eol;
        const fs::path file = lists / "Night Drive.m3u";
        testing::write_file(file, text);

        storage::DatabaseSlot slot;
        auto report = import_playlist_m3u(slot, lib.db, file.string());
        ASSERT_TRUE(report) << k.name << ": " << report.error().text();
        EXPECT_EQ(report->playlist.name, "Night Drive") << k.name;
        // Twelve lines find a row, repeats included. The four skipped are the https and rtmp
        // links, the path not in the library and the ambiguous /M/Upper.MP3; comments and blank
        // lines count as neither.
        EXPECT_EQ(report->added, 12u) << k.name;
        EXPECT_EQ(report->skipped, 4u) << k.name;
        // Still 12 on the second pass, so importing under a name already in use does not append to
        // the earlier list.
        EXPECT_EQ(report->playlist.itemCount, 12u) << k.name;
        EXPECT_EQ(entry_ids(lib, report->playlist.id), (Ids{a, b, c, a, a, d, e, b, d, a, lower, upper})) << k.name;
    }
}

// A path is written as it stands if a plain line can carry it. It becomes a file URL when it holds
// a line break, ends in whitespace (a no-break space included) or contains "://", which would read
// as a link.
TEST(M3uImport, ReimportsAnExportWithEveryPathAsStored) {
    // Each stored path and the line the export writes for it; the import must give every path back.
    struct Case {
        const char* path;
        // Percent escapes are decoded in file URLs but not in plain lines, so "/m/%41 stays.mp3"
        // needs no escaping, while the "%" in "100%" becomes %25 once the newline forces a URL. A
        // colon inside a Unix path is escaped as %3A, so "/a:" is not taken for a drive; the colon
        // of "C:" stays.
        const char* line;
    } cases[] = {
        {"/m/plain.mp3", "/m/plain.mp3"},
        {"/m/UPPER.mp3", "/m/UPPER.mp3"},
        {"/m/upper.mp3", "/m/upper.mp3"},  // differs from the row before only in case
        {"/m/späce é.mp3", "/m/späce é.mp3"},
        {"/m/%41 stays.mp3", "/m/%41 stays.mp3"},
        {"/a:/b.mp3", "/a:/b.mp3"},
        {"C:\\Music\\win.mp3", "C:\\Music\\win.mp3"},
        {"/m/odd\nname 100%.mp3", "file:///m/odd%0Aname%20100%25.mp3"},
        {"/m/trailing.mp3 ", "file:///m/trailing.mp3%20"},
        {"/m/tab.mp3\t", "file:///m/tab.mp3%09"},
        {"/m/no-break space.mp3\u00A0", "file:///m/no-break%20space.mp3%C2%A0"},
        {"/m/x://y.mp3", "file:///m/x%3A//y.mp3"},
        {"/a:\nb.mp3", "file:///a%3A%0Ab.mp3"},
        {"C:\\Music\\end.mp3 ", "file:///C:%5CMusic%5Cend.mp3%20"},
        {"\\\\srv\\share\\a\rb.mp3", "file:///\\\\srv%5Cshare%5Ca%0Db.mp3"},
    };
    Library lib;
    const fs::path folder = lib.dir.path() / "lists";
    fs::create_directories(folder);
    Ids ids;
    for (const auto& k : cases) ids.push_back(lib.add(k.path, "T"));
    auto made = playlist_create(lib.c, "Road Trip", ids);
    ASSERT_TRUE(made);

    storage::DatabaseSlot slot;
    const std::string out = (folder / "Road Trip.m3u8").string();
    ASSERT_TRUE(export_playlist_m3u(slot, lib.db, made->id, out));
    const std::string text = testing::read_file(out);
    for (const auto& k : cases) {
        // The newlines on both sides make this a match of whole lines, not of a part of a longer
        // one.
        EXPECT_NE(text.find("\n#EXTINF:-1,T\n" + std::string(k.line) + "\n"), std::string::npos)
            << k.line << "\n" << text;
        // Parsed without the library, because import also matches on case and slashes and could
        // hide a path that came back slightly different.
        EXPECT_EQ(parse_m3u(k.line, out).paths, std::vector<std::string>{k.path}) << k.line;
    }

    auto report = import_playlist_m3u(slot, lib.db, out);
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->added, std::size(cases));
    EXPECT_EQ(report->skipped, 0u);
    EXPECT_EQ(report->playlist.name, "Road Trip");
    // Importing makes a new playlist even though one named "Road Trip" already exists.
    EXPECT_NE(report->playlist.id, made->id);
    EXPECT_EQ(entry_ids(lib, report->playlist.id), ids);
}

TEST(M3uImport, SizeLimitAndEntryLimit) {
    Library lib;
    const fs::path folder = lib.dir.path() / "lists";
    const int64_t a = lib.add("/m/a.mp3", "A");
    storage::DatabaseSlot slot;

    const fs::path exact = folder / "exact.m3u";
    // The entry line is 9 bytes with its newline, so the padding brings the file to exactly
    // kMaxM3uFileBytes, the largest size accepted.
    testing::write_file(exact, "/m/a.mp3\n" + std::string(kMaxM3uFileBytes - 9, '\n'));
    ASSERT_EQ(fs::file_size(exact), kMaxM3uFileBytes);
    auto accepted = import_playlist_m3u(slot, lib.db, exact.string());
    ASSERT_TRUE(accepted) << accepted.error().text();
    EXPECT_EQ(accepted->added, 1u);

    const fs::path big = folder / "big.m3u";
    // One byte over the limit: the whole file is refused, not cut short.
    testing::write_file(big, std::string(kMaxM3uFileBytes + 1, '\n'));
    auto refused = import_playlist_m3u(slot, lib.db, big.string());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "playlist file too large");

    // Of 6000 matching lines, 5000 are added. The other 1000, the unknown path and the link make
    // up the 1002 skipped.
    std::string many;
    for (int i = 0; i < 6000; ++i) many += "/m/a.mp3\n";
    many += "/m/unknown.mp3\nhttp://example.org/x.mp3\n";
    const fs::path long_list = folder / "long.m3u";
    testing::write_file(long_list, many);
    auto report = import_playlist_m3u(slot, lib.db, long_list.string());
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->added, 5000u);
    EXPECT_EQ(report->skipped, 1002u);
    EXPECT_EQ(report->playlist.itemCount, 5000u);
    EXPECT_EQ(entry_ids(lib, report->playlist.id).front(), a);
}

TEST(M3uImport, AnUnreadableFileFailsBeforeTheDatabaseIsOpened) {
    testing::TempFolder dir;
    storage::DatabaseSlot slot;
    auto missing = import_playlist_m3u(slot, dir / "no-folder/kestova.db", dir / "absent.m3u");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "No such file or directory");
    // The decisive check: the database folder does not exist either and could give the same error
    // text, but an open count of 0 shows that the playlist file was read first.
    EXPECT_EQ(slot.open_count(), 0u);

    // A directory can be opened for reading on Linux, but reading from it fails, which is where
    // this text comes from.
    fs::create_directories(dir.path() / "folder.m3u");
    auto folder = import_playlist_m3u(slot, dir / "no-folder/kestova.db", dir / "folder.m3u");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text(), "Is a directory");
    EXPECT_EQ(slot.open_count(), 0u);
}

}  // namespace
}  // namespace kestova::library
