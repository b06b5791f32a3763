// Turning a captured picture into output: the cut, the PNG bytes, the clipboard bitmap, the dated
// file in the capture folder (PNG, or JPG and WebP through the core's encoder with PNG as the
// fallback), and the private temporary folders the runner exchanges files through.
//
// Files: every capture file is created exclusively and never through a symbolic link; a name that
// appears meanwhile moves the save on to the next free name. The temporary folders ("kv-capture-",
// "kv-clip-" in the system's temporary folder) are made by mkdtemp (0700), their files 0600, and
// they are removed with their content when their owner goes. The PNG source of a JPG or WebP
// encoding ("<target name>.source.png") is one of them, never a file beside the person's pictures.
//
// Saving needs a folder: the settings' own, else the core's default screenshot folder. Without
// either (no folder set and no core) the save fails; nothing is ever written relative to the
// working folder or the file-system root.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "kestova/capture/capture_settings.hpp"
#include "kestova/capture/screen_tools.hpp"
#include "kestova/state/container.hpp"

namespace kestova::capture {

struct CaptureResult {
    QByteArray png;               // the delivered picture as PNG
    std::optional<QString> path;  // the saved file; none when only copied
    bool pngFallback = false;     // saved as PNG although the format asked for JPG or WebP
    bool operator==(const CaptureResult&) const = default;
};

// What the screenshot feature asks of the core.
class CaptureApi {
public:
    virtual ~CaptureApi() = default;
    virtual QString defaultDir() = 0;
    // Encodes the PNG file `input` into `output` ("jpg", "png", "webp"); the core writes under a
    // temporary name and moves the finished file into place.
    virtual QCoro::Task<void> encode(QString input, QString output, QString format) = 0;
};

class CorvaCaptureApi final : public CaptureApi {
public:
    QString defaultDir() override;
    QCoro::Task<void> encode(QString input, QString output, QString format) override;
};

// The core's calls when the core client is initialised, else null (the core is then absent).
extern const state::Provider<std::shared_ptr<CaptureApi>> captureApiProvider;

// A private folder in the system's temporary folder, removed with its content on destruction.
class PrivateTempDir {
public:
    explicit PrivateTempDir(const QString& prefix);  // "kv-capture-"
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;
    bool ok() const noexcept { return !path_.isEmpty(); }
    const QString& path() const noexcept { return path_; }
    QString file(const QString& name) const;

private:
    QString path_;
};

// Writes a new file (exclusive create, no link followed, `mode`), flushed to disk with `sync`
// (temporary files that live a moment are not); throws a std::system_error naming the path when
// it cannot (EEXIST included).
void write_new_file(const QString& path, const QByteArray& bytes, int mode = 0644, bool sync = true);

// "Capture 2025-03-07 14-05.png", " (n)" before the extension from n = 2.
QString captureFileName(const QDateTime& time, const QString& ext, int n);
// The first folder/captureFileName(time, ext, n) (n = 1, 2, ...) at which nothing exists. Throws
// a std::system_error naming the path when a name cannot be looked at (no right to enter the
// folder, a name too long, a stale network folder) rather than trying the next number.
QString freeCapturePath(const QString& folder, const QDateTime& time, const QString& ext);
// Its number, from `from` on.
int freeCaptureNumber(const QString& folder, const QDateTime& time, const QString& ext, int from = 1);
// The settings' folder, else the core's default screenshot folder, else empty.
QString captureFolder(const CaptureSettings& settings, CaptureApi* api);

// The picture's pixels inside `rect` (picture pixels; cut at the picture's border, at least 1 × 1).
QImage cropImage(const QImage& picture, const ScreenRect& rect);
// A 32-bit bottom-up BMP file of RGBA pixels (alpha written as 255).
QByteArray bmpFromRgba(int width, int height, const uchar* rgba);
QByteArray encodePng(const QImage& picture);

// Saves the PNG bytes under a free dated name in the capture folder, in the settings' format
// when the core can encode it, else as PNG with the fallback flag. Throws when no folder is
// known, the folder cannot be made or the file cannot be written.
QCoro::Task<CaptureResult> saveCapture(CaptureSettings settings, QByteArray png, std::shared_ptr<CaptureApi> api,
                                       QDateTime now);

// Puts the bitmap on the clipboard through the runner (a "kv-clip-" folder); whether it took it.
QCoro::Task<bool> copyBitmap(std::shared_ptr<ScreenTools> tools, QByteArray bmp);

}  // namespace kestova::capture
