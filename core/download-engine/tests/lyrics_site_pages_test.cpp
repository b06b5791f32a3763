/*
 * Tests the small text tools that read lyrics pages without a full HTML parser. SiteLinks walks a
 * page and yields one link at a time, and tag stripping and entity decoding turn its markup into
 * plain text. The last test covers the filter for words that name the site.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kestova/download/lyrics_site_pages.hpp"

using namespace kestova::download;

namespace {

std::vector<SiteLink> links_of(std::string_view page) {
    std::vector<SiteLink> out;
    SiteLinks links(page);
    while (auto l = links.next()) out.push_back(std::move(*l));
    return out;
}

}  // namespace

TEST(LyricsSitePages, LinksKeepTheirAddressAndCleanTheirText) {
    // The address stays encoded while the text is stripped, decoded and trimmed. An empty link is
    // still reported, but one that is never closed is not, which leaves three.
    const auto links = links_of(
        R"(<p><a class="x" href="/hira/a&amp;b">Rock &amp; Roll</a> text <a href="/mpihira/z"> <b>Bodo</b> </a>)"
        R"(<a href="">  </a><a href="/last">never closed)");
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0], (SiteLink{"/hira/a&amp;b", "Rock & Roll"}));
    EXPECT_EQ(links[1], (SiteLink{"/mpihira/z", "Bodo"}));
    EXPECT_EQ(links[2], (SiteLink{"", ""}));

    // The address is the next href after "<a ", wherever it stands.
    EXPECT_EQ(links_of(R"(<a name="top">Top</a> <a href="/x">X</a>)"), (std::vector<SiteLink>{{"/x", "X"}}));
    EXPECT_TRUE(links_of(R"(<a href="/x>X</a>)").empty());
}

TEST(LyricsSitePages, TagsAreStripped) {
    const std::pair<const char*, const char*> cases[] = {
        {"a <b>bold</b> word", "a bold word"}, {"1 > 0", "1 > 0"}, {"kept <never closed", "kept "}, {"<>x", "x"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(strip_html_tags(in), out) << in;
}

TEST(LyricsSitePages, EntitiesAreDecodedInOnePass) {
    // A decoded character is not read again, so "&amp;lt;" ends as "&lt;". Surrogates, values
    // above 10FFFF, overlong forms and an upper-case X stay as written.
    const std::pair<const char*, const char*> cases[] = {
        {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
        {"a&nbsp;b", "a b"},
        {"&amp;lt;", "&lt;"},
        {"&#65;&#x41;&#x4a;&#xe9;", "AAJé"},
        {"&#X41;", "&#X41;"},
        {"&#xD800;", "&#xD800;"},
        {"&#x110000;", "&#x110000;"},
        {"&#4294967296;", "&#4294967296;"},
        {"&#x12345678;", "&#x12345678;"},
        {"&abcdefghij;", "&abcdefghij;"},
        {"&#0000065;", "A"},
        {"Tom&Jerry", "Tom&Jerry"},
        {"&;", "&;"},
        {"&#;&#x;", "&#;&#x;"},
        {"&unknown; &amp", "&unknown; &amp"},
        {"&&amp;", "&&"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(decode_html_entities(in), out) << in;
}

TEST(LyricsSitePages, WordsNamingTheSite) {
    // True means the name is absent. It is found in any case and anywhere in the word, but a part
    // of it is not enough.
    EXPECT_FALSE(lacks_lyrics_site_name("SERASERA"));
    EXPECT_FALSE(lacks_lyrics_site_name("www.serasera.org"));
    EXPECT_FALSE(lacks_lyrics_site_name("(SeRaSeRa)"));
    EXPECT_TRUE(lacks_lyrics_site_name("sera"));
    EXPECT_TRUE(lacks_lyrics_site_name("fitiavana"));
}
