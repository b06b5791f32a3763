// The address field's edit after a new tab was asked of the core, shared by the desktop and the
// phone browsers. The core takes the command before its snapshot shows the new tab, so an edit
// started at once would take the previous page's address; the field waits instead until a
// snapshot shows a tab other than the one active at the ask, and then edits that tab's own
// address (empty for a tab that has none).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "kestova/api/records.hpp"

namespace kestova::browser {

// The active tab of a snapshot: the first marked active, else the first; none without tabs.
inline std::optional<uint32_t> active_tab_id(const api::BrowserSnapshot& snapshot) {
    if (snapshot.tabs.empty()) return std::nullopt;
    auto active = std::find_if(snapshot.tabs.begin(), snapshot.tabs.end(), [](const api::BrowserTab& t) { return t.active; });
    return (active == snapshot.tabs.end() ? snapshot.tabs.front() : *active).id;
}

class NewTabEdit {
public:
    // A new tab is being asked while `active` is the active tab. Call it before the command, so
    // that a snapshot that comes during the command counts.
    void asked(std::optional<uint32_t> active) { from_ = active; }
    // The ask ended otherwise (refused, or the person chose a tab): no edit follows.
    void drop() { from_.reset(); }
    // Given the active tab of each new snapshot: true once, for the first that shows a tab other
    // than the one of the ask active; the field then edits.
    bool arrived(std::optional<uint32_t> active) {
        if (!from_ || active == *from_) return false;
        from_.reset();
        return true;
    }

private:
    std::optional<std::optional<uint32_t>> from_;
};

}  // namespace kestova::browser
