// The controllers that run their settings reads and writes through a serial queue, against a
// settings store that answers only when the test says so: work still queued when the container
// goes ends without touching the destroyed controllers (AddressSanitizer reports it otherwise).
#include <QtCore/QFuture>
#include <QtCore/QJsonValue>
#include <QtCore/QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

#include "kestova/library/folders.hpp"
#include "kestova/library/health_data.hpp"

namespace kestova::library {
namespace {

TEST(QueuedSettings, WorkQueuedWhenTheContainerGoesEndsQuietly) {
    QPromise<void> gate;
    gate.start();
    const QFuture<void> opened = gate.future();
    auto writes = std::make_shared<int>(0);
    SettingsAccess held;
    held.read = [opened](QString) -> QCoro::Task<QJsonValue> {
        QFuture<void> f = opened;
        co_await f;
        co_return QJsonValue();
    };
    held.write = [writes](QString, QJsonValue) -> QCoro::Task<void> {
        ++*writes;
        co_return;
    };
    auto container = std::make_unique<state::Container>(
        std::vector<state::Override>{state::overrideWithValue(settingsAccessProvider, held)});

    // Each waits behind its controller's first read, which the gate holds.
    std::vector<QCoro::Task<void>> waiting;
    waiting.push_back([](QCoro::Task<std::vector<WatchedFolder>> t) -> QCoro::Task<void> {
        const std::vector<WatchedFolder> folders = co_await t;
        EXPECT_TRUE(folders.empty());
    }(container->notifier(libraryFoldersProvider).current()));
    waiting.push_back(container->notifier(libraryFoldersProvider).add(QStringLiteral("/music"), FolderKind::music));
    waiting.push_back([](QCoro::Task<bool> t) -> QCoro::Task<void> {
        const bool done = co_await t;
        EXPECT_FALSE(done);
    }(container->notifier(onboardingProvider).loadedFlag()));
    waiting.push_back(container->notifier(onboardingProvider).finish());
    waiting.push_back(container->notifier(missingDismissedProvider).dismiss(QStringLiteral("group")));
    waiting.push_back(container->notifier(missingDismissedProvider).showAll());

    container.reset();
    gate.finish();
    for (auto& t : waiting) QCoro::waitFor(std::move(t));
    EXPECT_EQ(*writes, 0);  // no change was written for a controller that is gone
}

}  // namespace
}  // namespace kestova::library
