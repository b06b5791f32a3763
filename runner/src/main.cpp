// kestova_media: the process the user starts. Hands its arguments to a running instance of the
// same executable path, or opens the main window and runs the UI module in it.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <chrono>

#include <malloc.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStringConverter>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQuickControls2/QQuickStyle>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickView>

#include "kestova/app/start_up.hpp"
#include "kestova/app_services/launch_args.hpp"
#include "kestova/browser/page_views.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/covers/covers_qml.hpp"
#include "platform/drawing.hpp"
#include "platform_open.hpp"
#include "runner_channels.hpp"
#include "screen_tools_channel.hpp"
#include "single_instance.hpp"
#include "taskbar_buttons.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_AppPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaylistsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_HomePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_BrowserPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DownloadsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_TorrentsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_AlarmPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RecorderPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ToolsStylePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_FocusPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DjPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_OnlinePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_UpdatesPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CinemaPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ConvertPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DeviceMediaPlugin)

namespace {

// The arguments after the program; one that is not valid UTF-8 becomes the empty string and keeps
// its place.
QStringList arguments_utf8(int argc, char** argv) {
    QStringList out;
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decode(QByteArrayView(argv[i]));
        out << (decode.hasError() ? QString() : text);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kestova::runner::platform::kCheckDrawing) == 0)
        return kestova::runner::platform::check_drawing(argc, argv);
    // Before any thread starts: threads share two malloc arenas instead of taking one each (the
    // core's pool has a thread per processor), which kept about 25 MB of freed pages resident.
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
    kestova::app::startup_mark("main");
    // The QML engine compiles a function to machine code from its third call on (Qt's default):
    // building the first screen calls some 300 functions that often, and compiling them all cost
    // the start more than it saved. From the hundredth call on, only the hot ones are compiled.
    if (!qEnvironmentVariableIsSet("QV4_JIT_CALL_THRESHOLD")) qputenv("QV4_JIT_CALL_THRESHOLD", "100");
    // Every scene is flat: the scene graph's renderers (the window's and those of the layers) draw
    // in order without a depth buffer, which spares a software rasteriser a depth test on every
    // pixel of every frame. What is drawn is the same.
    if (!qEnvironmentVariableIsSet("QSG_NO_DEPTH_BUFFER")) qputenv("QSG_NO_DEPTH_BUFFER", "1");
    const QStringList arguments = arguments_utf8(argc, argv);
    // Before the application object: the software renderer where this machine was found to need
    // it, else OpenGL with the shared contexts the web engine needs.
    const auto drawing = kestova::runner::platform::prepare_drawing();
    if (drawing != kestova::runner::platform::Drawing::software) kestova::browser::prepare_web_engine();
    kestova::app::startup_mark("application");
    const auto app = kestova::runner::open_application(argc, argv);
    // The core and its libraries load while the window and the UI module get ready; the module's
    // start waits for them where it opens the core.
    const auto core = kestova::ui::CorvaLib::preload();
    kestova::app::startup_mark("single-instance");
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setApplicationName(QStringLiteral("Kestova Media"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kestova Media"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kestova.media"));
    QGuiApplication::setWindowIcon(kestova::covers::KestovaLogo::icon());
    // Qt Quick's own dialogs (drawn where the desktop has no file-chooser portal) take the
    // application palette, which follows the app's theme, in this style.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE")) QQuickStyle::setStyle(QStringLiteral("Fusion"));

    // The running window resolves paths in its own working folder: a path typed relative to this
    // start's folder goes over absolute.
    kestova::runner::SingleInstance single;
    if (single.claim(QCoreApplication::applicationFilePath(),
                     kestova::app::LaunchArgs::handed_over(arguments, QDir::currentPath())) ==
        kestova::runner::SingleInstance::Outcome::handedOver)
        return 0;

    kestova::runner::platform::choose_drawing(drawing);  // before the first window
    kestova::app::startup_mark("drawing");

    // The main window stays hidden until the UI module has its first screen.
    kestova::app::startup_mark("window");
    QQuickView window;
    window.setTitle(QStringLiteral("Kestova Media"));
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    window.setColor(QColor(0x0E, 0x11, 0x15));
    window.engine()->addImportPath(QStringLiteral("qrc:/"));

    kestova::runner::install_app_channel();
    kestova::runner::install_taskbar_channel();
    new kestova::runner::DropChannel(&window);
    kestova::runner::ScreenToolsChannel screenTools(&window);
    QObject::connect(&single, &kestova::runner::SingleInstance::argumentsReceived, &window,
                     [&window](const QStringList& args) { kestova::runner::forward_arguments(&window, args); });

    if (drawing == kestova::runner::platform::Drawing::software) {
        // The remembered answer is checked again once the start is well over.
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [&window] { QTimer::singleShot(std::chrono::seconds(10), &window, &kestova::runner::platform::start_drawing_check); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    kestova::app::run_app(&window, arguments, [&window] { window.show(); });
    return app->exec();
}
