/*
 * Checks the phone browser's rule functions by passing hand-made snapshots or plain strings and
 * comparing the answers with literal expected values. No browser or widget is started, and the
 * tests share nothing but the snapshot builder, so they can run in any order. The snapshot cases
 * pin one common rule: the tab's kind decides first, and the address and history flags count only
 * on a "web" tab.
 */
#include <gtest/gtest.h>

#include "kestova/browser/phone_browser_rules.hpp"

namespace kestova::browser {
namespace {

// Sets just these four fields; the rest of the snapshot keeps its defaults, so a rule that starts
// reading another field needs it added here.
api::BrowserSnapshot snap(std::string kind, std::string url = {}, bool back = false, bool forward = false) {
    api::BrowserSnapshot s;
    s.kind = std::move(kind);
    s.url = std::move(url);
    s.canGoBack = back;
    s.canGoForward = forward;
    return s;
}

TEST(PhoneBrowserRules, BarButtonsAndBackFollowTheTab) {
    struct Case {
        api::BrowserSnapshot snapshot;
        PhoneBarButtons buttons;
        PhoneBack back;
    };
    // The start and history rows set both history flags on purpose: the expected back and forward
    // buttons stay off, and back still leaves. On a web tab, forward history alone lights its
    // button but does not change what back does.
    const Case cases[] = {
        // The start tab: nothing to go back or forward to, and it is the start page already.
        {snap("start", {}, true, true), {false, false, false}, PhoneBack::leave},
        {snap("history", {}, true, true), {false, false, true}, PhoneBack::leave},
        {snap("web", "https://a.test/"), {false, false, true}, PhoneBack::leave},
        {snap("web", "https://a.test/", true, false), {true, false, true}, PhoneBack::pageBack},
        {snap("web", "https://a.test/", false, true), {false, true, true}, PhoneBack::leave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snapshot.kind + " " + std::to_string(c.snapshot.canGoBack));
        EXPECT_EQ(phone_bar_buttons(c.snapshot), c.buttons);
        EXPECT_EQ(phone_back(c.snapshot), c.back);
    }
}

TEST(PhoneBrowserRules, AddressIconAndEditText) {
    struct Case {
        api::BrowserSnapshot snapshot;
        AddressIcon icon;
        QString edit;
    };
    // The scheme is matched without regard to case, while the edit text keeps the address exactly
    // as given, port and query included.
    const Case cases[] = {
        {snap("web", "https://a.test:8443/"), AddressIcon::lock, "https://a.test:8443/"},
        {snap("web", "HTTPS://a.test/"), AddressIcon::lock, "HTTPS://a.test/"},
        {snap("web", "http://127.0.0.1:8080/p?q=1"), AddressIcon::globe, "http://127.0.0.1:8080/p?q=1"},
        {snap("web", ""), AddressIcon::search, ""},
        // Another tab keeps the last page's address in the snapshot: it is neither shown nor edited.
        {snap("start", "https://a.test/"), AddressIcon::search, ""},
        {snap("history", "https://a.test/"), AddressIcon::search, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snapshot.kind + " " + c.snapshot.url);
        EXPECT_EQ(address_icon(c.snapshot), c.icon);
        EXPECT_EQ(phone_edit_text(c.snapshot), c.edit);
    }
    for (const char* blank : {"", " ", "\t \n"}) EXPECT_FALSE(phone_submittable(QString::fromUtf8(blank))) << blank;
    EXPECT_TRUE(phone_submittable(" a "));
}

TEST(PhoneBrowserRules, MenuHasFavouriteAndReloadOnlyOnWebPages) {
    using E = PhoneMenuEntry;
    const std::vector<PhoneMenuRow> web{{E::newTab, true}, {E::favorite, true}, {E::history, true}, {E::reload, true}};
    // Off the web the two rows stay in place with a false flag, so the order and length of the
    // menu do not change.
    const std::vector<PhoneMenuRow> other{{E::newTab, true}, {E::favorite, false}, {E::history, true}, {E::reload, false}};
    EXPECT_EQ(phone_menu_rows(snap("web", "https://a.test/")), web);
    EXPECT_EQ(phone_menu_rows(snap("start")), other);
    EXPECT_EQ(phone_menu_rows(snap("history", "https://a.test/")), other);
}

TEST(PhoneBrowserRules, TabLimitIsOnlyTheCoresTabLimit) {
    EXPECT_TRUE(is_tab_limit("too_many_tabs"));
    // The code must also be found behind a prefix, so an exact comparison would fail here.
    EXPECT_TRUE(is_tab_limit("CoreError: too_many_tabs"));
    EXPECT_FALSE(is_tab_limit("unavailable"));
    EXPECT_FALSE(is_tab_limit(""));
}

TEST(PhoneBrowserRules, TabDetailAndFormatsStartTab) {
    // A count of 0 drops the media text even though one is passed.
    EXPECT_EQ(phone_tab_detail("a.test", 0, "0 media"), "a.test");
    EXPECT_EQ(phone_tab_detail("a.test", 2, "2 media"), "a.test · 2 media");
    // An empty first part still keeps the separator.
    EXPECT_EQ(phone_tab_detail("", 1, "1 media"), " · 1 media");
    EXPECT_EQ(formats_start_tab("audio"), "audio");
    for (const char* kind : {"video", "hls", "dash", "page", ""}) EXPECT_EQ(formats_start_tab(kind), "video") << kind;
}

}  // namespace
}  // namespace kestova::browser
