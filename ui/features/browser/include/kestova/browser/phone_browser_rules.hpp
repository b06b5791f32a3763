// The phone browser's rules (Qt Core only): what the frame, its bars and its sheets show for one
// browser snapshot, where the system back action goes and which failures mean the tab limit.
//
// Everything here is a function of its inputs; the phone browser's view model calls them on the
// UI thread with the snapshot the screen shows.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <vector>

#include "kestova/api/records.hpp"

namespace kestova::browser {

bool is_web(const api::BrowserSnapshot& snapshot);

// The buttons of the bottom bar that have an action: back and forward on a web page that can go
// there, the start page on every tab but the start tab. Favourites and the way back to the app
// always work.
struct PhoneBarButtons {
    bool back = false;
    bool forward = false;
    bool home = false;
    bool operator==(const PhoneBarButtons&) const = default;
};
PhoneBarButtons phone_bar_buttons(const api::BrowserSnapshot& snapshot);

// The system back action: one page back on a web page that can go back, else leave for "/get".
enum class PhoneBack { pageBack, leave };
PhoneBack phone_back(const api::BrowserSnapshot& snapshot);

// The leading icon of the address bar: a lock for an https page, a globe for another page with an
// address, a magnifier otherwise.
enum class AddressIcon { lock, globe, search };
AddressIcon address_icon(const api::BrowserSnapshot& snapshot);
QString address_icon_name(AddressIcon icon);

// The text the address field starts editing with: the page address on a web page, else nothing.
QString phone_edit_text(const api::BrowserSnapshot& snapshot);
// Whether a typed text is sent at all: not when it is empty after trimming.
bool phone_submittable(const QString& text);

// Failures of the browser commands: the core refuses a 13th tab with "too_many_tabs".
bool is_tab_limit(const QString& failure);

// The rows of the menu sheet, in order, with whether each has an action.
enum class PhoneMenuEntry { newTab, favorite, history, reload };
struct PhoneMenuRow {
    PhoneMenuEntry entry;
    bool enabled = false;
    bool operator==(const PhoneMenuRow&) const = default;
};
std::vector<PhoneMenuRow> phone_menu_rows(const api::BrowserSnapshot& snapshot);
QString phone_menu_entry_name(PhoneMenuEntry entry);

// The second line of a web tab's row in the tabs sheet: its host, then " · " and the media text
// when the tab found media (`mediaText` is the counted text of `tab.mediaCount`).
QString phone_tab_detail(const QString& host, uint32_t mediaCount, const QString& mediaText);

// The analysis tab the formats sheet starts on for a candidate kind.
QString formats_start_tab(const QString& candidateKind);

}  // namespace kestova::browser
