/*
 * Works out what the phone layout offers for a browser snapshot: buttons, back behaviour, address
 * icon, editable text and menu rows, plus the strings that go with them. Nothing here keeps state,
 * so each function depends on its arguments alone and they can be called in any order. Whatever
 * applies just to a real page goes through is_web.
 */
#include "kestova/browser/phone_browser_rules.hpp"

#include <QtCore/QUrl>

namespace kestova::browser {

bool is_web(const api::BrowserSnapshot& snapshot) { return snapshot.kind == "web"; }

PhoneBarButtons phone_bar_buttons(const api::BrowserSnapshot& snapshot) {
    const bool web = is_web(snapshot);
    // A start tab gets false for all three; a history tab gets just the third, even if its
    // snapshot has canGoBack set.
    return {web && snapshot.canGoBack, web && snapshot.canGoForward, snapshot.kind != "start"};
}

PhoneBack phone_back(const api::BrowserSnapshot& snapshot) {
    return is_web(snapshot) && snapshot.canGoBack ? PhoneBack::pageBack : PhoneBack::leave;
}

AddressIcon address_icon(const api::BrowserSnapshot& snapshot) {
    // Tested before parsing, so a web tab that has no address yet shows the search icon, not the
    // globe.
    if (!is_web(snapshot) || snapshot.url.empty()) return AddressIcon::search;
    const QUrl url(QString::fromStdString(snapshot.url));
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? AddressIcon::lock
                                                                                   : AddressIcon::globe;
}

QString address_icon_name(AddressIcon icon) {
    switch (icon) {
    case AddressIcon::lock: return QStringLiteral("lock");
    case AddressIcon::globe: return QStringLiteral("globe");
    // Leaves the switch for the final return, which also covers a value outside the enum.
    case AddressIcon::search: break;
    }
    return QStringLiteral("search");
}

QString phone_edit_text(const api::BrowserSnapshot& snapshot) {
    return is_web(snapshot) ? QString::fromStdString(snapshot.url) : QString();
}

bool phone_submittable(const QString& text) { return !text.trimmed().isEmpty(); }

// A substring match, so the code is found even with other text around it.
bool is_tab_limit(const QString& failure) { return failure.contains(QLatin1String("too_many_tabs")); }

std::vector<PhoneMenuRow> phone_menu_rows(const api::BrowserSnapshot& snapshot) {
    const bool web = is_web(snapshot);
    // The rows and their order stay the same for every tab; just the flags of favorite and reload
    // change.
    return {{PhoneMenuEntry::newTab, true},
            {PhoneMenuEntry::favorite, web},
            {PhoneMenuEntry::history, true},
            {PhoneMenuEntry::reload, web}};
}

QString phone_menu_entry_name(PhoneMenuEntry entry) {
    switch (entry) {
    case PhoneMenuEntry::newTab: return QStringLiteral("newTab");
    case PhoneMenuEntry::favorite: return QStringLiteral("favorite");
    case PhoneMenuEntry::history: return QStringLiteral("history");
    case PhoneMenuEntry::reload: break;
    }
    return QStringLiteral("reload");
}

QString phone_tab_detail(const QString& host, uint32_t mediaCount, const QString& mediaText) {
    // The count only decides whether mediaText is appended: "a.example", 2 and "2 videos" give
    // "a.example · 2 videos", while a count of 0 gives "a.example".
    return mediaCount > 0 ? host + QStringLiteral(" · ") + mediaText : host;
}

QString formats_start_tab(const QString& candidateKind) {
    return candidateKind == QLatin1String("audio") ? QStringLiteral("audio") : QStringLiteral("video");
}

}  // namespace kestova::browser
