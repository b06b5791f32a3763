// Puts the picture of a BMP file on the clipboard.
//
// The file must exist and hold 15 bytes to 512 MiB; anything outside that is never put on the
// clipboard. The UI gives files in the capture layout (see screen_capture.hpp). On X11 the pixels
// are decoded and handed to the clipboard as an image, which offers it as image/png among others;
// a file whose picture cannot be decoded answers false (the clipboard keeps what it held).
//
// Threads: the UI thread; the file is read while the call blocks.
#pragma once

#include <QtCore/QString>

#include <cstdint>

namespace kestova::runner::platform {

inline constexpr int64_t kClipboardFileMin = 15;
inline constexpr int64_t kClipboardFileMax = 536870912;  // 512 MiB

bool CopyBmpFileToClipboard(const QString& path);

}  // namespace kestova::runner::platform
