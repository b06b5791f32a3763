/*
 * Checks which tracker addresses are allowed and how the refused ones are taken out of torrent
 * files and magnet links. The address rules are tested first, on their own; the two filters then
 * apply them to bencoded dictionaries and to "tr" parameters, and must leave everything else as it
 * was. The scanner tests cover the bencode reading on positions, ends and nesting depth. Expected
 * values are written as whole strings, so a stray byte fails a test.
 */
#include "kestova/torrent/tracker_filter.hpp"

#include <gtest/gtest.h>

#include "bencode.hpp"

namespace kestova::torrent {
namespace {

using namespace test;

TEST(TrackerAllowed, JudgesSchemeAndHost) {
    // Names are compared without regard to case or a final dot, and by whole labels:
    // "printer.local" is refused, while "local" alone and "localhost.example.org" pass. White
    // space around an address is trimmed, but a tab inside the host refuses it. An "@" before the
    // path refuses the address, even with an ordinary user name; one in the query after the path
    // does not.
    const struct {
        std::string_view address;
        bool allowed;
        // The answer when the second argument is true, which refuses udp whatever its host; it
        // differs from the column above only for allowed udp addresses.
        bool allowed_without_udp;
    } cases[] = {
        {"http://tracker.example.org:6969/announce", true, true},
        {"  https://tracker.example.org/announce\n", true, true},
        {"udp://tracker.example.org:1337/announce", true, false},
        {"wss://tracker.example.org/announce", false, false},
        {"ftp://tracker.example.org/", false, false},
        {"", false, false},
        {"tracker.example.org/announce", false, false},
        {"http://LOCALHOST./announce", false, false},
        {"http://printer.local/announce", false, false},
        {"http://a.b.localhost/announce", false, false},
        {"http://localhost.example.org/announce", true, true},
        {"http://local/announce", true, true},
        {"http://[::1]:80/announce", false, false},
        {"http://[::]/announce", false, false},
        {"http://[fe80::1]/", false, false},
        {"http://[febf::1]/", false, false},
        {"http://[fec0::1]/", true, true},
        {"http://[ff02::1]/", false, false},
        {"http://[fd00::1]/", false, false},
        {"http://[2001:db8::1]/", true, true},
        {"http://[::ffff:192.168.1.5]/", false, false},
        {"http://[::ffff:8.8.8.8]/", true, true},
        {"http://10.1.2.3/", false, false},
        {"http://127.0.0.1/", false, false},
        {"http://172.16.0.1/", false, false},
        {"http://172.31.255.255/", false, false},
        {"http://172.32.0.1/", true, true},
        {"http://192.168.0.1/", false, false},
        {"http://169.254.1.1/", false, false},
        {"http://100.64.0.1/", false, false},
        {"http://100.127.0.1/", false, false},
        {"http://100.128.0.1/", true, true},
        {"http://224.0.0.1/", false, false},
        {"http://239.255.255.255/", false, false},
        {"http://240.0.0.1/", true, true},
        {"http://255.255.255.255/", false, false},
        {"http://0.0.0.0/", false, false},
        {"http://0.1.2.3/", true, true},
        {"http://8.8.8.8/", true, true},
        {"http://2130706433/announce", false, false},  // 127.0.0.1 in one number
        {"http://0x7f.1/announce", false, false},
        // udp hosts are judged as the engine resolves them, not as opaque names.
        {"udp://127.0.0.1:6969/announce", false, false},
        {"udp://0x7f.1:6969/announce", false, false},
        {"udp://192.168.1.5:6969/", false, false},
        {"udp://%31%39%32.168.1.5:6969/", false, false},
        {"udp://[::1]:6969/", false, false},
        {"udp://LocalHost:6969/", false, false},
        {"udp://8.8.8.8:6969/", true, false},
        {"udp:tracker.example.org:6969", false, false},  // no host
        {"http:tracker.example.org", true, true},         // special schemes need no slashes
        // Where the engine's reading of the host could differ from the parser's, refused.
        {"http://vm\\x:1@127.0.0.1:6969/announce", false, false},
        {"udp://vm\\x:1@127.0.0.1:6969/announce", false, false},
        {"http://tracker.example.org\\@127.0.0.1/", false, false},
        {"http://a@b@tracker.example.org/announce", false, false},
        {"http://user:pw@tracker.example.org/announce", false, false},
        {"http://tracker.example.org:1?@127.0.0.1/", false, false},
        {"http://tracker.example.org:1#@127.0.0.1/", false, false},
        {"http://tracker.exa\tmple.org/", false, false},
        {"http://tracker.example.org/announce?who=a@b", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tracker_allowed(c.address, false), c.allowed) << c.address;
        EXPECT_EQ(tracker_allowed(c.address, true), c.allowed_without_udp) << c.address;
    }
}

// A torrent whose "info" is deliberately not in canonical form, to show it is copied as is.
const std::string kInfo = "d6:lengthi5e4:name1:a12:piece lengthi16384e6:pieces20:" + std::string(20, 'x') + "e";

TEST(FilterAnnounce, DropsRefusedTrackersAndKeepsEverythingElse) {
    const std::string good = "http://tracker.example.org/announce";
    const std::string local = "http://192.168.1.1/announce";
    const std::string input = "d8:announce" + bstr(local) + "13:announce-list" +
                              blist({blist({bstr(local)}), blist({bstr(good), bstr("udp://10.0.0.1:1/")})}) +
                              "7:comment3:hi!4:info" + kInfo + "e";
    // The single "announce" is refused, so its key goes. The first tier loses its one address and
    // disappears, the second keeps the good one of its two. The comment and "info" follow
    // unchanged.
    EXPECT_EQ(filter_announce(input, false),
              "d13:announce-list" + blist({blist({bstr(good)})}) + "7:comment3:hi!4:info" + kInfo + "e");

    // Nothing left in the list: the key goes; an allowed "announce" stays as written.
    const std::string only_local = "d8:announce" + bstr(good) + "13:announce-list" + blist({blist({bstr(local)})}) +
                                   "4:info" + kInfo + "e";
    EXPECT_EQ(filter_announce(only_local, false), "d8:announce" + bstr(good) + "4:info" + kInfo + "e");

    // Keys are written in canonical form; duplicates stay.
    EXPECT_EQ(filter_announce("d+4:info" + kInfo + "004:infoi1ee", false), "d4:info" + kInfo + "4:infoi1ee");
    // udp trackers go when the session refuses them.
    const std::string udp = "d8:announce" + bstr("udp://tracker.example.org:1/") + "4:info" + kInfo + "e";
    // With its only tracker refused, the whole "announce" key goes and no empty value stays
    // behind; with udp allowed the output equals the input byte for byte.
    EXPECT_EQ(filter_announce(udp, true), "d4:info" + kInfo + "e");
    EXPECT_EQ(filter_announce(udp, false), udp);
}

TEST(FilterAnnounce, LeavesMalformedInputAlone) {
    // 65 nested lists inside the dictionary still pass and 70 do not. Both texts are well formed,
    // so depth alone decides.
    const std::string deep = std::string(70, 'l') + std::string(70, 'e');
    const std::string at_limit = std::string(65, 'l') + std::string(65, 'e');
    EXPECT_TRUE(filter_announce("d4:deep" + at_limit + "e", false).has_value());
    for (const std::string& bad : {
             std::string("d8:announcei1e4:info") + kInfo + "e",  // "announce" is no byte string
             "d4:info" + kInfo + "ex",                           // a byte after the dictionary
             "d4:info" + kInfo,                                  // no closing "e"
             "d4:deep" + deep + "e",                             // nested too deeply
             "d13:announce-list" + blist({bstr("http://tracker.example.org/")}) + "e",  // no tiers
             "d13:announce-listl" + blist({bint(1)}) + "ee",
             std::string("d4:info9:shorte"),
             std::string("de") + "e",
             std::string("l4:infoe"),
             std::string("d"),
         }) {
        // Malformed input gives no result at all, never a partly filtered one. In the "9:shorte"
        // case the length promises nine bytes and six are left.
        EXPECT_FALSE(filter_announce(bad, false).has_value()) << bad.substr(0, 60);
    }
}

TEST(BencodeScanner, ReadsByteStringsAndSkipsValues) {
    // The second value is the position just past the string. Here the length is at 1, the colon at
    // 2 and the bytes at 3 to 5, so the scan ends at 6 and ignores the "d". A plus and leading
    // zeros are accepted in a length.
    EXPECT_EQ(scan_byte_string("x3:abcd", 1), std::pair(std::string_view("abc"), std::size_t{6}));
    EXPECT_EQ(scan_byte_string("+03:abc", 0), std::pair(std::string_view("abc"), std::size_t{7}));
    EXPECT_EQ(scan_byte_string("0:", 0), std::pair(std::string_view(""), std::size_t{2}));
    // The last two lengths are 2^64, which does not fit in 64 bits, and 2^64 - 1, which fits but
    // would wrap around if added to a position; both must be refused.
    for (std::string_view bad : {"4:abc", ":abc", "+:", "-1:a", "3abc", "18446744073709551616:x",
                                 "18446744073709551615:x"}) {
        EXPECT_FALSE(scan_byte_string(bad, 0).has_value()) << bad;
    }
    EXPECT_EQ(skip_value("i-x9e", 0, 0), 5u);  // the digits of an integer are not read
    // The dictionary holds three values, an odd number, and is still skipped: skipping walks
    // values up to the closing "e" and does not pair keys with values.
    EXPECT_EQ(skip_value("d1:ai1eli2eee", 0, 0), 13u);
    EXPECT_EQ(skip_value("di1ei2ee", 0, 0), 8u);  // keys need not be byte strings here
    // "+1:a" fails here although the string scanner accepts a plus, because the first character
    // has to tell what kind of value follows.
    for (std::string_view bad : {"", "x", "i12", "l", "d1:a", "+1:a"}) {
        EXPECT_FALSE(skip_value(bad, 0, 0).has_value()) << bad;
    }
    // The limit itself is still allowed and one more is not; it applies even to a byte string,
    // which nests nothing.
    EXPECT_FALSE(skip_value("1:a", 0, kMaxBencodeDepth + 1).has_value());
    EXPECT_TRUE(skip_value("1:a", 0, kMaxBencodeDepth).has_value());
}

TEST(FilterMagnet, DropsRefusedTrParameters) {
    // The key matches in either case but must be exactly "tr": "tr.1" stays, whatever its address.
    // Values are percent-decoded before they are judged, an empty one is dropped, and a bare "tr"
    // without "=" stays. Kept parameters are copied as written, empty ones included. Without the
    // "?" nothing is filtered.
    const struct {
        std::string_view magnet;
        std::string_view expected;
    } cases[] = {
        {"magnet:?xt=urn:btih:abc&TR=http%3A%2F%2F192.168.1.2%2Fannounce&dn=x",
         "magnet:?xt=urn:btih:abc&dn=x"},
        {"magnet:?xt=urn:btih:abc&tr=http%3A%2F%2Ftracker.example.org%2Fa&tr=", "magnet:?xt=urn:btih:abc&tr=http%3A%2F%2Ftracker.example.org%2Fa"},
        {"magnet:?tr.1=http%3A%2F%2F127.0.0.1%2F&&tr&xt=1", "magnet:?tr.1=http%3A%2F%2F127.0.0.1%2F&&tr&xt=1"},
        {"magnet:?tr=+http://127.0.0.1/&xt=1", "magnet:?xt=1"},  // "+" is a space, trimmed
        {"magnet:?tr=udp%3A%2F%2Ftracker.example.org%3A1", "magnet:?tr=udp%3A%2F%2Ftracker.example.org%3A1"},
        {"magnet:xt=urn:btih:abc&tr=http://127.0.0.1/", "magnet:xt=urn:btih:abc&tr=http://127.0.0.1/"},
        {"magnet:?xt=1&tr=http%3A%2F%2Fvm%5Cx%3A1%40127.0.0.1%3A6969%2Fannounce&dn=x", "magnet:?xt=1&dn=x"},
        {"magnet:?xt=1&tr=udp://vm%5Cx:1@127.0.0.1:6969", "magnet:?xt=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(filter_magnet_trackers(c.magnet, false), c.expected) << c.magnet;
    // The same udp link that is kept in the table is dropped once udp is refused, and the next
    // parameter follows the "?" directly, with no "&" left over.
    EXPECT_EQ(filter_magnet_trackers("magnet:?tr=udp%3A%2F%2Ftracker.example.org%3A1&xt=1", true), "magnet:?xt=1");
}

}  // namespace
}  // namespace kestova::torrent
