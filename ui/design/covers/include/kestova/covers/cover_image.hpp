#pragma once
// Decoding cover files safely: a file larger than 64 MiB is not read at all; the first frame is
// decoded through QImageReader with the wanted size set before reading (so formats that can decode
// scaled, JPEG among them, never build the full picture) and with Qt's allocation limit left in
// place (an image whose decoded size would pass it fails instead of allocating). Any thread.
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>
#include <optional>

namespace kestova::covers {

inline constexpr qint64 kMaxCoverFileBytes = qint64(64) << 20;
inline constexpr int kMaxCoverDecodeEdge = 4096;  // no view asks for more

// The cover scaled to exactly `size` (aspect not kept), or a null image when the file is missing,
// too large, unreadable or undecodable.
QImage decodeCoverExact(const QString& path, QSize size);
// The cover scaled to `width` pixels wide, keeping its aspect; never enlarged. Null as above.
QImage decodeCoverToWidth(const QString& path, int width);

// The seed of a cover file: decoded at 64 × 64 and analysed (dominantArgb); none on any failure.
std::optional<uint32_t> readCoverSeed(const QString& path);

} // namespace kestova::covers
