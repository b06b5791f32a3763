// The file and folder dialogs without a desktop portal: the request reaches the app's own dialog
// host with its kind and type filters, the host's answer comes back as local paths, and without a
// host the pick ends empty at once.
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/views/file_dialogs.hpp"
#include "kestova/views/open_media.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

using namespace kestova::views;

namespace {

// Stands in for FileDialogHost.qml: records each request and answers it with `picked`.
struct FakeHost {
    QStringList kinds, titles;
    QList<QStringList> filters;
    QList<QUrl> picked;
    QMetaObject::Connection connection;

    FakeHost() {
        FileDialogBroker& broker = FileDialogBroker::instance();
        broker.attachHost();
        connection = QObject::connect(&broker, &FileDialogBroker::requested,
                                      [this](int id, const QString& kind, const QString& title,
                                             const QStringList& nameFilters, const QString&, const QUrl&) {
                                          kinds << kind;
                                          titles << title;
                                          filters << nameFilters;
                                          // Answered later, as a dialog would be.
                                          QMetaObject::invokeMethod(
                                              &FileDialogBroker::instance(),
                                              [id, urls = picked] { FileDialogBroker::instance().answer(id, urls); },
                                              Qt::QueuedConnection);
                                      });
    }
    ~FakeHost() {
        QObject::disconnect(connection);
        FileDialogBroker::instance().detachHost();
    }
};

class FileDialogs : public ::testing::Test {
protected:
    // No session bus: the portal cannot be asked.
    void SetUp() override { qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestova-no-bus"); }
};

}  // namespace

TEST_F(FileDialogs, WithoutAPortalTheAppsOwnDialogAsks) {
    FakeHost host;
    host.picked = {QUrl::fromLocalFile(QStringLiteral("/music/a.flac")), QUrl::fromLocalFile(QStringLiteral("/music/b.mp3")),
                   QUrl(QStringLiteral("https://example.org/c.mp3"))};
    const QStringList files = QCoro::waitFor(pick_media_files(QStringLiteral("Media"), {QStringLiteral("flac"), QStringLiteral("mp3")}));
    EXPECT_EQ(files, (QStringList{QStringLiteral("/music/a.flac"), QStringLiteral("/music/b.mp3")}));  // local files only
    ASSERT_EQ(host.kinds.size(), 1);
    EXPECT_EQ(host.kinds[0], QStringLiteral("openFiles"));
    EXPECT_EQ(host.filters[0], QStringList{QStringLiteral("Media (*.flac *.FLAC *.mp3 *.MP3)")});

    host.picked = {QUrl::fromLocalFile(QStringLiteral("/home/me/Music/"))};
    QVariantMap folder;
    folder.insert(QStringLiteral("directory"), true);
    const QStringList chosen = QCoro::waitFor(portal_open_file(QStringLiteral("Add a folder"), folder));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("/home/me/Music")});
    EXPECT_EQ(host.kinds[1], QStringLiteral("folder"));
    EXPECT_EQ(host.titles[1], QStringLiteral("Add a folder"));
    // Untitled folder requests get the dialog's own title.
    kestova::l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    (void)QCoro::waitFor(portal_open_file(QString(), folder));
    EXPECT_EQ(host.titles.back(), QStringLiteral("Choose a folder"));

    host.picked = {};  // cancelled
    QVariantMap save = portal_type_group(QStringLiteral("Playlist"), {QStringLiteral("m3u8")});
    save.insert(QStringLiteral("current_name"), QStringLiteral("Road trip.m3u8"));
    EXPECT_TRUE(QCoro::waitFor(portal_save_file(QStringLiteral("Export"), save)).isEmpty());
    EXPECT_EQ(host.kinds.back(), QStringLiteral("saveFile"));
}

TEST_F(FileDialogs, WithoutAHostThePickEndsEmpty) {
    ASSERT_FALSE(FileDialogBroker::instance().hosted());
    EXPECT_TRUE(QCoro::waitFor(pick_media_files(QStringLiteral("Media"), {QStringLiteral("mp3")})).isEmpty());
}

TEST_F(FileDialogs, AHostThatGoesAwayCancelsWhatItShows) {
    FileDialogBroker& broker = FileDialogBroker::instance();
    broker.attachHost();
    bool asked = false;
    const auto c = QObject::connect(&broker, &FileDialogBroker::requested, [&] {
        asked = true;
        QMetaObject::invokeMethod(&broker, [&broker] { broker.detachHost(); }, Qt::QueuedConnection);
    });
    const std::optional<QStringList> answer = QCoro::waitFor(broker.ask(DialogRequest{}));
    QObject::disconnect(c);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->isEmpty());
}
