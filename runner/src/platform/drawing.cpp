/*
 * Settles whether windows are drawn by the hardware scene graph or the software renderer, and
 * carries the answer between starts in a small memo file. prepare_drawing() acts on the memo
 * alone; choose_drawing() takes its result and asks OpenGL if that left the matter open, rewriting
 * the memo. A remembered software answer skips that question, so the detached process begun by
 * start_drawing_check() is what can correct it. Qt's own environment variables override the memo
 * and the probe alike.
 */
#include "platform/drawing.hpp"

#include <QtCore/QByteArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QtGlobal>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace kestova::runner::platform {

Q_LOGGING_CATEGORY(kvDrawing, "kestova.runner.drawing", QtInfoMsg)

bool is_software_renderer(std::string_view renderer) {
    // Mesa's rasterisers on the processor, and Windows' basic render driver.
    static constexpr std::array<std::string_view, 6> kSoftware{"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                               "lavapipe", "basic render driver"};
    // Lower-cased because the names in the table are lower case and find() is case-sensitive.
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.empty()) return true;  // no OpenGL at all: only the software renderer can draw
    if (lower.rfind("swr", 0) == 0) return true;  // OpenSWR ("SWR (LLVM …)")
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

namespace {

// Being set is enough: an empty value counts too.
bool qt_decides() { return qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"); }

// Meant for when qt_decides() holds. With QSG_RHI_BACKEND alone set, the answer is hardware.
Drawing from_qt() {
    return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software") ? Drawing::software : Drawing::hardware;
}

// The memo's first line is "software" or "hardware", its second the renderer it was told by.
std::optional<Drawing> remembered() {
    const std::string path = drawing_memo_path();
    if (path.empty()) return std::nullopt;
    std::ifstream in(path);
    std::string first;
    // A missing, unreadable or empty memo ends here and counts as no answer.
    if (!std::getline(in, first)) return std::nullopt;
    if (first == "software") return Drawing::software;
    if (first == "hardware") return Drawing::hardware;
    return std::nullopt;
}

// Failures are silent: without a new memo, the next start works from the old one or has no answer.
void remember(Drawing drawing, const std::string& renderer) {
    const std::string path = drawing_memo_path();
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Written aside, then renamed over: a start that reads it meanwhile sees the old answer or the new.
    const std::string memo = std::string(drawing == Drawing::software ? "software" : "hardware") + '\n' + renderer + '\n';
    {
        std::ifstream in(path, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (kept == memo) return;  // the same answer as last time: nothing to write
    }
    const std::string aside = path + ".new";
    {
        // The inner block closes the stream before the rename, so buffered text is written out
        // first.
        std::ofstream out(aside, std::ios::trunc);
        out << memo;
        if (!out) return;
    }
    std::filesystem::rename(aside, path, ec);
}

Drawing probe_and_remember() {
    const std::string renderer = opengl_renderer();
    const Drawing drawing = is_software_renderer(renderer) ? Drawing::software : Drawing::hardware;
    remember(drawing, renderer);
    if (drawing == Drawing::software)
        qCInfo(kvDrawing, "drawing with Qt Quick's software renderer: OpenGL here is %s",
               renderer.empty() ? "not available" : renderer.c_str());
    return drawing;
}

}  // namespace

Drawing prepare_drawing() {
    if (qt_decides()) return from_qt();
    // A remembered "hardware" also gives undecided, so choose_drawing() still probes on such a
    // start.
    if (remembered() != Drawing::software) return Drawing::undecided;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return Drawing::software;
}

Drawing choose_drawing(Drawing prepared) {
    if (qt_decides()) return from_qt();
    // The API was already set by prepare_drawing(), and no OpenGL context is created on this path.
    if (prepared == Drawing::software) return prepared;
    const Drawing drawing = probe_and_remember();
    if (drawing == Drawing::software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return drawing;
}

void start_drawing_check() {
    // The child is detached, so it outlives this local object and the call does not wait for it.
    QProcess check;
    check.setProgram(QCoreApplication::applicationFilePath());
    check.setArguments({QString::fromLatin1(kCheckDrawing)});
    check.setStandardInputFile(QProcess::nullDevice());
    check.setStandardOutputFile(QProcess::nullDevice());
    check.setStandardErrorFile(QProcess::nullDevice());
    check.startDetached();
}

int check_drawing(int& argc, char** argv) {
    // The probe's surface and context need a GUI application object, which this process has to
    // create itself.
    QGuiApplication app(argc, argv);
    probe_and_remember();
    // The result travels through the memo, so the status is 0 whichever renderer was found.
    return 0;
}

}  // namespace kestova::runner::platform
