// Golden bytes of records written by hand from their layouts, checked both ways.
#include "kestova/api/records.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kestova::api {
namespace {

using Bytes = std::vector<uint8_t>;

// A tiny byte builder so the expected layouts read field by field.
struct B {
    // A chain starts on a temporary B and ends in .b, so the bytes must be copied or used before
    // that full expression ends.
    Bytes b;
    B& u8(uint8_t v) { return b.push_back(v), *this; }
    // Writes the value's own bytes in host order, so the expected layouts match the little-endian
    // wire form only on a little-endian host. The width comes from N: a bare 61.25 is a double and
    // takes 8 bytes, while integers name their type so that a literal's default type can't change
    // the layout.
    template <class N>
    B& num(N v) {
        uint8_t raw[sizeof v];
        std::memcpy(raw, &v, sizeof v);
        b.insert(b.end(), raw, raw + sizeof v);
        return *this;
    }
    // The prefix is a four-byte count of bytes, not characters, so in UTF-8 "Éa" is written with
    // length 3.
    B& text(const std::string& s) {
        num(static_cast<int32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // An optional field is one marker byte, 1 followed by the value or 0 with nothing after it.
    B& some() { return u8(1); }
    B& none() { return u8(0); }
};

// Checks each direction against the handwritten bytes. A round trip alone would still pass if
// encode and decode shared the same mistake, such as two swapped fields of one type. T needs
// operator== for the second check.
template <class T>
void expect_both_ways(const T& value, const Bytes& bytes) {
    EXPECT_EQ(encode(value), bytes);
    EXPECT_EQ(decode<T>(bytes), value);
}

TEST(RecordGolden, LibraryItemWithEveryOptionalAbsent) {
    LibraryItem item;
    item.id = 7;
    item.title = "Sans titre";
    item.path = "/m/a.mp3";
    item.playCount = 3;
    Bytes bytes = B{}.num<int64_t>(7).text("Sans titre").text("/m/a.mp3").u8(0)  // video
                      .none().none().none().none()                                 // duration … quality
                      .u8(0).u8(0)                                                 // missing, favorite
                      .none().none()                                               // thumbnail, track
                      .num<uint32_t>(3).none().none().b;                           // plays, genre, focus kind
    // 49 bytes in all: 8 for the id, 4 + 10 for the title, 4 + 8 for the path, 3 flags, 8 absent
    // markers and 4 for the play count.
    EXPECT_EQ(bytes.size(), 30u + 10 + 9);
    expect_both_ways(item, bytes);
}

TEST(RecordGolden, LibraryItemWithEveryOptionalPresent) {
    // The play count is 0 but still takes its four bytes, because it is a plain field. The track
    // number before it is optional and so carries a marker.
    LibraryItem item{-2, "Éa", "/v/é.mkv", true, 61.25, "Ar", "Al", "FLAC 24/96", true, false,
                     "/t.jpg", 12u, 0u, "Jazz", FocusKind::audiobook};
    Bytes bytes = B{}.num<int64_t>(-2).text("Éa").text("/v/é.mkv").u8(1)
                      .some().num(61.25).some().text("Ar").some().text("Al").some().text("FLAC 24/96")
                      .u8(1).u8(0).some().text("/t.jpg").some().num<uint32_t>(12)
                      .num<uint32_t>(0).some().text("Jazz").some().num<int32_t>(2).b;
    expect_both_ways(item, bytes);
}

// Ten optional fields cost one marker byte each when absent. Setting the year and the disc number
// then shows that the fifth and eighth slots grow by four bytes while the others stay in place.
TEST(RecordGolden, TagFieldsAllAbsentIsTenZeroBytes) {
    expect_both_ways(TagFields{}, Bytes(10, 0));
    TagFields some;
    some.year = -5;
    some.discNumber = 2u;
    expect_both_ways(some, B{}.none().none().none().none().some().num<int32_t>(-5).none().none()
                               .some().num<uint32_t>(2).none().none().b);
}

TEST(RecordGolden, DatabaseOpen) {
    // The four numbers are 64-bit even though the values are small. An absent text followed by a
    // present one shows that the last two slots are told apart by position alone.
    DatabaseOpen open{"too_new", "/d/kestova.db", 10, 10, 12, 10, std::nullopt, std::string("schema 12")};
    expect_both_ways(open, B{}.text("too_new").text("/d/kestova.db").num<int64_t>(10).num<int64_t>(10)
                               .num<int64_t>(12).num<int64_t>(10).none().some().text("schema 12").b);
}

TEST(RecordGolden, EmptyCollectionsAndAbsentNestedRecords) {
    EXPECT_EQ(encode(CinemaLibrary{}), Bytes(12, 0));
    // An empty list is not left out: it is a four-byte count of zero, here between the double and
    // the final 64-bit number.
    PlaylistInfo info{4, "P", 0, 0.0, {}, 9};
    expect_both_ways(info, B{}.num<int64_t>(4).text("P").num<uint32_t>(0).num(0.0).num<int32_t>(0)
                               .num<int64_t>(9).b);
    SearchHit hit;
    hit.section = SearchSection::music;
    Bytes music = encode(hit);
    Bytes item = encode(LibraryItem{});
    // This has to stop the test on failure, since the slice below starts item.size() bytes into
    // music and would run past the end of a shorter buffer. The extra seven bytes are one
    // four-byte value and three single bytes, all zero here.
    ASSERT_EQ(music.size(), item.size() + 4 + 1 + 1 + 1);
    EXPECT_EQ(Bytes(music.begin() + static_cast<long>(item.size()), music.end()), (Bytes{0, 0, 0, 0, 0, 0, 0}));
}

TEST(RecordGolden, DownloadChoiceAndOnlineHit) {
    FormatOffer offer{R"({"s":"ba","x":"mp3","b":320})", "MP3 · 320 kbps", "Converted", 8'000'000u, "mp3", "Recommended"};
    expect_both_ways(offer, B{}.text(R"({"s":"ba","x":"mp3","b":320})").text("MP3 · 320 kbps").text("Converted")
                                .some().num<uint64_t>(8'000'000).text("mp3").some().text("Recommended").b);
    // An empty required text is a four-byte zero length, while an absent optional one is a single
    // 0 byte, so the two stay distinct on the wire.
    expect_both_ways(FormatOffer{"{}", "", "d", std::nullopt, "", std::nullopt},
                     B{}.text("{}").text("").text("d").none().text("").none().b);
    OnlineTrack track{"k3stova0001", "Lanitra", "Ny Ankoay", 200.5, std::nullopt};
    expect_both_ways(track, B{}.text("k3stova0001").text("Lanitra").some().text("Ny Ankoay").num(200.5).none().b);
}

TEST(RecordGolden, OnlineStreamOfferAndResults) {
    // The value 4102444800000 doesn't fit in 32 bits, so a narrowed field would fail here. The
    // header list is a count of 1 followed by the header's two texts.
    OnlineStreamInfo info{"k3stova0001", "https://r.example/v", {OnlineHeader{"Referer", "https://s.example/"}},
                          4102444800000, 212.0, "m4a", std::nullopt, 129.5, std::nullopt};
    expect_both_ways(info, B{}.text("k3stova0001").text("https://r.example/v").num<int32_t>(1).text("Referer")
                               .text("https://s.example/").num<int64_t>(4102444800000).some().num(212.0).some()
                               .text("m4a").none().some().num(129.5).none().b);
    expect_both_ways(OnlineOffer{"original", R"({"s":"ba[ext=m4a]/ba"})", "M4A", "m4a"},
                     B{}.text("original").text(R"({"s":"ba[ext=m4a]/ba"})").text("M4A").text("m4a").b);
    // Records inside a list follow the count directly, with no length or marker of their own.
    OnlineResults results{"Lofi", {OnlineTrack{"k3stova0001", "T", std::nullopt, 1.5, "https://i.example/a.jpg"}}};
    expect_both_ways(results, B{}.text("Lofi").num<int32_t>(1).text("k3stova0001").text("T").none().num(1.5).some()
                                  .text("https://i.example/a.jpg").b);
}

TEST(RecordGolden, BrowserEventWithASnapshot) {
    BrowserSnapshot snap{"web", "https://a.example/", "A", true, false, true,
                         {DetectedMediaInfo{"hls", "https://a.example/m.m3u8", "a.example", "m.m3u8", std::nullopt}},
                         false, {BrowserTab{2, "web", "A", "https://a.example/", 1, true, true}}};
    // The event is five optional slots in a fixed order. With only the snapshot set, its fields
    // come right after the first marker and four 0 bytes close the record.
    BrowserEvent event{snap, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    expect_both_ways(event, B{}.some().text("web").text("https://a.example/").text("A").u8(1).u8(0).u8(1)
                                .num<int32_t>(1).text("hls").text("https://a.example/m.m3u8").text("a.example")
                                .text("m.m3u8").none()
                                .u8(0).num<int32_t>(1).num<uint32_t>(2).text("web").text("A").text("https://a.example/")
                                .num<uint32_t>(1).u8(1).u8(1)
                                .none().none().none().none().b);
    // The text sits in the fourth slot, so three absent markers come before it and one after.
    BrowserEvent download{std::nullopt, std::nullopt, std::nullopt, "https://a.example/f.zip", std::nullopt};
    expect_both_ways(download, B{}.none().none().none().some().text("https://a.example/f.zip").none().b);
    expect_both_ways(BrowserVisit{-1, "u", "t", 5}, B{}.num<int64_t>(-1).text("u").text("t").num<int64_t>(5).b);
    expect_both_ways(BrowserFavorite{"u", "t"}, B{}.text("u").text("t").b);
}

TEST(RecordGolden, TorrentPreviewAndSnapshot) {
    const std::string hash(40, 'e');
    // The file numbers 0 and 2 leave a gap, which shows that the stored number is written and not
    // the position in the list. The doubled backslash is one byte, so the second path has length
    // 12.
    TorrentPreview preview{hash, "Album", {{0, "one.flac", 300'000}, {2, "sub\\two.flac", 5}}};
    expect_both_ways(preview, B{}.text(hash).text("Album").num<uint32_t>(2)
                                  .num<uint32_t>(0).text("one.flac").num<uint64_t>(300'000)
                                  .num<uint32_t>(2).text("sub\\two.flac").num<uint64_t>(5).b);
    TorrentRow row{hash, "Album", "/d/Torrents/x-0", "downloading", 10, 20, 30, 1.5, 0.25, 3};
    TorrentSnapshot snapshot{true, {row}, 16'384, 0, 2.0, 24};
    // The row count is written here as unsigned, unlike the signed counts above; for small counts
    // the bytes are the same.
    expect_both_ways(snapshot, B{}.u8(1).num<uint32_t>(1)
                                   .text(hash).text("Album").text("/d/Torrents/x-0").text("downloading")
                                   .num<uint64_t>(10).num<uint64_t>(20).num<uint64_t>(30).num(1.5).num(0.25)
                                   .num<uint32_t>(3)
                                   .num<uint64_t>(16'384).num<uint64_t>(0).num(2.0).num<uint32_t>(24).b);
}

TEST(RecordGolden, DownloadSettingsAndEvents) {
    GetSettings settings{"/d/Kestova", 3, "balanced", 3, 1, 8, 1080, "mp3-320", 0, ""};
    expect_both_ways(settings, B{}.text("/d/Kestova").num<uint32_t>(3).text("balanced").num<uint32_t>(3)
                                   .num<uint32_t>(1).num<uint32_t>(8).num<uint32_t>(1080).text("mp3-320")
                                   .num<uint64_t>(0).text("").b);

    // Fields left at their defaults are still written, so an event has the same slots whatever its
    // kind. Only the kind number at the front, 0 for progress, tells a reader which ones matter.
    GetEvent progress;
    progress.kind = GetEventKind::progress;
    progress.taskId = "t1";
    progress.downloaded = 65536;
    progress.bytesPerSec = 2.5;
    progress.supportsResume = true;
    expect_both_ways(progress, B{}.num<uint32_t>(0).text("t1").num<uint64_t>(65536).none().num(2.5).none().u8(1)
                                   .num<uint64_t>(0).u8(0).none().none().b);

    TaskInfo task{"t1", "http://h/a.mp3", "h", "A", true, "http", "MP3", "completed", 2, "/d", "A.mp3",
                  std::string("/d/A.mp3"), 9u, 9, true, std::nullopt, std::nullopt, std::nullopt, 77};
    // The event's own taskId stays empty, and the id t1 travels inside the nested task. That task
    // fills the second to last slot, so one absent marker still follows it.
    GetEvent changed;
    changed.kind = GetEventKind::task;
    changed.task = task;
    expect_both_ways(changed, B{}.num<uint32_t>(1).text("").num<uint64_t>(0).none().num(0.0).none().u8(0)
                                  .num<uint64_t>(0).u8(0).some()
                                  .text("t1").text("http://h/a.mp3").text("h").text("A").u8(1).text("http")
                                  .text("MP3").text("completed").num<int64_t>(2).text("/d").text("A.mp3")
                                  .some().text("/d/A.mp3").some().num<uint64_t>(9).num<uint64_t>(9).u8(1)
                                  .none().none().none().num<int64_t>(77)
                                  .none().b);

    // The two flags differ, 0 then 1, so swapping them would change the bytes. The same holds for
    // the last two optional texts, of which only the first is set.
    HistoryInfo row{5, "t1", "http://h/a.mp3", "A", "h", "MP3", std::nullopt, 9, false, true,
                    std::string("canceled by the user"), std::nullopt, 1000};
    expect_both_ways(row, B{}.num<int64_t>(5).text("t1").text("http://h/a.mp3").text("A").text("h").text("MP3")
                              .none().num<uint64_t>(9).u8(0).u8(1).some().text("canceled by the user").none()
                              .num<int64_t>(1000).b);
}

TEST(RecordGolden, LinkAnalysisRecords) {
    ToolStatus tool{"yt_dlp", "yt-dlp", "2026.08.19", "Unlicense", 12u, true, false};
    // Kept apart because the same bytes are expected again inside the analysis below.
    const Bytes tool_bytes = B{}.text("yt_dlp").text("yt-dlp").text("2026.08.19").text("Unlicense")
                                 .num<uint64_t>(12).u8(1).u8(0).b;
    expect_both_ways(tool, tool_bytes);

    Analysis needs;
    needs.status = AnalysisStatus::needsTools;
    needs.tools = {tool};
    Bytes needs_bytes = B{}.num<int32_t>(2).none().text("").text("").num<int32_t>(1).b;
    // B has no call for appending ready-made bytes, so the tool record is spliced in after the
    // list count of 1 and the final marker is added by hand.
    needs_bytes.insert(needs_bytes.end(), tool_bytes.begin(), tool_bytes.end());
    needs_bytes.push_back(0);  // no playlist
    expect_both_ways(needs, needs_bytes);

    Analysis none{AnalysisStatus::noMedia, std::nullopt, "http:404", "", {}, std::nullopt};
    expect_both_ways(none, B{}.num<int32_t>(1).none().text("http:404").text("").num<int32_t>(0).none().b);

    // The first optional text is absent and the text after it is required but empty, giving one 0
    // byte and then four.
    WebPlaylistEntry entry{3, std::nullopt, "", 12.5, std::string("https://p/t.jpg")};
    expect_both_ways(entry, B{}.num<uint32_t>(3).none().text("").some().num(12.5).some().text("https://p/t.jpg").b);

    // Two opposite cases, a lone third text and then the first two without it, pin down the order
    // of the three optional texts.
    expect_both_ways(LinkCheck{std::nullopt, std::nullopt, std::string("too_long")},
                     B{}.none().none().some().text("too_long").b);
    expect_both_ways(LinkCheck{std::string("http://h/"), std::string("h"), std::nullopt},
                     B{}.some().text("http://h/").some().text("h").none().b);
    expect_both_ways(PresetOffers{{}, {}, true}, B{}.num<int32_t>(0).num<int32_t>(0).u8(1).b);
    expect_both_ways(YtDlpUpdate{true, "2026.9.1"}, B{}.u8(1).text("2026.9.1").b);
}

// Compares no fixed bytes, only that decode undoes encode for a default record. The record's name
// is printed on failure, since the instantiations share these lines.
template <class R>
void round_trip_default() {
    EXPECT_EQ(decode<R>(encode(R{})), R{}) << R::kv_name;
}

// The list argument only lets the compiler deduce the types; the fold then runs the check once for
// each, in list order.
template <class... R>
void round_trip_defaults(TypeList<R...>) {
    (round_trip_default<R>(), ...);
}

// A record added to AllRecords is checked here with no further change, provided it can be default
// constructed and compared.
TEST(RecordGolden, EveryRecordRoundTripsItsDefault) { round_trip_defaults(AllRecords{}); }

// Reordering an enum's members changes the bytes, because the index is what gets written. Index 3
// is out of range for FocusKind, where audiobook is 2, and decode must throw instead of producing
// a value with no name.
TEST(RecordEnums, MembersTravelAsTheirIndex) {
    EXPECT_EQ(encode(GetEventKind::toolProgress), (Bytes{5, 0, 0, 0}));
    EXPECT_EQ(enum_name(MissingCause::notFound), "notFound");
    EXPECT_EQ(enum_size<AnalysisStatus>, 4u);
    EXPECT_THROW(decode<FocusKind>(Bytes{3, 0, 0, 0}), DecodeError);
}

}  // namespace
}  // namespace kestova::api
