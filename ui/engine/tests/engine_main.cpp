#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>

#include "kestova/engine/engine_factory.hpp"

int main(int argc, char** argv) {
    // The engines need no display; listing the tests happens without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kestova::engine::init_media_layer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
