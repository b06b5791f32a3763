// The screen tools on a real X server (run it under Xvfb with openbox, for example
// runner/tests/with_openbox.sh build/bench/screen_tools_bench):
//   - a capture of 1920 × 1080 into a BMP file, as "capture" makes it (goal: ≤ 40 ms);
//   - a hot-key press to the UI's stream: from the key press a second X client sends through XTEST
//     to the slot arriving on the screen-tools client's hotkeys() stream, through the runner's
//     grab, its event filter and both ends of the channel (goal: ≤ 20 ms).
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

#include "kestova/capture/screen_tools.hpp"
#include "platform/screen_capture.hpp"
#include "screen_tools_channel.hpp"

namespace {

bool on_x11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void BM_CaptureToBmp(benchmark::State& state) {
    if (!on_x11()) {
        state.SkipWithError("needs an X server (QT_QPA_PLATFORM=xcb)");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.bmp");
    const bool cursor = state.range(0) != 0;
    for (auto _ : state) {
        if (!kestova::runner::platform::CaptureRectToBmp({0, 0, 1920, 1080}, cursor, path)) {
            state.SkipWithError("the capture failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (54 + 1920 * 1080 * 4));
}
BENCHMARK(BM_CaptureToBmp)->ArgName("cursor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Another program's key presses, as XTEST sends them.
class Keyboard {
public:
    Keyboard() : c_(xcb_connect(nullptr, nullptr)), symbols_(xcb_key_symbols_alloc(c_)) {
        alt_ = code(0xFFE9);  // XK_Alt_L
        c_key_ = code('c');
    }
    ~Keyboard() {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }
    void altC() {
        for (auto [type, key] : {std::pair{XCB_KEY_PRESS, alt_}, std::pair{XCB_KEY_PRESS, c_key_},
                                 std::pair{XCB_KEY_RELEASE, c_key_}, std::pair{XCB_KEY_RELEASE, alt_}})
            xcb_test_fake_input(c_, uint8_t(type), key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

private:
    xcb_keycode_t code(xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym);
        const xcb_keycode_t k = codes ? codes[0] : 0;
        std::free(codes);
        return k;
    }
    xcb_connection_t* c_;
    xcb_key_symbols_t* symbols_;
    xcb_keycode_t alt_ = 0, c_key_ = 0;
};

void BM_HotkeyToStream(benchmark::State& state) {
    if (!on_x11()) {
        state.SkipWithError("needs an X server (QT_QPA_PLATFORM=xcb)");
        return;
    }
    QWindow window;
    window.setGeometry(100, 100, 320, 240);
    window.show();
    kestova::runner::ScreenToolsChannel channel(&window);
    kestova::capture::ChannelScreenTools tools;
    int arrived = 0;
    auto presses = tools.hotkeys();
    presses.listen([&](const int&) { ++arrived; });
    bool registered = false;
    [](kestova::capture::ChannelScreenTools& t, bool& done) -> QCoro::Task<void> {
        const std::vector<kestova::capture::Hotkey> keys{{0, 1, 0x43}};
        const std::vector<int> failed = co_await t.registerHotkeys(keys);
        done = failed.empty();
    }(tools, registered);
    QEventLoop loop;
    for (int i = 0; i < 500 && !registered; ++i) loop.processEvents(QEventLoop::AllEvents, 10);
    if (!registered) {
        state.SkipWithError("Alt+C could not be registered");
        return;
    }
    Keyboard keyboard;
    QElapsedTimer clock;
    for (auto _ : state) {
        const int before = arrived;
        clock.start();
        keyboard.altC();
        while (arrived == before) {
            loop.processEvents(QEventLoop::AllEvents, 5);
            if (clock.elapsed() > 2000) {
                state.SkipWithError("a press did not arrive");
                return;
            }
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    presses.cancel();
}
BENCHMARK(BM_HotkeyToStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
