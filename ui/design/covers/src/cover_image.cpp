#include "kestova/covers/cover_image.hpp"

#include "kestova/covers/cover_tones.hpp"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>

#include <algorithm>
#include <cmath>
#include <span>

namespace kestova::covers {

namespace {

// Opens a cover file for reading when it is a regular file of at most 64 MiB; the size is taken
// from the open file, so a file swapped after the check is not read past the limit either.
bool open_cover(QFile& file) {
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    return file.size() <= kMaxCoverFileBytes;
}

QImage read(QImageReader& reader, QSize size) {
    if (!size.isValid() || size.isEmpty()) return {};
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Formats without scaled decoding may hand back the full frame: scale it here.
    if (image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

QImage decodeCoverExact(const QString& path, QSize size) {
    QFile file(path);
    if (!open_cover(file)) return {};
    QImageReader reader(&file);
    return read(reader, size.boundedTo({kMaxCoverDecodeEdge, kMaxCoverDecodeEdge}));
}

QImage decodeCoverToWidth(const QString& path, int width) {
    QFile file(path);
    if (width <= 0 || !open_cover(file)) return {};
    QImageReader reader(&file);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty()) return {};
    const int w = std::min({width, full.width(), kMaxCoverDecodeEdge});
    const int h = std::clamp(static_cast<int>(std::lround(double(full.height()) * w / full.width())), 1,
                             kMaxCoverDecodeEdge);
    return read(reader, QSize(w, h));
}

std::optional<uint32_t> readCoverSeed(const QString& path) {
    QImage image = decodeCoverExact(path, QSize(64, 64));
    if (image.isNull()) return std::nullopt;
    image.convertTo(QImage::Format_RGBA8888);  // straight (not premultiplied) 8-bit RGBA
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        pixels.insert(pixels.end(), line, line + size_t(image.width()) * 4);
    }
    image = QImage();
    return dominantArgb(pixels);
}

} // namespace kestova::covers
