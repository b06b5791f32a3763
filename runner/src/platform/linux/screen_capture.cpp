// The capture from the root window with xcb_get_image, the pointer from XFixes.
#include "platform/screen_capture.hpp"

#include <QtCore/QFile>

#include <fcntl.h>
#include <unistd.h>

#include <xcb/xfixes.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/x11.hpp"

namespace kestova::runner::platform {

namespace {

// The pixel layout of a depth on this display: only 32 bits per pixel is read.
bool thirty_two_bits(xcb_connection_t* c, uint8_t depth) {
    // The setup data belongs to the connection, so it is not freed here.
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it))
        if (it.data->depth == depth) return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    return false;
}

// Copies the part of `area` that lies on the root window into `pixels` (bottom-up BGRA rows of
// the area); what lies outside stays as it was (black).
bool read_screen(xcb_connection_t* c, const xcb_screen_t* s, const ScreenRect& area, uint8_t* pixels) {
    // Clipped to the root window first, because the server refuses xcb_get_image for a rectangle
    // that reaches outside it.
    const int32_t left = std::max<int32_t>(area.left, 0), top = std::max<int32_t>(area.top, 0);
    const int32_t right = std::min<int32_t>(area.right, s->width_in_pixels);
    const int32_t bottom = std::min<int32_t>(area.bottom, s->height_in_pixels);
    // An area wholly off the screen is not a failure: the picture stays black and is still
    // written.
    if (right <= left || bottom <= top) return true;
    const auto width = static_cast<uint16_t>(right - left), height = static_cast<uint16_t>(bottom - top);
    x11::Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, static_cast<int16_t>(left), static_cast<int16_t>(top),
                         width, height, ~0u),
        nullptr));
    // The depth comes with the reply, so the pixel layout can only be checked here, before the
    // data is read.
    if (!image || !thirty_two_bits(c, image->depth)) return false;
    const size_t rowBytes = size_t{width} * 4;
    // Keeps the row reads below inside the reply's data.
    if (static_cast<size_t>(xcb_get_image_data_length(image.get())) < rowBytes * height) return false;
    const uint8_t* data = xcb_get_image_data(image.get());
    const bool msbFirst = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const size_t areaRow = size_t(area.width()) * 4;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t areaY = top + y - area.top;
        // Turns the server's top-down rows into bottom-up ones and skips the columns clipped at
        // the left. With left -10, top -5 and height 20, screen row 0 has areaY 5 and lands in row
        // 14 of the pixels, 40 bytes in.
        uint8_t* out = pixels + size_t(area.height() - 1 - areaY) * areaRow + size_t(left - area.left) * 4;
        const uint8_t* in = data + size_t(y) * rowBytes;
        if (!msbFirst) {
            std::memcpy(out, in, rowBytes);  // B, G, R, pad: the file's order already
        } else {
            // An MSB-first server sends pad, R, G, B, so each group of four bytes is reversed.
            for (size_t x = 0; x < rowBytes; x += 4) {
                out[x] = in[x + 3];
                out[x + 1] = in[x + 2];
                out[x + 2] = in[x + 1];
                out[x + 3] = in[x];
            }
        }
    }
    return true;
}

// Blends the pointer's picture (premultiplied ARGB) over the area's pixels.
void draw_cursor(xcb_connection_t* c, const ScreenRect& area, uint8_t* pixels) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present) return;
    // XFixes expects a client to negotiate the version before its other requests; the answer
    // itself is not used.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    x11::Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!cursor || cursor->width == 0 || cursor->height == 0) return;
    if (xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get()) < int(cursor->width) * cursor->height) return;
    const uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    // The cursor's x and y are where its hot spot is, so the picture starts that much further left
    // and up. With x 500, xhot 4 and area.left 400 it starts at column 96; a negative origin is
    // handled by the clipping in the loops.
    const int32_t originX = int32_t{cursor->x} - cursor->xhot - area.left;
    const int32_t originY = int32_t{cursor->y} - cursor->yhot - area.top;
    const size_t areaRow = size_t(area.width()) * 4;
    for (int32_t cy = 0; cy < cursor->height; ++cy) {
        const int32_t y = originY + cy;
        if (y < 0 || y >= area.height()) continue;
        uint8_t* row = pixels + size_t(area.height() - 1 - y) * areaRow;
        for (int32_t cx = 0; cx < cursor->width; ++cx) {
            const int32_t x = originX + cx;
            if (x < 0 || x >= area.width()) continue;
            const uint32_t p = argb[size_t(cy) * cursor->width + cx];
            const uint32_t a = p >> 24;
            if (a == 0) continue;
            uint8_t* out = row + size_t(x) * 4;
            // The colours are already multiplied by alpha, so only the pixel underneath is scaled;
            // adding 127 rounds to the nearest. With alpha 128, blue 64 over 200 gives 64 + (200 ×
            // 127 + 127) / 255 = 164. The fourth byte is left to CaptureRectToBmp().
            const uint32_t keep = 255 - a;
            out[0] = static_cast<uint8_t>((p & 0xFF) + (out[0] * keep + 127) / 255);
            out[1] = static_cast<uint8_t>(((p >> 8) & 0xFF) + (out[1] * keep + 127) / 255);
            out[2] = static_cast<uint8_t>(((p >> 16) & 0xFF) + (out[2] * keep + 127) / 255);
        }
    }
}

bool write_all(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* at = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        // Interrupted by a signal before anything was written: the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, otherwise the loop could spin without progress.
        if (n <= 0) {
            ok = false;
            break;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    // The close comes first in the expression so that the descriptor is released after a failed
    // write as well; an error reported by close also makes the result false.
    return ::close(fd) == 0 && ok;
}

}  // namespace

bool CaptureRectToBmp(const ScreenRect& area, bool withCursor, const QString& path) {
    // Done before anything is allocated: it turns down sides that are not positive and pictures
    // too large for the format.
    const std::optional<QByteArray> headers = bmp_headers(area.width(), area.height());
    if (!headers || path.isEmpty()) return false;
    xcb_connection_t* c = x11::connection();
    const xcb_screen_t* s = x11::screen();
    if (!c || !s) return false;
    const size_t pixelBytes = size_t(area.width()) * size_t(area.height()) * 4;
    // Left uninitialized because the header copy and the memset below fill all of it.
    QByteArray file(static_cast<qsizetype>(kBmpHeaderBytes + pixelBytes), Qt::Uninitialized);
    std::memcpy(file.data(), headers->constData(), kBmpHeaderBytes);
    auto* pixels = reinterpret_cast<uint8_t*>(file.data() + kBmpHeaderBytes);
    std::memset(pixels, 0, pixelBytes);
    // The file is opened only after the screen was read, so a failed read leaves an existing file
    // as it was.
    if (!read_screen(c, s, area, pixels)) return false;
    if (withCursor) draw_cursor(c, area, pixels);
    // Runs last, since the screen copy brings in the server's pad byte and the parts off the
    // screen are still 0 there.
    for (size_t i = 3; i < pixelBytes; i += 4) pixels[i] = 255;
    return write_all(path, file);
}

}  // namespace kestova::runner::platform
