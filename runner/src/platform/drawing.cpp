#include "platform/drawing.hpp"

#include <QtCore/QByteArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QtGlobal>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <algorithm>
#include <array>
#include <cctype>

namespace kestova::runner::platform {

Q_LOGGING_CATEGORY(kvDrawing, "kestova.runner.drawing", QtInfoMsg)

bool is_software_renderer(std::string_view renderer) {
    // Mesa's rasterisers on the processor, and Windows' basic render driver.
    static constexpr std::array<std::string_view, 6> kSoftware{"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                               "lavapipe", "basic render driver"};
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.empty()) return true;  // no OpenGL at all: only the software renderer can draw
    if (lower.rfind("swr", 0) == 0) return true;  // OpenSWR ("SWR (LLVM …)")
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

Drawing choose_drawing() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software") ? Drawing::software : Drawing::hardware;
    const std::string renderer = opengl_renderer();
    if (!is_software_renderer(renderer)) return Drawing::hardware;
    qCInfo(kvDrawing, "drawing with Qt Quick's software renderer: OpenGL here is %s",
           renderer.empty() ? "not available" : renderer.c_str());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return Drawing::software;
}

}  // namespace kestova::runner::platform
