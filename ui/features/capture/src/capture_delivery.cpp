/*
 * Turns a picture into what a capture leaves behind: a cropped PNG, a BMP for the clipboard and a
 * file in the capture folder. saveCapture() has the CaptureApi encode other formats from a
 * temporary PNG and writes the PNG itself when that is not wanted or fails. File names hold only
 * the minute and a number, so clashes are expected: freeCaptureNumber() looks for a free name, and
 * write_new_file() refuses one that exists. Temporary files live in a PrivateTempDir, which must
 * outlast the call that reads them.
 */
#include "kestova/capture/capture_delivery.hpp"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtGui/QImageWriter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "kestova/core_client/corva_lib.hpp"

namespace kestova::capture {

namespace {

// (100 − 66) × 9 / 91 is 3.36, which integer division cuts to 3.
constexpr int kPngQuality = 66;  // zlib level 3

// Lowest byte first, as BMP wants, whatever the machine's own order: 54 becomes 36 00 00 00 in
// hexadecimal.
void put32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void put16(QByteArray& b, int at, uint16_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

}  // namespace

QString CorvaCaptureApi::defaultDir() {
    return QString::fromStdString(ui::CorvaLib::instance().api().captureDefaultDir());
}

QCoro::Task<void> CorvaCaptureApi::encode(QString input, QString output, QString format) {
    const std::string in = input.toStdString(), out = output.toStdString(), fmt = format.toStdString();
    co_await ui::CorvaLib::instance().api().captureEncode(in, out, fmt);
}

const state::Provider<std::shared_ptr<CaptureApi>> captureApiProvider =
    state::Provider<std::shared_ptr<CaptureApi>>([](state::Ref) -> std::shared_ptr<CaptureApi> {
        // With no API, captures are saved as PNG, and only into a folder named in the settings.
        if (!ui::CorvaLib::instance().initialized()) return nullptr;
        return std::make_shared<CorvaCaptureApi>();
    }).named("captureApi");

// mkdtemp() replaces the six X in the buffer itself and makes the folder for this user only. On
// failure path_ stays empty.
PrivateTempDir::PrivateTempDir(const QString& prefix) {
    QByteArray pattern = QDir(QDir::tempPath()).filePath(prefix + QStringLiteral("XXXXXX")).toLocal8Bit();
    if (char* made = ::mkdtemp(pattern.data())) path_ = QString::fromLocal8Bit(made);
}

PrivateTempDir::~PrivateTempDir() {
    // To QDir an empty path means the current directory, so the test keeps a failed mkdtemp() from
    // turning the removal on that.
    if (!path_.isEmpty()) QDir(path_).removeRecursively();  // a failed removal is left as it is
}

QString PrivateTempDir::file(const QString& name) const { return QDir(path_).filePath(name); }

// O_EXCL makes the create fail on a name already there, even a dangling link, so an existing file
// is never overwritten. Callers can tell that case by the error code file_exists.
void write_new_file(const QString& path, const QByteArray& bytes, int mode, bool sync) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + path.toStdString());
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    // write() may take only part: if 60 of 100 bytes go, p moves on by 60 and 40 are left. A call
    // broken off by a signal is repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        p += n;
        left -= n;
    }
    if (!error && sync && ::fsync(fd) != 0) error = errno;
    // Some file systems report a failed write only at close, so its error counts too, unless an
    // earlier one is already kept.
    if (::close(fd) != 0 && !error) error = errno;
    // The half-written file is removed; it is this call's own, since the create was exclusive. The
    // code was saved because unlink() may change errno.
    if (error) {
        ::unlink(native.constData());
        throw std::system_error(error, std::generic_category(), "cannot write " + path.toStdString());
    }
}

QString captureFileName(const QDateTime& time, const QString& ext, int n) {
    const QDate d = time.date();
    const QTime t = time.time();
    QString name = QStringLiteral("Capture %1-%2-%3 %4-%5")
                       .arg(d.year())
                       .arg(d.month(), 2, 10, QLatin1Char('0'))
                       .arg(d.day(), 2, 10, QLatin1Char('0'))
                       .arg(t.hour(), 2, 10, QLatin1Char('0'))
                       .arg(t.minute(), 2, 10, QLatin1Char('0'));
    // The first capture of a minute has no number: 09:07 gives a name ending in "09-07.png", and n
    // = 2 one ending in "09-07 (2).png".
    if (n >= 2) name += QStringLiteral(" (%1)").arg(n);
    return name + QLatin1Char('.') + ext;
}

// With the plain name and "(2)" taken, the answer is 3. lstat() does not follow links, so a
// dangling link counts as taken. The answer holds only for the moment of the look, and the caller
// must cope with losing the name.
int freeCaptureNumber(const QString& folder, const QDateTime& time, const QString& ext, int from) {
    const QDir dir(folder);
    for (int n = std::max(from, 1);; ++n) {
        const QString path = dir.filePath(captureFileName(time, ext, n));
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) continue;
        // Anything but "no such file" (no right to look, a name too long, a folder gone stale)
        // would answer the same for every number.
        if (errno != ENOENT) throw std::system_error(errno, std::generic_category(), "cannot look at " + path.toStdString());
        return n;
    }
}

QString freeCapturePath(const QString& folder, const QDateTime& time, const QString& ext) {
    return QDir(folder).filePath(captureFileName(time, ext, freeCaptureNumber(folder, time, ext)));
}

// The folder from the settings wins, even an empty one; an empty answer makes saveCapture() throw.
QString captureFolder(const CaptureSettings& settings, CaptureApi* api) {
    if (settings.folder) return *settings.folder;
    if (api) return api->defaultDir();
    return {};
}

// Cuts the rectangle to the picture and returns at least one pixel. On a picture 1920 wide,
// 1919.8..1925 is cut to a width of 0.2, which rounds to 0 and is raised to 1; x rounds to 1920
// and is pulled back to 1919.
QImage cropImage(const QImage& picture, const ScreenRect& rect) {
    const double W = picture.width(), H = picture.height();
    const double left = std::max(rect.left, 0.0), top = std::max(rect.top, 0.0);
    const double right = std::min(rect.right, W), bottom = std::min(rect.bottom, H);
    const int w = std::clamp(int(std::lround(std::max(0.0, right - left))), 1, std::max(1, int(W)));
    const int h = std::clamp(int(std::lround(std::max(0.0, bottom - top))), 1, std::max(1, int(H)));
    // Left edge and width are rounded apart and can together pass the border: 0.5..1920 gives x =
    // 1 and w = 1920, so x is pulled back to 0.
    const int x = std::clamp(int(std::lround(left)), 0, std::max(0, int(W) - w));
    const int y = std::clamp(int(std::lround(top)), 0, std::max(0, int(H) - h));
    return picture.copy(x, y, w, h);
}

// Expects rows packed without gaps. The pixels follow 14 + 40 bytes of headers, so a picture of 2
// × 1 takes 54 + 8 = 62 bytes. Rows of four-byte pixels need no padding.
QByteArray bmpFromRgba(int width, int height, const uchar* rgba) {
    const qint64 pixels = qint64(width) * height * 4;
    QByteArray b(int(54 + pixels), '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(54 + pixels));
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, 32);
    put32(b, 34, uint32_t(pixels));
    char* out = b.data() + 54;
    // A positive height in the header means the bottom row comes first. Red and blue change
    // places, and alpha is set to opaque.
    for (int row = height - 1; row >= 0; --row) {
        const uchar* in = rgba + qint64(row) * width * 4;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = char(in[2]);
            out[1] = char(in[1]);
            out[2] = char(in[0]);
            out[3] = char(0xFF);
        }
    }
    return b;
}

QByteArray encodePng(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A light zlib level: screen pictures shrink almost as well as at the strongest, in a fraction
    // of the time. Qt's PNG writer takes the level from the "quality", inverted ((100 − q) × 9 / 91:
    // 90 stores the pixels raw, 66 is level 3).
    writer.setQuality(kPngQuality);
    if (!writer.write(picture)) throw std::runtime_error("png: " + writer.errorString().toStdString());
    return png;
}

QCoro::Task<CaptureResult> saveCapture(CaptureSettings settings, QByteArray png, std::shared_ptr<CaptureApi> api,
                                       QDateTime now) {
    const QString folder = captureFolder(settings, api.get());
    // A relative folder would depend on the process's working directory, so it is refused.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) throw std::runtime_error("no folder to save the capture in");
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
    if (settings.format != QLatin1String("png") && api) {
        // The source lives in a private folder of the system's temporary folder, not beside the
        // person's pictures: a kill during the encode leaves nothing in the capture folder. The
        // target's name is this save's own while it encodes: another save of the same minute
        // moves on to the next number.
        static auto* const encoding = new QSet<QString>;  // the UI thread's saves in progress
        QString target;
        for (int n = 1;; ++n) {
            // Starts at the first number free on disk and steps over names still being encoded,
            // which may not be on disk yet. If another save holds the plain name, n goes to 2 and
            // the look resumes there. Nothing suspends between this check and the insert, so two
            // saves cannot pick the same target.
            n = freeCaptureNumber(folder, now, settings.format, n);
            target = QDir(folder).filePath(captureFileName(now, settings.format, n));
            if (!encoding->contains(target)) break;
        }
        encoding->insert(target);
        // Frees the name however the block is left, also when the encode throws.
        const auto release = qScopeGuard([target] { encoding->remove(target); });
        bool encoded = false;
        PrivateTempDir scratch(QStringLiteral("kv-capture-"));
        if (scratch.ok()) {
            const QString source = scratch.file(QFileInfo(target).fileName() + QStringLiteral(".source.png"));
            try {
                write_new_file(source, png, 0600, false);
                // scratch must stay in scope across this wait, as the encoder reads the source
                // from it. A failure here is not passed on: the capture is then saved as PNG.
                co_await api->encode(source, target, settings.format);
                encoded = true;
            } catch (...) {
            }
        }
        if (encoded) co_return CaptureResult{png, target, false};
    }
    // A name taken between the look and the create moves on to the next one.
    for (int attempt = 0;; ++attempt) {
        const QString path = freeCapturePath(folder, now, QStringLiteral("png"));
        try {
            write_new_file(path, png);
            // The last field is true when a PNG was written in place of another format asked for.
            co_return CaptureResult{png, path, settings.format != QLatin1String("png")};
        } catch (const std::system_error& e) {
            // Only a taken name is tried again, with a fresh look each time; the 101st clash in a
            // row reaches the caller.
            if (e.code() != std::errc::file_exists || attempt >= 100) throw;
        }
    }
}

QCoro::Task<bool> copyBitmap(std::shared_ptr<ScreenTools> tools, QByteArray bmp) {
    if (!tools) co_return false;
    PrivateTempDir dir(QStringLiteral("kv-clip-"));
    if (!dir.ok()) throw std::runtime_error("no temporary folder for the clipboard");
    const QString path = dir.file(QStringLiteral("clip.bmp"));
    write_new_file(path, bmp, 0600, false);
    // Awaited here instead of handing the task on, so that the folder is still there while the
    // runner reads the file.
    co_return co_await tools->copyImage(path);
}

}  // namespace kestova::capture
