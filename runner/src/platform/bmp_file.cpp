#include <QtCore/QtEndian>

#include <limits>

#include "platform/screen_capture.hpp"

namespace kestova::runner::platform {

namespace {
void put16(char* at, uint16_t v) { qToLittleEndian(v, at); }
void put32(char* at, uint32_t v) { qToLittleEndian(v, at); }
}  // namespace

std::optional<QByteArray> bmp_headers(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const uint64_t pixels = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 4;
    if (pixels + kBmpHeaderBytes > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    QByteArray h(kBmpHeaderBytes, '\0');
    char* d = h.data();
    d[0] = 'B';
    d[1] = 'M';
    put32(d + 2, static_cast<uint32_t>(pixels + kBmpHeaderBytes));  // file size
    put32(d + 10, kBmpHeaderBytes);                                  // offset of the pixels
    put32(d + 14, 40);                                               // bitmap header size
    put32(d + 18, static_cast<uint32_t>(width));
    put32(d + 22, static_cast<uint32_t>(height));  // positive: rows bottom-up
    put16(d + 26, 1);                              // planes
    put16(d + 28, 32);                             // bits per pixel
    // compression, image size, resolutions and colour counts stay 0
    return h;
}

}  // namespace kestova::runner::platform
