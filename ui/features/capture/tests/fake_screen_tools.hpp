// A scripted runner behind the ScreenTools interface: captures write a BMP of a given picture,
// every call is recorded, and a few answers can be changed.
#pragma once

#include <QtCore/QFile>
#include <QtGui/QImage>

#include <optional>
#include <stdexcept>
#include <vector>

#include "kestova/capture/capture_delivery.hpp"
#include "kestova/capture/screen_tools.hpp"

namespace kestova::capture::testing {

// Scripts the screen side for tests of code that takes a ScreenTools. Public fields set before a
// call decide the answers, and the vectors gather what was asked, so a test sets up, runs its
// subject and then reads the records. The coroutines await nothing, so each one runs from start to
// end without a turn of the event loop. Picture data travels through real files: capture writes
// one at the path it is given, and copyImage reads one back.
class FakeScreenTools final : public ScreenTools {
public:
    QImage screen = solid(64, 32, Qt::red);       // what a capture writes
    ScreenRect origin{0, 0, 64, 32};              // what a capture answers
    bool captureFails = false;
    bool overlayThrows = false;
    bool copyAnswer = true;
    std::vector<MonitorInfo> monitorList{{true, {0, 0, 64, 32}}};
    std::optional<ScreenRect> mouse = ScreenRect{0, 0, 64, 32};
    std::vector<WindowInfo> windowList;
    std::vector<int> refuse;  // ids registerHotkeys answers as refused

    std::vector<std::vector<Hotkey>> registered;
    std::vector<QString> calls;
    std::vector<QString> capturedPaths;
    std::vector<QByteArray> copied;  // the clipboard files' bytes
    std::vector<ScreenRect> overlays;
    std::vector<int> overlayRadius;
    std::vector<bool> excluded;
    // A test plays the part of the keyboard by sending slot ids here; hotkeys() only hands out
    // this broadcast's stream.
    state::Broadcast<int> presses;

    static QImage solid(int w, int h, QColor c) {
        QImage i(w, h, QImage::Format_RGB32);
        i.fill(c);
        return i;
    }

    QCoro::Task<std::vector<int>> registerHotkeys(std::vector<Hotkey> keys) override {
        calls.push_back(QStringLiteral("registerHotkeys"));
        registered.push_back(keys);
        co_return std::vector<int>(refuse);  // a copy: g++ 12 moves from a member named in co_return
    }
    state::Stream<int> hotkeys() override { return presses.stream(); }
    QCoro::Task<std::optional<ScreenRect>> capture(QString path, bool all, bool) override {
        calls.push_back(all ? QStringLiteral("capture all") : QStringLiteral("capture"));
        capturedPaths.push_back(path);
        // The call and its path are already recorded, so a failed capture still counts in `calls`,
        // but no file is written.
        if (captureFails) co_return std::nullopt;
        const QImage rgba = screen.convertToFormat(QImage::Format_RGBA8888);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) co_return std::nullopt;
        f.write(bmpFromRgba(rgba.width(), rgba.height(), rgba.constBits()));
        // Answers `origin` as it is set, not the picture's size: a 128 by 64 `screen` with the
        // default origin still answers {0, 0, 64, 32}. The file is closed when `f` goes, before a
        // waiting caller resumes.
        co_return std::optional<ScreenRect>(origin);
    }
    QCoro::Task<std::optional<ScreenRect>> cursorScreen() override { co_return std::optional<ScreenRect>(mouse); }
    QCoro::Task<std::vector<MonitorInfo>> monitors() override {
        calls.push_back(QStringLiteral("monitors"));
        co_return std::vector<MonitorInfo>(monitorList);
    }
    QCoro::Task<std::vector<WindowInfo>> windows() override { co_return std::vector<WindowInfo>(windowList); }
    QCoro::Task<void> enterOverlay(ScreenRect rect, int radius, bool) override {
        calls.push_back(QStringLiteral("enterOverlay"));
        // Thrown after the call is recorded but before the rectangle is, so `calls` shows the
        // attempt while `overlays` stays as it was.
        if (overlayThrows) throw std::runtime_error("overlay refused");
        overlays.push_back(rect);
        overlayRadius.push_back(radius);
        co_return;
    }
    QCoro::Task<bool> exitOverlay() override {
        calls.push_back(QStringLiteral("exitOverlay"));
        co_return true;
    }
    QCoro::Task<bool> copyImage(QString path) override {
        calls.push_back(QStringLiteral("copyImage"));
        QFile f(path);
        // The bytes are read during the call, so a test can compare them even if the file is
        // deleted afterwards. An unreadable file adds an empty array, which keeps one element per
        // call.
        copied.push_back(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        co_return copyAnswer;
    }
    QCoro::Task<void> beep() override {
        calls.push_back(QStringLiteral("beep"));
        co_return;
    }
    QCoro::Task<bool> excludeFromCapture(bool on) override {
        calls.push_back(on ? QStringLiteral("exclude on") : QStringLiteral("exclude off"));
        excluded.push_back(on);
        co_return false;
    }
    // Compares whole strings, so counting "capture" leaves out "capture all".
    int count(const QString& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

}  // namespace kestova::capture::testing
