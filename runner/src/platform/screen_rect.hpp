// A rectangle of the virtual screen in physical pixels: the primary monitor's top-left corner is
// (0, 0); right and bottom are exclusive.
#pragma once

#include <cstdint>

namespace kestova::runner::platform {

struct ScreenRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const noexcept { return right - left; }
    int32_t height() const noexcept { return bottom - top; }
    bool operator==(const ScreenRect&) const = default;
};

}  // namespace kestova::runner::platform
