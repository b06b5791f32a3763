/*
 * Decides which windows are offered, from facts already gathered, without calling the window
 * system itself.
 */
#include "platform/window_list.hpp"

namespace kestova::runner::platform {

std::optional<WindowEntry> listed_window(const WindowFacts& f) {
    if (f.own || !f.visible || f.minimised || f.owned || f.toolWindow || f.otherDesktop) return std::nullopt;
    // Also guards the dereferences of the rectangle below.
    if (f.title.isEmpty() || !f.rect) return std::nullopt;
    if (f.rect->width() < kMinListedSide || f.rect->height() < kMinListedSide) return std::nullopt;
    QString title = f.title;
    if (title.size() > kMaxTitleUnits) {
        qsizetype cut = kMaxTitleUnits;
        // If unit 510 is a high surrogate, its other half would be cut off, so the title ends at
        // 510 units.
        if (title.at(cut - 1).isHighSurrogate()) --cut;
        title.truncate(cut);
    }
    return WindowEntry{*f.rect, title};
}

std::vector<WindowEntry> listed_windows(const std::vector<WindowFacts>& topDown) {
    std::vector<WindowEntry> out;
    for (const WindowFacts& f : topDown) {
        // Only listed windows count towards the limit; skipped ones do not.
        if (static_cast<int>(out.size()) >= kMaxListedWindows) break;
        if (auto entry = listed_window(f)) out.push_back(std::move(*entry));
    }
    return out;
}

}  // namespace kestova::runner::platform
