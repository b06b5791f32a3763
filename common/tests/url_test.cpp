/*
 * Runs rows of URL texts through parse() and compares the serialised form, the host and the port.
 * One helper judges a row and parses each successful result a second time, so those rows also show
 * that the serialisation is stable. The tests move from scheme and authority through the kinds of
 * host to paths, opaque and file URLs, and resolution against a base. Fields that the text alone
 * cannot prove, such as the numeric address or the kind of host, get assertions of their own after
 * the rows.
 */
#include "kestova/url/url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestova::url {
namespace {

// One row in the manner of the URL standard's test data: the input, an optional base, and the
// expected serialisation (nullptr for a failure) with its host and port.
struct Case {
    const char* input;
    // Null parses the input on its own. A base that is given must itself parse, or the row fails.
    const char* base;
    const char* href;
    const char* host = "";
    int port = -1;
};

// An ASSERT returns only from this function, so a failing row ends here and the caller's loop goes
// on to the next. The trace names the row, since the reported line is the same for all of them.
void check(const Case& c) {
    SCOPED_TRACE(std::string("input \"") + c.input + "\" base \"" + (c.base ? c.base : "") + "\"");
    std::optional<Url> url;
    if (c.base) {
        auto base = parse(c.base);
        ASSERT_TRUE(base) << "the base does not parse";
        url = parse(c.input, *base);
    } else {
        url = parse(c.input);
    }
    if (!c.href) {
        // The streamed part is evaluated only when the expectation fails, that is when a URL is
        // there, so the empty optional is not dereferenced. Host and port are not compared for
        // such rows.
        EXPECT_FALSE(url) << url->href();
        return;
    }
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port ? int{*url->port} : -1, c.port);
    // A serialisation parses back to itself.
    auto again = parse(url->href());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->href(), c.href);
}

// The last "@" ends the credentials and the first ":" within them ends the user name: "a@b@c" is
// user "a%40b" at host c, and "a:b:c@d" has the password "b%3Ac". An empty password loses its
// colon, and credentials without a host are a failure. For http and https the number of slashes
// after the scheme does not matter, and a backslash counts as a slash.
TEST(UrlParse, SchemesCredentialsAndPorts) {
    // Ports are compared as numbers, so "0080" is 80 and vanishes as the default of http, while 80
    // under https is kept. The range ends at 65535; the twenty-digit row must fail too, rather
    // than wrap round to some valid port.
    const Case cases[] = {
        {"HTTP://Example.COM/a", nullptr, "http://example.com/a", "example.com"},
        {"https://example.com", nullptr, "https://example.com/", "example.com"},
        {"http:example.com/x", nullptr, "http://example.com/x", "example.com"},
        {"http:\\\\example.com\\a\\b", nullptr, "http://example.com/a/b", "example.com"},
        {"https:////example.com///x", nullptr, "https://example.com///x", "example.com"},
        {"http://user:pa ss@h/", nullptr, "http://user:pa%20ss@h/", "h"},
        {"http://:secret@h/", nullptr, "http://:secret@h/", "h"},
        {"http://user:@h/", nullptr, "http://user@h/", "h"},
        {"http://a@b@c/", nullptr, "http://a%40b@c/", "c"},
        {"http://a:b:c@d/", nullptr, "http://a:b%3Ac@d/", "d"},
        {"http://user@/x", nullptr, nullptr},
        {"http://@/x", nullptr, nullptr},
        {"http://h:80/", nullptr, "http://h/", "h"},
        {"https://h:443/", nullptr, "https://h/", "h"},
        {"http://h:0080/", nullptr, "http://h/", "h"},
        {"http://h:8080/", nullptr, "http://h:8080/", "h", 8080},
        {"https://h:80/", nullptr, "https://h:80/", "h", 80},
        {"http://h:/", nullptr, "http://h/", "h"},
        {"http://h:65535/", nullptr, "http://h:65535/", "h", 65535},
        {"http://h:65536/", nullptr, nullptr},
        {"http://h:99999999999999999999/", nullptr, nullptr},
        {"http://h:8a/", nullptr, nullptr},
        {"http://h:-1/", nullptr, nullptr},
        {"http://:80/", nullptr, nullptr},
        {"http://", nullptr, nullptr},
        {"https://", nullptr, nullptr},
        {"http:", nullptr, nullptr},
        {"example.com/x", nullptr, nullptr},
        {"//example.com/x", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"1http://h/", nullptr, nullptr},
        {"a+b-c.d://h/p", nullptr, "a+b-c.d://h/p", "h"},
    };
    for (const auto& c : cases) check(c);
}

TEST(UrlParse, WhiteSpaceAndControls) {
    // Tab, line feed and carriage return vanish anywhere, even inside the scheme. Other controls
    // and spaces are stripped only at the two ends and percent-encoded elsewhere. 0x7F is not
    // among the stripped ones, so it survives at the end as "%7F". A malformed byte becomes U+FFFD
    // first, hence the three escapes for one 0xFF. The literal is split before "b" because a hex
    // escape would swallow that letter as a further digit.
    const Case cases[] = {
        {"  \t http://h/ \n ", nullptr, "http://h/", "h"},
        {"\x01\x1f http://h/a\x7f", nullptr, "http://h/a%7F", "h"},
        {"ht\ttp://h\n/a\rb", nullptr, "http://h/ab", "h"},
        {"http://h/a b", nullptr, "http://h/a%20b", "h"},
        {"http://h/a\x01" "b", nullptr, "http://h/a%01b", "h"},
        {"http://h/\xff", nullptr, "http://h/%EF%BF%BD", "h"},
    };
    for (const auto& c : cases) check(c);
}

// Percent-decoding comes first, then the mapping to lower case and Punycode, and the check for
// forbidden characters sees the result. So "%C3%BC" and a raw "\xC3\xBC" mean the same letter, and
// "a%25b" fails because it decodes to "a%b".
TEST(UrlParse, DomainsThroughUts46) {
    // Edge hyphens, underscores and empty labels are accepted, so tightening the label rules would
    // break rows here. The sharp s keeps its own Punycode form instead of becoming "ss". In the
    // mixed-direction rows, a Hebrew letter followed by a digit is allowed, but a Latin letter
    // before it in the same label is not.
    const Case cases[] = {
        {"http://EXAMPLE.com./", nullptr, "http://example.com./", "example.com."},
        {"http://b\xC3\xBC" "cher.de/", nullptr, "http://xn--bcher-kva.de/", "xn--bcher-kva.de"},
        {"http://B\xC3\x9C" "CHER.de/", nullptr, "http://xn--bcher-kva.de/", "xn--bcher-kva.de"},
        {"http://%C3%BC.de/", nullptr, "http://xn--tda.de/", "xn--tda.de"},
        {"http://xn--bcher-kva.de/", nullptr, "http://xn--bcher-kva.de/", "xn--bcher-kva.de"},
        {"http://fa\xC3\x9F.de/", nullptr, "http://xn--fa-hia.de/", "xn--fa-hia.de"},  // nontransitional
        {"http://\xEF\xBC\xA5\xEF\xBD\x98.com/", nullptr, "http://ex.com/", "ex.com"},  // full width
        {"http://%41.com/", nullptr, "http://a.com/", "a.com"},
        {"http://ex%2ecom/", nullptr, "http://ex.com/", "ex.com"},
        {"http://under_score.com/", nullptr, "http://under_score.com/", "under_score.com"},
        {"http://-dash-.com/", nullptr, "http://-dash-.com/", "-dash-.com"},
        {"http://a..b/", nullptr, "http://a..b/", "a..b"},
        {"http://xn--a/", nullptr, nullptr},         // bad punycode
        {"http://a%25b/", nullptr, nullptr},         // "%" after decoding
        {"http://a%20b/", nullptr, nullptr},
        {"http://a<b/", nullptr, nullptr},
        {"http://a^b/", nullptr, nullptr},
        {"http://a|b/", nullptr, nullptr},
        {"http://a%00b/", nullptr, nullptr},
        {"http://%ff/", nullptr, nullptr},
        {"http://\xD7\x90" "1.com/", nullptr, "http://xn--1-zhc.com/", "xn--1-zhc.com"},
        {"http://a\xD7\x90.com/", nullptr, nullptr},  // mixed directions in a label
        {"http://a\xE2\x80\x8D" "b.com/", nullptr, nullptr},  // a joiner out of context
    };
    for (const auto& c : cases) check(c);
}

TEST(UrlParse, Ipv4NumberForms) {
    const Case cases[] = {
        {"http://127.0.0.1/", nullptr, "http://127.0.0.1/", "127.0.0.1"},
        {"http://2130706433/", nullptr, "http://127.0.0.1/", "127.0.0.1"},
        {"http://0x7f.1/", nullptr, "http://127.0.0.1/", "127.0.0.1"},
        {"http://0177.0.0.1/", nullptr, "http://127.0.0.1/", "127.0.0.1"},
        {"http://0X7F.0.0.0X1/", nullptr, "http://127.0.0.1/", "127.0.0.1"},
        {"http://127.1/", nullptr, "http://127.0.0.1/", "127.0.0.1"},
        {"http://127.0.1/", nullptr, "http://127.0.0.1/", "127.0.0.1"},
        {"http://1.2.3.4./", nullptr, "http://1.2.3.4/", "1.2.3.4"},
        {"http://0x/", nullptr, "http://0.0.0.0/", "0.0.0.0"},
        {"http://0/", nullptr, "http://0.0.0.0/", "0.0.0.0"},
        {"http://00/", nullptr, "http://0.0.0.0/", "0.0.0.0"},
        {"http://4294967295/", nullptr, "http://255.255.255.255/", "255.255.255.255"},
        {"http://%31%32%37.1/", nullptr, "http://127.0.0.1/", "127.0.0.1"},
        {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.1/", nullptr, "http://127.0.0.1/", "127.0.0.1"},
        {"http://4294967296/", nullptr, nullptr},
        {"http://1.2.3.256/", nullptr, nullptr},
        {"http://1.2.65536/", nullptr, nullptr},
        {"http://256.1.1.1/", nullptr, nullptr},
        {"http://1.2.3.4.5/", nullptr, nullptr},
        {"http://09.1/", nullptr, nullptr},           // 9 is no octal digit
        {"http://0xg.1/", nullptr, nullptr},
        {"http://foo.1/", nullptr, nullptr},          // a domain ending in a number
        {"http://foo.0x10/", nullptr, nullptr},
        {"http://1.2..3/", nullptr, nullptr},
        {"http://1.2.3.08x/", nullptr, "http://1.2.3.08x/", "1.2.3.08x"},  // not a number: a domain
        {"http://foo.09a/", nullptr, "http://foo.09a/", "foo.09a"},
        {"foo://2130706433/", nullptr, "foo://2130706433/", "2130706433"},  // opaque: no numbers
    };
    for (const auto& c : cases) check(c);
    auto url = parse("http://0x7f.1/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host_kind, HostKind::Ipv4);
    // The first part sits in the highest byte, whatever the byte order of the machine.
    EXPECT_EQ(url->ipv4, 0x7F000001u);
}

// Only the longest run of at least two zero groups is shortened, and the first one wins a tie:
// 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1. Lone zeros stay, as in 1:0:1:0:1:0:1:0. The
// brackets are part of the stored host text.
TEST(UrlParse, Ipv6) {
    const Case cases[] = {
        {"http://[::1]/", nullptr, "http://[::1]/", "[::1]"},
        {"http://[::1]:8080/", nullptr, "http://[::1]:8080/", "[::1]", 8080},
        {"http://[0:0:0:0:0:0:0:1]/", nullptr, "http://[::1]/", "[::1]"},
        {"http://[2001:DB8::A:0:0:1]/", nullptr, "http://[2001:db8::a:0:0:1]/", "[2001:db8::a:0:0:1]"},
        {"http://[2001:db8:0:0:1:0:0:1]/", nullptr, "http://[2001:db8::1:0:0:1]/", "[2001:db8::1:0:0:1]"},
        {"http://[1:0:1:0:1:0:1:0]/", nullptr, "http://[1:0:1:0:1:0:1:0]/", "[1:0:1:0:1:0:1:0]"},
        {"http://[::]/", nullptr, "http://[::]/", "[::]"},
        {"http://[1::]/", nullptr, "http://[1::]/", "[1::]"},
        {"http://[0001:02:003:0004::]/", nullptr, "http://[1:2:3:4::]/", "[1:2:3:4::]"},
        {"http://[::ffff:192.168.0.1]/", nullptr, "http://[::ffff:c0a8:1]/", "[::ffff:c0a8:1]"},
        {"http://[::127.0.0.1]/", nullptr, "http://[::7f00:1]/", "[::7f00:1]"},
        {"http://[1:2:3:4:5:6:7:8]/", nullptr, "http://[1:2:3:4:5:6:7:8]/", "[1:2:3:4:5:6:7:8]"},
        {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, nullptr},
        {"http://[1:2:3:4:5:6:7]/", nullptr, nullptr},
        {"http://[1::2::3]/", nullptr, nullptr},
        {"http://[:1]/", nullptr, nullptr},
        {"http://[1:]/", nullptr, nullptr},
        {"http://[12345::]/", nullptr, nullptr},
        {"http://[::1.2.3]/", nullptr, nullptr},
        {"http://[::1.2.3.4.5]/", nullptr, nullptr},
        {"http://[::01.2.3.4]/", nullptr, nullptr},
        {"http://[::256.2.3.4]/", nullptr, nullptr},
        {"http://[1:2:3:4:5:6:7:1.2.3.4]/", nullptr, nullptr},
        {"http://[::1/", nullptr, nullptr},
        {"http://[::1]x/", nullptr, nullptr},
        {"http://[g::]/", nullptr, nullptr},
        {"http://[]/", nullptr, nullptr},
    };
    for (const auto& c : cases) check(c);
    auto url = parse("http://[2001:db8::1]/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host_kind, HostKind::Ipv6);
    // Three groups are written out, so "::" stands for the five zeros between them.
    EXPECT_EQ(url->ipv6, (std::array<uint16_t, 8>{0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}));
}

// Encoded dots act as dots, so "%2E%2e" goes up one level, but three of them are an ordinary name
// and keep their spelling. A final "." or ".." leaves a trailing slash, and ".." at the root stays
// there.
TEST(UrlParse, PathsQueriesAndFragments) {
    const Case cases[] = {
        {"http://h/a/./b/../c", nullptr, "http://h/a/c", "h"},
        {"http://h/a/%2e/b/%2E%2e/c", nullptr, "http://h/a/c", "h"},
        {"http://h/a/.%2E/b", nullptr, "http://h/b", "h"},
        {"http://h/a/b/..", nullptr, "http://h/a/", "h"},
        {"http://h/a/b/.", nullptr, "http://h/a/b/", "h"},
        {"http://h/../../x", nullptr, "http://h/x", "h"},
        {"http://h/a/..?q", nullptr, "http://h/?q", "h"},
        {"http://h/a\\..\\b", nullptr, "http://h/b", "h"},
        {"http://h/...", nullptr, "http://h/...", "h"},
        {"http://h/%2e%2E%2e", nullptr, "http://h/%2e%2E%2e", "h"},
        {"http://h/\"<>`{}^?x", nullptr, "http://h/%22%3C%3E%60%7B%7D%5E?x", "h"},
        {"http://h/%zz%41", nullptr, "http://h/%zz%41", "h"},
        {"http://h/\xC3\xA9", nullptr, "http://h/%C3%A9", "h"},
        {"http://h?a b\"#<>'`", nullptr, "http://h/?a%20b%22#%3C%3E'%60", "h"},
        {"http://h/?'", nullptr, "http://h/?%27", "h"},
        {"foo://h/?'", nullptr, "foo://h/?'", "h"},
        {"http://h/?\xC3\xA9#\xC3\xA9", nullptr, "http://h/?%C3%A9#%C3%A9", "h"},
        {"http://h/#a#b ?", nullptr, "http://h/#a#b%20?", "h"},
        {"http://h/?", nullptr, "http://h/?", "h"},
        {"http://h/#", nullptr, "http://h/#", "h"},
        {"http://h/a\\b?c\\d", nullptr, "http://h/a/b?c\\d", "h"},
    };
    for (const auto& c : cases) check(c);
}

// Without a slash after the colon the path is opaque: a space in it stays, while one in the query
// is still encoded.
TEST(UrlParse, NonSpecialSchemes) {
    // Other schemes with "//" have a host, but it keeps its case and is percent-encoded instead of
    // going through Punycode. A backslash is no separator for them: in "/a\\b/../c" the ".."
    // removes "a\\b" as one segment and leaves "/c". The host may be empty, though not after
    // credentials.
    const Case cases[] = {
        {"mailto:Someone@Example.com", nullptr, "mailto:Someone@Example.com"},
        {"MAILTO:a b?subject=x y", nullptr, "mailto:a b?subject=x%20y"},
        {"magnet:?xt=urn:btih:abc&dn=x", nullptr, "magnet:?xt=urn:btih:abc&dn=x"},
        {"data:text/plain,a\xC3\xA9", nullptr, "data:text/plain,a%C3%A9"},
        {"javascript:alert(1)", nullptr, "javascript:alert(1)"},
        {"foo://Host.Example:99/a\\b/../c", nullptr, "foo://Host.Example:99/c", "Host.Example", 99},
        {"foo://h%C3%A9/", nullptr, "foo://h%C3%A9/", "h%C3%A9"},
        {"foo://h\xC3\xA9/", nullptr, "foo://h%C3%A9/", "h%C3%A9"},
        {"foo://", nullptr, "foo://"},
        {"foo://h", nullptr, "foo://h", "h"},
        {"foo:/a/./b/..", nullptr, "foo:/a/"},
        {"foo:/.//p", nullptr, "foo:/.//p"},
        {"foo://a b/", nullptr, nullptr},
        {"foo://[::1]/", nullptr, "foo://[::1]/", "[::1]"},
        {"foo://u@/", nullptr, nullptr},
    };
    for (const auto& c : cases) check(c);
    auto mail = parse("mailto:a@b");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->host_kind, HostKind::None);
    EXPECT_TRUE(mail->opaque_path());
    // Without "//" the "@" does not introduce a host, so it stays in the path.
    EXPECT_EQ(mail->path, "a@b");
}

TEST(UrlParse, FileUrls) {
    // "localhost" turns into an empty host. A drive letter is recognised even in the place of the
    // host, so "C:" is not read as a host with an empty port. "C|" is rewritten to "C:", and ".."
    // cannot remove it: "/C|/a/../.." ends at "/C:/".
    const Case cases[] = {
        {"file:///tmp/a b", nullptr, "file:///tmp/a%20b"},
        {"file://localhost/tmp", nullptr, "file:///tmp"},
        {"file://Server/share", nullptr, "file://server/share", "server"},
        {"file:/x", nullptr, "file:///x"},
        {"file:x", nullptr, "file:///x"},
        {"file:///C|/a/../..", nullptr, "file:///C:/"},
        {"file://C:/x", nullptr, "file:///C:/x"},
        {"file://u@h/", nullptr, nullptr},
        {"b", "file:///a/c", "file:///a/b"},
        {"/b", "file://h/a/c", "file://h/b", "h"},
        {"/b", "file://127.0.0.1/a/c", "file://127.0.0.1/b", "127.0.0.1"},
        {"b", "file://[::1]/a/c", "file://[::1]/a/b", "[::1]"},
        {"?q", "file://10.0.0.1/a", "file://10.0.0.1/a?q", "10.0.0.1"},
    };
    for (const auto& c : cases) check(c);
    // A host taken over from a file base keeps its address, not only its text.
    const struct {
        const char* input;
        const char* base;
    } taken[] = {{"/b", "file://127.0.0.1/a/c"}, {"b", "file://[::1]/a/c"}, {"?q", "file://10.0.0.1/a"}, {"", "file://[::1]/"}};
    for (const auto& t : taken) {
        const Url base = parse(t.base).value();
        const auto resolved = parse(t.input, base);
        ASSERT_TRUE(resolved) << t.input << " against " << t.base;
        EXPECT_EQ(resolved->host_kind, base.host_kind) << t.base;
        EXPECT_EQ(resolved->ipv4, base.ipv4) << t.base;
        EXPECT_EQ(resolved->ipv6, base.ipv6) << t.base;
        // Keeps the comparisons above from passing emptily: if the base had lost its address as
        // well, both sides would be equal with nothing in them.
        EXPECT_TRUE(resolved->ipv4 || resolved->ipv6) << t.base;
    }
}

TEST(UrlParse, RelativeToBase) {
    // Every component is filled in, so each row shows which of them survive. An empty input keeps
    // the query but drops the fragment, "?z" replaces the query, and "//other.org/x" drops the
    // credentials and port along with the host.
    const char* base = "http://user:pw@example.com:8080/a/b/c?q#f";
    // A scheme equal to the base's is skipped when no slashes follow, so "http:d" is relative.
    // "https:d" differs from the base and is read alone, which makes d the host. A base with an
    // opaque path accepts nothing but a fragment: "#x" works against "mailto:a@b", while "x"
    // fails.
    const Case cases[] = {
        {"d", base, "http://user:pw@example.com:8080/a/b/d", "example.com", 8080},
        {"./d/", base, "http://user:pw@example.com:8080/a/b/d/", "example.com", 8080},
        {"../d", base, "http://user:pw@example.com:8080/a/d", "example.com", 8080},
        {"../../../../d", base, "http://user:pw@example.com:8080/d", "example.com", 8080},
        {"..", base, "http://user:pw@example.com:8080/a/", "example.com", 8080},
        {".", base, "http://user:pw@example.com:8080/a/b/", "example.com", 8080},
        {"/d", base, "http://user:pw@example.com:8080/d", "example.com", 8080},
        {"\\d", base, "http://user:pw@example.com:8080/d", "example.com", 8080},
        {"//other.org/x", base, "http://other.org/x", "other.org"},
        {"\\\\other.org\\x", base, "http://other.org/x", "other.org"},
        {"///other.org/x", base, "http://other.org/x", "other.org"},
        {"?z", base, "http://user:pw@example.com:8080/a/b/c?z", "example.com", 8080},
        {"#g", base, "http://user:pw@example.com:8080/a/b/c?q#g", "example.com", 8080},
        {"", base, "http://user:pw@example.com:8080/a/b/c?q", "example.com", 8080},
        {"d?x#y", base, "http://user:pw@example.com:8080/a/b/d?x#y", "example.com", 8080},
        {"http:d", base, "http://user:pw@example.com:8080/a/b/d", "example.com", 8080},
        {"http://x/y", base, "http://x/y", "x"},
        {"https:d", base, "https://d/", "d"},
        {"mailto:x", base, "mailto:x"},
        {"//", base, nullptr},
        {"//u@/", base, nullptr},
        {"http://[::1", base, nullptr},
        {"d", "https://h", "https://h/d", "h"},
        {"..", "https://h", "https://h/", "h"},
        {"c", "foo://h/a/b", "foo://h/a/c", "h"},
        {"//g/x", "foo://h/a", "foo://g/x", "g"},
        {"#x", "mailto:a@b", "mailto:a@b#x"},
        {"x", "mailto:a@b", nullptr},
        {"/x", "data:,y", nullptr},
    };
    for (const auto& c : cases) check(c);
}

TEST(UrlParse, Accessors) {
    auto url = parse("https://u:p@Example.com:8443/p?q#f");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->special());
    EXPECT_FALSE(url->opaque_path());
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->username, "u");
    EXPECT_EQ(url->password, "p");
    EXPECT_EQ(url->host_kind, HostKind::Domain);
    EXPECT_EQ(url->path, "/p");
    EXPECT_EQ(url->query, "q");
    EXPECT_EQ(url->fragment, "f");
    // Holds the host and any port that is not the default, but not the credentials.
    EXPECT_EQ(url->authority_host(), "example.com:8443");
    EXPECT_EQ(url->port_or_default(), 8443);

    auto plain = parse("https://example.com/");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->authority_host(), "example.com");
    EXPECT_EQ(plain->port_or_default(), 443);
    // Absent differs from empty: a bare "?" would give a query that is present and has no text.
    EXPECT_FALSE(plain->query);
    EXPECT_FALSE(plain->fragment);
    EXPECT_EQ(parse("ws://h/").value().port_or_default(), 80);
    EXPECT_EQ(parse("ftp://h/").value().port_or_default(), 21);
    // This scheme has no default port, so callers must expect an empty result.
    EXPECT_FALSE(parse("file:///x").value().port_or_default());
    EXPECT_FALSE(parse("foo://h/").value().special());
}

}  // namespace
}  // namespace kestova::url
