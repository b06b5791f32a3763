// A picture of a rectangle of the screen as a BMP file, in exactly one layout: the 14-byte file
// header ("BM", file size, 0, pixel offset 54), the 40-byte bitmap header (width, positive height,
// 1 plane, 32 bits, no compression, the rest 0), then width × height × 4 bytes of pixels, rows from
// the bottom up, each pixel blue, green, red, alpha with alpha always 255.
//
// CaptureRectToBmp answers true only when the whole file was written; an empty or inverted
// rectangle, a picture too large for the layout's 32-bit sizes, no display, or a path that cannot
// be written answer false (nothing is written, or a partial file is left by a failed write). Parts
// of the rectangle outside the screen are black. `withCursor` draws the pointer in (on X11 the
// XFixes cursor image at the pointer less its hot spot, blended by its alpha). The file is
// created private (0600), replacing one at the path.
//
// Threads: the UI thread; the call blocks while the screen is read and the file written.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

#include "platform/screen_rect.hpp"

namespace kestova::runner::platform {

inline constexpr int kBmpHeaderBytes = 54;

// The 54 header bytes of a width × height picture; none when the file size would not fit in the
// layout's 32 bits or a side is not positive.
std::optional<QByteArray> bmp_headers(int32_t width, int32_t height);

bool CaptureRectToBmp(const ScreenRect& area, bool withCursor, const QString& path);

}  // namespace kestova::runner::platform
