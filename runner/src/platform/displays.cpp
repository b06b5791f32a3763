/*
 * Picks the monitor rectangle closest to a point by comparing squared distances, without asking
 * the display for anything.
 */
#include "platform/displays.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kestova::runner::platform {

std::optional<ScreenRect> nearest_monitor(const std::vector<MonitorEntry>& monitors, Point point) {
    std::optional<ScreenRect> best;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (const MonitorEntry& m : monitors) {
        const ScreenRect& r = m.rect;
        // Distance from the point to the rectangle: 0 inside (right and bottom are exclusive).
        const int64_t dx = point.x < r.left ? int64_t{r.left} - point.x
                           : point.x >= r.right ? int64_t{point.x} - (int64_t{r.right} - 1) : 0;
        const int64_t dy = point.y < r.top ? int64_t{r.top} - point.y
                           : point.y >= r.bottom ? int64_t{point.y} - (int64_t{r.bottom} - 1) : 0;
        // The square orders distances as the root would. For the point (2000, 500) and a rectangle
        // 0..1920 by 0..1080, dx is 2000 - 1919 = 81 and dy is 0, giving 6561.
        const int64_t distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = r;
        }
    }
    return best;
}

}  // namespace kestova::runner::platform
