// The playback memory's tests run in a zone with daylight saving time, so that day keys, day
// parts, the last seven days and the fading are checked across its changes. The zone is set
// before any date code runs.
#include <QtGui/QGuiApplication>

#include <ctime>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("TZ", "Europe/Paris");
    tzset();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
