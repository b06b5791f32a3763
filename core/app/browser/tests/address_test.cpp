// The address bar's rules and the stored forms of the tab list and the favourites.
#include <gtest/gtest.h>

#include "kestova/app/browser/browser.hpp"

namespace kestova::app::browser {
namespace {

TEST(AddressInput, AddressesSearchesAndRefusals) {
    const std::string search = std::string(kSearchPage) + "?q=";
    struct Case {
        std::string input, loaded, stored;  // empty loaded: the error text in stored
    } cases[] = {
        {"example.com", "https://example.com/", "https://example.com/"},
        {"  Example.COM/a/b?x=1 ", "https://example.com/a/b?x=1", "https://example.com/a/b?x=1"},
        {"localhost:8080/p", "https://localhost:8080/p", "https://localhost:8080/p"},
        {"192.168.1.20", "https://192.168.1.20/", "https://192.168.1.20/"},
        {"http://example.org/x", "http://example.org/x", "http://example.org/x"},
        // The user part is judged by the host after it and loads, but is never kept.
        {"joe:secret@example.com/a", "https://joe:secret@example.com/a", "https://example.com/a"},
        {"https://joe:secret@example.com/", "https://joe:secret@example.com/", "https://example.com/"},
        {"1.2.3", search + "1.2.3", search + "1.2.3"},
        // Long runs of digits are no address (and no part of one overflows while being read).
        {"1234567890", search + "1234567890", search + "1234567890"},
        {"123456789012345", search + "123456789012345", search + "123456789012345"},
        {"1.2.3.4444444444", search + "1.2.3.4444444444", search + "1.2.3.4444444444"},
        {"two words", search + "two+words", search + "two+words"},
        {"word", search + "word", search + "word"},
        {"file.mp4x", search + "file.mp4x", search + "file.mp4x"},
        {"a&b=c", search + "a%26b%3Dc", search + "a%26b%3Dc"},
        // Schemes without "//" are words to search for, never loaded as they stand.
        {"javascript:alert(1)", search + "javascript%3Aalert%281%29", search + "javascript%3Aalert%281%29"},
        {"data:text/html,x", search + "data%3Atext%2Fhtml%2Cx", search + "data%3Atext%2Fhtml%2Cx"},
        {"file:///etc/passwd", "", "unsupported_address"},
        {"ftp://example.com/", "", "unsupported_address"},
        {"https://", "", "unsupported_address"},
        {"", "", "not_a_web_address"},
        {" \t ", "", "not_a_web_address"},
        {std::string(4097, 'a'), "", "not_a_web_address"},
    };
    for (const auto& c : cases) {
        auto r = resolve_address_input(c.input);
        if (c.loaded.empty()) {
            ASSERT_FALSE(r) << c.input;
            EXPECT_EQ(r.error().text(), c.stored) << c.input;
        } else {
            ASSERT_TRUE(r) << c.input << ": " << r.error().text();
            EXPECT_EQ(r->load, c.loaded) << c.input;
            EXPECT_EQ(r->stored, c.stored) << c.input;
        }
    }
}

TEST(StoredForms, TabListWritesItsFixedFormAndReadsStrictly) {
    SavedTabs saved{{{TabKind::web, "https://a.example/", "A \"q\""}, {TabKind::history, "", ""}}, 1};
    const std::string text = write_saved_tabs(saved);
    EXPECT_EQ(text, R"({"tabs":[{"kind":"web","url":"https://a.example/","title":"A \"q\""},)"
                    R"({"kind":"history","url":"","title":""}],"active":1})");
    auto back = read_saved_tabs(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tabs.size(), 2u);
    EXPECT_EQ(back->tabs[0].title, "A \"q\"");
    EXPECT_EQ(back->active, 1u);

    auto no_title = read_saved_tabs(R"({"tabs":[{"kind":"start","url":"","x":1}],"active":0})");
    ASSERT_TRUE(no_title);
    EXPECT_EQ(no_title->tabs[0].title, "");
    for (const char* unreadable : {R"({"tabs":[]})", R"({"tabs":[{"url":""}],"active":0})",
                                   R"({"tabs":[{"kind":"web","url":"a","url":"b"}],"active":0})",
                                   R"({"tabs":[{"kind":"other","url":""}],"active":0})", "[", ""}) {
        EXPECT_FALSE(read_saved_tabs(unreadable)) << unreadable;
    }
    EXPECT_EQ(write_favorites({{"https://a.example/", "A"}}), R"([{"url":"https://a.example/","title":"A"}])");
    EXPECT_EQ(read_favorites(R"([{"title":"A","url":"u","more":1}])"), (std::vector<Favorite>{{"u", "A"}}));
    EXPECT_TRUE(read_favorites(R"([{"url":"u"}])").empty());
    EXPECT_TRUE(read_favorites(R"({"url":"u","title":"t"})").empty());
}

}  // namespace
}  // namespace kestova::app::browser
