// The picture goes to Qt's clipboard, which serves it to other programs (image/png, image/bmp ...)
// for as long as the runner owns the clipboard.
#include "platform/clipboard_image.hpp"

#include <QtCore/QFile>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "platform/linux/x11.hpp"

namespace kestova::runner::platform {

bool CopyBmpFileToClipboard(const QString& path) {
    if (path.isEmpty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (size < kClipboardFileMin || size > kClipboardFileMax) return false;
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.size() != size) return false;
    QImage image;
    if (!image.loadFromData(bytes, "BMP") || image.isNull()) return false;
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) return false;
    clipboard->setImage(image);
    // On X11 the picture is on the clipboard once the runner owns the selection.
    return !x11::connection() || clipboard->ownsClipboard();
}

}  // namespace kestova::runner::platform
