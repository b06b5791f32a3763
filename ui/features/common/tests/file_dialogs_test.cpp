// The file and folder dialogs without a desktop portal: the request reaches the app's own dialog
// host with its kind and type filters, the host's answer comes back as local paths, and without a
// host the pick ends empty at once.
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/views/file_chooser.hpp"
#include "kestova/views/file_dialogs.hpp"
#include "kestova/views/open_media.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace kestova::views;

namespace {

// Stands in for FileDialogHost.qml: records each request and answers it with `picked`.
struct FakeHost {
    QStringList kinds, titles;
    QList<QStringList> filters;
    QList<QUrl> folders;
    QList<QUrl> picked;
    QMetaObject::Connection connection;

    FakeHost() {
        FileDialogBroker& broker = FileDialogBroker::instance();
        broker.attachHost();
        connection = QObject::connect(&broker, &FileDialogBroker::requested,
                                      [this](int id, const QString& kind, const QString& title,
                                             const QStringList& nameFilters, const QString&, const QUrl& folder) {
                                          kinds << kind;
                                          folders << folder;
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

// Each opening starts where the last pick was made: the folder of the files picked, or the folder
// picked; the home folder before any pick and once that folder is gone. A named folder wins.
TEST_F(FileDialogs, ADialogOpensInTheFolderLastUsed) {
    FakeHost host;
    QTemporaryDir dir;
    const QString clips = dir.path() + QStringLiteral("/Clips"), songs = dir.path() + QStringLiteral("/Songs");
    ASSERT_TRUE(QDir().mkpath(clips) && QDir().mkpath(songs));
    FileDialogBroker& broker = FileDialogBroker::instance();
    DialogRequest files;
    files.kind = DialogRequest::Kind::openFiles;
    DialogRequest folder;
    folder.kind = DialogRequest::Kind::folder;
    const auto ask = [&](const DialogRequest& r, QList<QUrl> picked) {
        host.picked = std::move(picked);
        (void)QCoro::waitFor(broker.ask(r));
        return host.folders.back().toLocalFile();
    };
    const QString home = QDir::homePath();
    EXPECT_EQ(ask(files, {QUrl::fromLocalFile(clips + QStringLiteral("/a.mp4")), QUrl::fromLocalFile(clips + QStringLiteral("/b.mp4"))}),
              home);
    EXPECT_EQ(ask(files, {}), clips);  // cancelled: the folder stays
    EXPECT_EQ(ask(folder, {QUrl::fromLocalFile(songs)}), clips);
    EXPECT_EQ(ask(files, {}), songs);
    DialogRequest named = files;
    named.folder = QUrl::fromLocalFile(clips);
    EXPECT_EQ(ask(named, {}), clips);
    ASSERT_TRUE(QDir(songs).removeRecursively());
    EXPECT_EQ(ask(files, {}), home);
}

namespace {

// A folder of files for the chooser: sub-folders, files of the filter (upper case too), others,
// a hidden file, a pipe and a broken link.
struct ChooserFolder {
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    ChooserFolder() {
        QDir(dir.path()).mkpath(QStringLiteral("b folder"));
        QDir(dir.path()).mkpath(QStringLiteral("A folder"));
        for (const char* name : {"c.mp4", "A.MP4", "b.mp4", "d.mp4", "notes.txt", ".hidden.mp4"}) {
            QFile f(path(name));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        ::mkfifo(path("pipe.mp4").toLocal8Bit().constData(), 0600);
        QFile::link(path("gone.mp4"), path("link.mp4"));
    }
};

QStringList names(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out << QFileInfo(p).fileName();
    return out;
}

}  // namespace

TEST(FileChooser, ListsFoldersThenTheFilesOfTheFilter) {
    ChooserFolder folder;
    FileChooserModel m;
    m.setNameFilters({QStringLiteral("Videos (*.mp4)")});
    m.setFolder(folder.dir.path());
    QStringList rows;
    for (int r = 0; r < m.rowCount(); ++r) rows << m.data(m.index(r), FileChooserModel::NameRole).toString();
    EXPECT_EQ(rows, (QStringList{"A folder", "b folder", "A.MP4", "b.mp4", "c.mp4", "d.mp4"}));
    EXPECT_EQ(m.filterLabel(), QStringLiteral("Videos"));
}

// A file's size reads as every other size of the app does ("1 KB", "1 Ko"), never in the system
// locale's binary units ("1.46 KiB", "1,46 Kio"); a folder shows none.
TEST(FileChooser, SizesInTheAppsUnits) {
    QTemporaryDir dir;
    const auto make = [&](const char* name, qint64 size) {
        QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    };
    make("a.png", 0);
    make("b.png", 1500);
    make("c.png", 2621440);
    make("d.png", qint64(3) << 30);
    QDir(dir.path()).mkpath(QStringLiteral("folder"));
    struct Case {
        const char* language;
        QStringList sizes;  // the folder, then a.png … d.png
    } cases[] = {
        {"en", {"", "0 B", "1 KB", "3 MB", "3.00 GB"}},
        {"fr", {"", "0 o", "1 Ko", "3 Mo", "3,00 Go"}},
        {"mg", {"", "0 B", "1 KB", "3 MB", "3.00 GB"}},
    };
    for (const Case& c : cases) {
        kestova::l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(c.language));
        FileChooserModel m;
        m.setFolder(dir.path());
        QStringList sizes;
        for (int r = 0; r < m.rowCount(); ++r) sizes << m.data(m.index(r), FileChooserModel::SizeRole).toString();
        EXPECT_EQ(sizes, c.sizes) << c.language;
    }
    kestova::l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
}

// Rows: 0 "A folder", 1 "b folder", 2 A.MP4, 3 b.mp4, 4 c.mp4, 5 d.mp4.
TEST(FileChooser, CtrlAndShiftClicksSelectSeveralFiles) {
    ChooserFolder folder;
    constexpr int none = 0, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    struct Click {
        int row, modifiers;
    };
    struct Case {
        const char* name;
        bool multiple;
        std::vector<Click> clicks;
        QStringList chosen;
    };
    const Case cases[] = {
        {"one click", true, {{3, none}}, {"b.mp4"}},
        {"another click replaces it", true, {{3, none}, {4, none}}, {"c.mp4"}},
        {"ctrl adds", true, {{2, none}, {4, ctrl}}, {"A.MP4", "c.mp4"}},
        {"ctrl again removes", true, {{2, none}, {4, ctrl}, {2, ctrl}}, {"c.mp4"}},
        {"shift takes the range", true, {{5, none}, {3, shift}}, {"b.mp4", "c.mp4", "d.mp4"}},
        {"shift from the last ctrl click", true, {{2, none}, {4, ctrl}, {5, shift}}, {"c.mp4", "d.mp4"}},
        {"ctrl+shift adds the range", true, {{2, none}, {4, ctrl}, {5, ctrl | shift}}, {"A.MP4", "c.mp4", "d.mp4"}},
        {"a range over folders keeps the files", true, {{0, none}, {3, shift}}, {"A.MP4", "b.mp4"}},
        {"ctrl on a folder selects it alone", true, {{2, none}, {1, ctrl}}, {}},
        {"one file at a time", false, {{2, none}, {4, ctrl}, {5, shift}}, {"d.mp4"}},
    };
    for (const Case& c : cases) {
        FileChooserModel m;
        m.setNameFilters({QStringLiteral("Videos (*.mp4)")});
        m.setMultiple(c.multiple);
        m.setFolder(folder.dir.path());
        for (const Click& k : c.clicks) m.press(k.row, k.modifiers);
        EXPECT_EQ(names(m.chosen()), c.chosen) << c.name;
    }
}

TEST(FileChooser, KeysFoldersAndTypedPaths) {
    ChooserFolder folder;
    FileChooserModel m;
    m.setMultiple(true);
    m.setNameFilters({QStringLiteral("Videos (*.mp4)")});
    m.setFolder(folder.dir.path());
    m.press(3, 0);
    m.step(1, Qt::ShiftModifier);
    m.step(1, Qt::ShiftModifier);
    EXPECT_EQ(names(m.chosen()), (QStringList{"b.mp4", "c.mp4", "d.mp4"}));
    m.step(-1, 0);
    EXPECT_EQ(names(m.chosen()), QStringList{"c.mp4"});
    m.selectAll();
    EXPECT_EQ(m.chosen().size(), 4);

    // A folder is entered by Open or a double click, and left by the parent button.
    m.press(0, 0);
    EXPECT_TRUE(m.canOpen());
    EXPECT_FALSE(m.open());
    EXPECT_EQ(m.folder(), folder.path("A folder"));
    EXPECT_EQ(m.rowCount(), 0);
    m.up();
    EXPECT_EQ(m.folder(), folder.dir.path());
    EXPECT_EQ(m.current(), 0);  // the folder just left

    // Typed: a folder is entered, a file of the filter is chosen, anything else changes nothing.
    EXPECT_FALSE(m.go(QStringLiteral("b folder")));
    EXPECT_EQ(m.folder(), folder.path("b folder"));
    EXPECT_TRUE(m.go(folder.path("c.mp4")));
    EXPECT_EQ(m.folder(), folder.dir.path());
    EXPECT_EQ(names(m.chosen()), QStringList{"c.mp4"});
    EXPECT_FALSE(m.go(folder.path("notes.txt")));
    EXPECT_FALSE(m.go(folder.path("pipe.mp4")));
    EXPECT_EQ(names(m.chosen()), QStringList{"c.mp4"});
}

// An opening of the chooser lists its folder afresh: the rows, the typed path and the current row
// of the last opening are gone, so Open and Enter choose nothing until a row is picked, and a file
// made since shows.
TEST(FileChooser, RefreshStartsWithNothingSelected) {
    ChooserFolder folder;
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "a typed path" : "clicked rows");
        FileChooserModel m;
        m.setMultiple(true);
        m.setNameFilters({QStringLiteral("Videos (*.mp4)")});
        m.setFolder(folder.dir.path());
        if (typed) {
            ASSERT_TRUE(m.go(folder.path("c.mp4")));
        } else {
            m.press(2, 0);
            m.press(4, Qt::ShiftModifier);
        }
        ASSERT_FALSE(m.chosen().isEmpty());
        const int rows = m.rowCount();
        QFile later(folder.path(typed ? "e.mp4" : "f.mp4"));
        ASSERT_TRUE(later.open(QIODevice::WriteOnly));
        later.close();

        m.refresh();
        EXPECT_EQ(m.selectedCount(), 0);
        EXPECT_EQ(m.current(), -1);
        EXPECT_TRUE(m.chosen().isEmpty());
        EXPECT_FALSE(m.canOpen());
        EXPECT_FALSE(m.open());
        EXPECT_EQ(m.folder(), folder.dir.path());
        EXPECT_EQ(m.rowCount(), rows + 1);
        for (int r = 0; r < m.rowCount(); ++r) EXPECT_FALSE(m.data(m.index(r), FileChooserModel::SelectedRole).toBool()) << r;
    }
}
