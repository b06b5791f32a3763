// "Show in folder" against a stand-in file manager on a private session bus (dbus-run-session):
// the ask never holds the event loop, a file manager that answers shows the file, and one that
// refuses or stays silent has the folder opened by "xdg-open" (a stand-in on PATH that notes its
// argument). The stand-in is served by this very thread, so a call that blocked the thread could
// not be answered at all.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtGui/QGuiApplication>

#include <optional>

#include "kestova/views/reveal.hpp"
#include "support.hpp"

namespace {

using kestova::ui::testing::settle;
using kestova::ui::testing::spin_until;

class FileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    enum class Mode { answer, refuse, silent } mode = Mode::answer;
    QStringList shown;  // every URI asked for, in order
    std::vector<QDBusMessage> held;  // the calls never answered

public slots:
    void ShowItems(const QStringList& uris, const QString&) { take(uris); }
    void ShowFolders(const QStringList& uris, const QString&) { take(uris); }

private:
    void take(const QStringList& uris) {
        shown += uris;
        if (mode == Mode::refuse) sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show it"));
        if (mode == Mode::silent) {
            setDelayedReply(true);
            held.push_back(message());
        }
    }
};

// The stand-in on a connection of its own, so that its calls travel through the bus.
struct FileManagerService {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    FileManager manager;
    FileManagerService() {
        EXPECT_TRUE(bus.isConnected());
        EXPECT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }
    ~FileManagerService() {
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
};

class Reveal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        QDir().mkpath(dir.filePath(QStringLiteral("Music")));
        file = dir.filePath(QStringLiteral("Music/song.mp3"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The stand-in opener notes the folder it was given.
        const QString opener = dir.filePath(QStringLiteral("bin/xdg-open"));
        QFile o(opener);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write(("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir.filePath(QStringLiteral("opened")) + "'\n").toUtf8());
        o.close();
        o.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = qgetenv("PATH");
        qputenv("PATH", dir.filePath(QStringLiteral("bin")).toUtf8());
    }
    void TearDown() override { qputenv("PATH", path); }

    // The folders "xdg-open" was started with.
    QStringList opened() const {
        QFile f(dir.filePath(QStringLiteral("opened")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QString file;
    QByteArray path;
};

TEST_F(Reveal, AFileManagerThatAnswersShowsTheFile) {
    FileManagerService service;
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(kestova::views::revealInFileManager(file, true));
    EXPECT_LT(t.elapsed(), 500) << "the window waited for the file manager";
    ASSERT_TRUE(spin_until([&] { return !service.manager.shown.isEmpty(); }));
    EXPECT_EQ(service.manager.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    auto shown = settle(kestova::views::revealInFileManagerAsync(file, false));
    ASSERT_TRUE(shown.value);
    EXPECT_TRUE(*shown.value);
    // Folder mode names the folder that holds a file, never the file.
    EXPECT_EQ(service.manager.shown.last(), QUrl::fromLocalFile(dir.filePath(QStringLiteral("Music"))).toString(QUrl::FullyEncoded));
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened().isEmpty());
}

TEST_F(Reveal, ARefusalOrSilenceOpensTheFolderWithoutHoldingTheWindow) {
    FileManagerService service;
    const QString folder = dir.filePath(QStringLiteral("Music"));
    service.manager.mode = FileManager::Mode::refuse;
    auto refused = settle(kestova::views::revealInFileManagerAsync(file, true));
    ASSERT_TRUE(refused.value);
    EXPECT_TRUE(*refused.value) << "the opener started";
    ASSERT_TRUE(spin_until([&] { return opened().size() == 1; }));
    EXPECT_EQ(opened(), QStringList{folder});

    // A file manager that never answers: the call returns at once, the event loop goes on (the
    // stand-in takes the call on this very thread), and the folder opens once the wait is over.
    service.manager.mode = FileManager::Mode::silent;
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(kestova::views::revealInFileManager(file, true));
    EXPECT_LT(t.elapsed(), 500) << "the window waited for the file manager";
    ASSERT_TRUE(spin_until([&] { return service.manager.held.size() == 1; }));
    // While the file manager may still answer, the folder is not opened.
    spin_until([] { return false; }, std::chrono::milliseconds(500));
    if (t.elapsed() < kestova::views::kRevealAnswerMs / 2) {
        EXPECT_EQ(opened().size(), 1) << "opened before the wait was over";
    }
    ASSERT_TRUE(spin_until([&] { return opened().size() == 2; }, std::chrono::milliseconds(kestova::views::kRevealAnswerMs + 5000)));
    EXPECT_EQ(opened().last(), folder);
}

TEST_F(Reveal, NoFileManagerAndNoOpenerIsAFailure) {
    qputenv("PATH", dir.filePath(QStringLiteral("nowhere")).toUtf8());
    auto none = settle(kestova::views::revealInFileManagerAsync(file, true));  // no service on the bus
    ASSERT_TRUE(none.value);
    EXPECT_FALSE(*none.value);
    EXPECT_FALSE(kestova::views::revealInFileManager(QStringLiteral("relative/song.mp3"), true));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "reveal_bus_test.moc"
