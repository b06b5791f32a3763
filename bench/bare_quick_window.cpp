// bare_quick_window: the yardstick of the app's start-up benches. A Qt Quick window as small as
// one can be (a coloured item and a line of text, no modules of the app) that answers the start-up
// benches' probe as the app does: "kestova: first frame after N ms" on standard error (N from the
// process's start), "probe: ready" on standard output, and it closes on "close-window".
#include <QtCore/QFile>
#include <QtCore/QSocketNotifier>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Milliseconds since the process started (field 22 of /proc/self/stat), or -1.
double process_age_ms() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 20) return -1;
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - fields[19].toDouble() / ticks) * 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(QColor(0x101418));
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nRectangle { color: \"#101418\"; Text { anchors.centerIn: parent; "
                      "color: \"white\"; text: \"Kestova\" } }",
                      QUrl());
    view.setContent(QUrl(), &component, component.create());
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [] {
            std::fprintf(stderr, "kestova: first frame after %.0f ms\n", process_age_ms());
            std::printf("probe: ready\n");
            std::fflush(stdout);
        },
        Qt::SingleShotConnection);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &view, [&] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0 || QByteArray(chunk, static_cast<qsizetype>(n)).contains("close-window")) view.close();
    });
    view.resize(1280, 800);
    view.show();
    return app.exec();
}
