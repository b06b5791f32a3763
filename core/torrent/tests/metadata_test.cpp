#include "kestova/torrent/metadata.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "bencode.hpp"
#include "kestova/torrent/entry_names.hpp"
#include "temp_dir.hpp"
#include "torrent_layout.hpp"

namespace kestova::torrent {
namespace {

using namespace test;
using Kind = TorrentError::Kind;

using TorrentFileRead = test::TempDirTest;

TEST_F(TorrentFileRead, ReadsUpToTheLimitAndRefusesOneByteMore) {
    const auto write = [&](const char* name, std::size_t size) {
        std::ofstream(dir_ / name, std::ios::binary) << std::string(size, 'x');
        return dir_ / name;
    };
    auto whole = read_torrent_file(write("limit.torrent", kMaxTorrentFileBytes));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->size(), kMaxTorrentFileBytes);

    auto larger = read_torrent_file(write("larger.torrent", kMaxTorrentFileBytes + 1));
    ASSERT_FALSE(larger.has_value());
    EXPECT_EQ(larger.error().message(), kTooLargeTorrentFile);

    EXPECT_FALSE(read_torrent_file(dir_ / "missing.torrent").has_value());
}

TEST(Magnet, AcceptsTrimmedMagnetLinksOnly) {
    const std::string padded = std::string(16'380, ' ') + "magnet:?xt=1";  // 16,392 bytes in all
    const struct {
        std::string text;
        std::optional<std::string> accepted;
    } cases[] = {
        {"magnet:?xt=urn:btih:abc", "magnet:?xt=urn:btih:abc"},
        {"  \u3000MAGNET:?xt=urn:btih:abc\n", "MAGNET:?xt=urn:btih:abc"},
        {"magnet:?", "magnet:?"},
        {"magnet:", std::nullopt},
        {"magnet:xt=urn:btih:abc", std::nullopt},
        {"http://example.com/?magnet:?", std::nullopt},
        {padded, std::nullopt},
        {"magnet:?" + std::string(kMaxMagnetBytes - 8, 'a'), "magnet:?" + std::string(kMaxMagnetBytes - 8, 'a')},
    };
    for (const auto& c : cases) EXPECT_EQ(accept_magnet(c.text), c.accepted) << c.text.substr(0, 40);
}

TEST(TorrentRef, ParsesIdsAndHashes) {
    const std::string hash = "0123456789ABCDEFabcdef0123456789abcdef01";
    auto parsed = parse_torrent_ref(hash);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(to_hex(std::get<InfoHash>(*parsed)), "0123456789abcdefabcdef0123456789abcdef01");

    EXPECT_EQ(parse_torrent_ref("+12"), TorrentRef(std::uint64_t{12}));
    EXPECT_EQ(parse_torrent_ref("0"), TorrentRef(std::uint64_t{0}));
    EXPECT_EQ(parse_torrent_ref("18446744073709551615"), TorrentRef(UINT64_MAX));
    for (std::string_view bad : {"-1", "+", "-", "", "12a", " 12", "18446744073709551616", "++1",
                                 "0123456789abcdef0123456789abcdef0123456g"}) {
        auto r = parse_torrent_ref(bad);
        ASSERT_FALSE(r.has_value()) << bad;
        EXPECT_EQ(r.error().kind, Kind::NotFound) << bad;
    }
}

// A one-file multi-file torrent whose file has both a "path" and a "path.utf-8".
std::string utf8_paths(const std::vector<std::string>& path, const std::vector<std::string>& utf8) {
    std::vector<std::string> plain, wide;
    for (const auto& c : path) plain.push_back(bstr(c));
    for (const auto& c : utf8) wide.push_back(bstr(c));
    const std::string entry = bdict({{"length", bint(5)}, {"path", blist(plain)}, {"path.utf-8", blist(wide)}});
    return torrent_of({{"name", bstr("album")}, {"files", blist({entry})}}, 5);
}

TEST(TorrentCheck, RefusesTheFirstFailingRule) {
    const std::string both = torrent_of({{"name", bstr("a")}, {"length", bint(5)},
                                         {"files", blist({test::file_entry({{"x"}, 5})})}},
                                        5);
    const struct {
        const char* what;
        std::string bytes;
        TorrentError error;
    } cases[] = {
        {"not bencode", "not a torrent", TorrentError::decode()},
        {"no info", bdict({{"announce", bstr("http://t/")}}), TorrentError::decode()},
        {"empty file list", multi_file({}), TorrentError::other("expected multi-file torrent to have at least one file")},
        {"length and files", both, TorrentError::other("torrent can't be both in single and multi-file mode")},
        {"neither", torrent_of({{"name", bstr("a")}}, 1), TorrentError::other("torrent can't be both in single and multi-file mode")},
        {"nothing to fetch", multi_file({{{"a"}, 0}, {{"b"}, 0}}), TorrentError::other("torrent with 0 length is useless")},
        {"traversal", multi_file({{{"a", "..", "b"}}}), TorrentError::other("path traversal detected, \"..\" in filename")},
        {"separator", multi_file({{{"a\\b"}}}), TorrentError::other("suspicious separator in filename")},
        {"no components", multi_file({{{"a"}}, {{}}}), TorrentError::other("torrent has a file with no name")},
        {"same path twice", multi_file({{{"d", "a.txt"}}, {{"d", "a.txt"}}}), TorrentError::other("duplicate filenames in torrent")},
        {"piece length 0", torrent_of({{"name", bstr("a")}, {"length", bint(5)}}, 5, 0), TorrentError::decode()},
        {"letter case", multi_file({{{"docs", "Readme.txt"}}, {{"docs", "README.TXT"}}}),
         TorrentError::bad_name("docs/README.TXT", kCaseDuplicateReason)},
        {"device name", multi_file({{{"docs", "CON"}}}), TorrentError::bad_name("docs/CON", kReasonDevice)},
        {"colon", multi_file({{{"a:b"}}}), TorrentError::bad_name("a:b", kReasonForbidden)},
        {"three dots", multi_file({{{"x", "..."}}}), TorrentError::bad_name("x/...", kReasonTrailing)},
        {"single-file device name", torrent_of({{"name", bstr("aux.mkv")}, {"length", bint(5)}}, 5),
         TorrentError::bad_name("aux.mkv", kReasonDevice)},
        // The names the engine writes: the "utf-8" keys first, direction marks dropped, the
        // folder of a multi-file torrent included.
        {"name.utf-8", torrent_of({{"name", bstr("clip.mkv")}, {"name.utf-8", bstr("CON")}, {"length", bint(5)}}, 5),
         TorrentError::bad_name("CON", kReasonDevice)},
        {"path.utf-8", utf8_paths({"a.txt"}, {"NUL.txt"}), TorrentError::bad_name("NUL.txt", kReasonDevice)},
        {"path.utf-8 forbidden", utf8_paths({"bc.txt"}, {"b:c?.txt"}), TorrentError::bad_name("b:c?.txt", kReasonForbidden)},
        {"right-to-left mark", multi_file({{{"notes.\u200F"}}}), TorrentError::bad_name("notes.", kReasonTrailing)},
        {"left-to-right mark", multi_file({{{"docs", "CON\u200E"}}}), TorrentError::bad_name("docs/CON", kReasonDevice)},
        {"override mark", multi_file({{{"a\u202E.txt"}}, {{"A.txt"}}}), TorrentError::bad_name("A.txt", kCaseDuplicateReason)},
        {"folder device name", multi_file({{{"a.txt"}}}, "NUL"), TorrentError::bad_name("NUL", kReasonDevice)},
        {"folder trailing dot", multi_file({{{"a.txt"}}}, "album."), TorrentError::bad_name("album.", kReasonTrailing)},
    };
    for (const auto& c : cases) {
        auto r = check_torrent_bytes(c.bytes);
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
    }
}

TEST(TorrentCheck, AcceptsPaddingAndLegacyNames) {
    // Padding files are never checked by name.
    EXPECT_TRUE(check_torrent_bytes(multi_file({{{"a.bin"}, 7}, {{"..."}, 9, "p"}, {{"CON"}, 9, "p"}, {{"b.bin"}, 3}})));
    // A single-file torrent without a name lays out its file as "torrent-content"; the engine
    // itself then refuses metadata without a name.
    const std::string unnamed = torrent_of({{"length", bint(5)}}, 5);
    auto layout = read_layout(unnamed);
    ASSERT_TRUE(layout.has_value());
    ASSERT_EQ(layout->files.size(), 1u);
    EXPECT_EQ(layout->files[0].components, std::vector<std::string>{"torrent-content"});
    EXPECT_EQ(check_torrent_bytes(unnamed).error(), TorrentError::decode());
    EXPECT_TRUE(check_torrent_bytes(torrent_of({{"name", bstr("clip.mkv")}, {"length", bint(5)}}, 5)));
    // A component with a byte-order mark is checked without it.
    EXPECT_TRUE(check_torrent_bytes(multi_file({{{"\xEF\xBB\xBF" "disc 1", "track.flac"}}})));
}

TEST(TorrentCheck, DecodesCyrillicCodePageNamesBeforeJudgingThem) {
    // "Русская музыка/Песня о любви.mp3" and "…/ПЕСНЯ О ЛЮБВИ.MP3" in windows-1251: the same
    // name but for letter case once decoded; their raw bytes differ in every letter.
    const std::string folder = "\xD0\xF3\xF1\xF1\xEA\xE0\xFF \xEC\xF3\xE7\xFB\xEA\xE0";
    const std::string song = "\xCF\xE5\xF1\xED\xFF \xEE \xEB\xFE\xE1\xE2\xE8.mp3";
    const std::string loud = "\xCF\xC5\xD1\xCD\xDF \xCE \xCB\xDE\xC1\xC2\xC8.MP3";
    const std::string other = "\xD3\xF2\xF0\xE5\xED\xED\xFF\xFF \xE7\xE2\xE5\xE7\xE4\xE0.mp3";
    EXPECT_TRUE(check_torrent_bytes(multi_file({{{folder, song}}, {{folder, other}}})));
    auto r = check_torrent_bytes(multi_file({{{folder, song}}, {{folder, other}}, {{folder, loud}}}));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), TorrentError::bad_name("\u0420\u0443\u0441\u0441\u043a\u0430\u044f \u043c\u0443\u0437\u044b\u043a\u0430/"
                                                "\u041f\u0415\u0421\u041d\u042f \u041e \u041b\u042e\u0411\u0412\u0418.MP3",
                                                kCaseDuplicateReason));
}

TEST(TorrentCheck, PathEndsAtTheFirstUndecodableComponent) {
    // docs/<odd UTF-16>/y.txt is checked as "docs", which then clashes with the file DOCS.
    auto r = check_torrent_bytes(multi_file({{{"DOCS"}}, {{"docs", "\xFF\xFEx", "y.txt"}}}));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), TorrentError::bad_name("docs", kCaseDuplicateReason));
    // A file whose first component cannot be decoded has no name.
    r = check_torrent_bytes(multi_file({{{"a"}}, {{"\xFF\xFEx", "y.txt"}}}));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), TorrentError::other("torrent has a file with no name"));
}

TEST(TorrentCheck, RefusesTorrentsWithoutAV1Hash) {
    const std::string root(32, '\x11');
    const std::string v2_only = bdict(
        {{"info", bdict({{"file tree", bdict({{"a.txt", bdict({{"", bdict({{"length", bint(5)}, {"pieces root", bstr(root)}})}})}})},
                         {"meta version", bint(2)},
                         {"name", bstr("a")},
                         {"piece length", bint(16384)}})}});
    auto r = check_torrent_bytes(v2_only);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, Kind::Other);
}

}  // namespace
}  // namespace kestova::torrent
