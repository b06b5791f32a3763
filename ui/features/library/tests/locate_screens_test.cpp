// Finding a missing file again, in a real window (Xvfb) over the real core: a missing row of the
// tracks list opens the locate flow on a double click, on Enter and from its menu's "Locate…"
// entry, and the queue's skip notice offers "Locate" for the file it skipped. Each flow toasts
// "File located" or the refusal and refreshes the library. Also the welcome screen's folder count
// when the folders step is left and entered again while a count runs.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <deque>
#include <map>

#include "kestova/core_client/qml_values.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/health_data.hpp"
#include "kestova/library/screen_models.hpp"
#include "kestova/library/tracks_model.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/views/open_media.hpp"
#include "kestova/views/toasts.hpp"
#include "screens_support.hpp"

// Readable failures for texts.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestova::library::testing {
namespace {

// The locate picker's answers, in order; every call is counted.
struct Picks {
    std::deque<std::optional<QString>> next;
    int calls = 0;
    QString label;
};

class Locate : public RealLibrary {
protected:
    void SetUp() override {
        RealLibrary::SetUp();
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        auto picks = picks_;
        container = makeContainer({state::overrideWithValue(
            locateFilePickerProvider, LocateFilePicker([picks](QString label) -> QCoro::Task<std::optional<QString>> {
                ++picks->calls;
                picks->label = label;
                std::optional<QString> answer;
                if (!picks->next.empty()) {
                    answer = picks->next.front();
                    picks->next.pop_front();
                }
                co_return answer;
            }))});
        ASSERT_FALSE(settle(container->read(indexerApiProvider)->start()).error);
    }
    void TearDown() override {
        l10n::L10nQml::instance()->setPreferredLanguage(QString());
        RealLibrary::TearDown();
    }

    // Three rows, the middle one's file ("Track 001") gone; `check` stores its missing flag.
    void threeRowsOneGone(bool check) {
        ids_ = addRows(3);
        ASSERT_EQ(ids_.size(), 3u);
        fs::remove(fs::path(dir.path().toStdString()) / "rows" / ("Track 001" + fixture().tracks.front().path.extension().string()));
        if (!check) return;
        auto present = settle(api().healthCheck(ids_[1]));
        ASSERT_EQ(present.value, std::optional<bool>(false)) << present.error_text<std::exception>();
    }
    // A file the core takes in place of the missing one, and one it refuses (not a media file).
    QString replacement() {
        const fs::path to = fs::path(dir.path().toStdString()) / "found" / ("Track 001 again" + fixture().tracks.front().path.extension().string());
        fs::create_directories(to.parent_path());
        fs::copy_file(fixture().tracks.front().path, to, fs::copy_options::overwrite_existing);
        return QString::fromStdString(to.string());
    }
    QString notMedia() {
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("notes");
        return path;
    }
    std::optional<api::LibraryItem> row(int64_t id) {
        auto item = settle(api().libraryItem(db, id));
        return item.value ? *item.value : std::nullopt;
    }

    std::shared_ptr<Picks> picks_ = std::make_shared<Picks>();
    std::vector<int64_t> ids_;
};

void clear_toast(QQuickView& view) {
    if (views::ToastController* c = views::ToastController::forContext(view.contentItem())) {
        c->dismiss();
        spin_until([&] { return c->phase() == QStringLiteral("none"); });
    }
}

TEST_F(Locate, AMissingRowLocatesOnDoubleClickEnterAndItsMenu) {
    threeRowsOneGone(false);
    auto view = open_screen(*container, QStringLiteral("TracksScreen.qml"), {{"fixed", QVariantMap{{"favoritesOnly", false}}}},
                            QSize(1400, 900));
    views::ToastController toasts;
    toasts.setHost(view->contentItem());
    QQuickItem* root = view->rootObject();
    auto* model = root->findChild<TracksModel*>();
    ASSERT_NE(model, nullptr);
    // The core lists present files only: the row is shown as the list holds it once its file went
    // away after the page was read (the missing flag of the stored row).
    ASSERT_TRUE(spin_until([&] { return model->total() == 3 && !model->loading(); })) << model->total() << " rows";
    QQuickItem* list = find_item(root, "tracksList");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spin_until([&] { return list->property("contentHeight").toDouble() > 0; }));
    const std::optional<int> missingAt = model->rowOf(ids_[1]);
    ASSERT_TRUE(missingAt);
    const int missing = *missingAt;
    // After each refresh of the library the list reads the row again from the core, which still
    // holds it as present: it is marked again.
    auto markGone = [&] {
        ASSERT_TRUE(spin_until([&] { return model->itemAt(missing) && !model->itemAt(missing)->missing && !model->loading(); }));
        api::LibraryItem gone = *model->itemAt(missing);
        gone.missing = true;
        model->replaceItem(ui::to_qml(gone).toMap());
        ASSERT_TRUE(model->itemAt(missing)->missing);
    };
    markGone();
    const double rowHeight = list->property("contentHeight").toDouble() / model->total();
    const QPoint missingRow = list->mapToScene(QPointF(200, (missing + 0.5) * rowHeight)).toPoint();
    auto queueEmpty = [&] { return container->read(playback::queueProvider).entries.empty(); };

    // A double click: the picker opens; a file the core refuses is said so, and nothing plays.
    picks_->next = {notMedia()};
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, missingRow);
    ASSERT_TRUE(spin_until([&] { return !toasts.message().isEmpty(); }));
    EXPECT_EQ(picks_->calls, 1);
    EXPECT_EQ(picks_->label, "Audio and video files");
    EXPECT_EQ(toasts.message(), QString::fromUtf8("This file can’t be used in place of the original."));
    const std::string before = (fs::path(dir.path().toStdString()) / "rows" / ("Track 001" + fixture().tracks.front().path.extension().string())).string();
    EXPECT_EQ(row(ids_[1])->path, before) << "a refused file changes nothing";
    EXPECT_TRUE(queueEmpty());

    // Enter on the missing row, the picker cancelled: nothing is said or changed.
    markGone();
    toasts.dismiss();
    spin_until([&] { return toasts.phase() == QStringLiteral("none"); });
    list->forceActiveFocus();
    model->click(missing);
    picks_->next = {std::nullopt};
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(spin_until([&] { return picks_->calls == 2; }));
    wait_ms(300);
    EXPECT_TRUE(toasts.message().isEmpty());
    EXPECT_TRUE(queueEmpty());

    // The menu of the missing row reads "Locate…" where "Play" stands; choosing it locates the file.
    QTest::mouseClick(view.get(), Qt::RightButton, {}, missingRow);
    ASSERT_TRUE(spin_until([&] { return find_item(root, "contextMenu")->isVisible(); }));
    wait_ms(200);
    QQuickItem* entry = find_item(root, "menu:play");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->property("semanticLabel").toString(), QString::fromUtf8("Locate…"));
    EXPECT_EQ(model->openMenu(missing).front().toMap()["label"].toString(), QString::fromUtf8("Locate…"));
    const QString found = replacement();
    picks_->next = {found};
    const int revision = container->read(views::libraryRevisionProvider);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
    ASSERT_TRUE(spin_until([&] { return !toasts.message().isEmpty(); })) << picks_->calls << " picks, the menu "
        << (find_item(root, "contextMenu")->isVisible() ? "open" : "closed") << ", entry at " << entry->mapToScene(QPointF(0, 0)).x()
        << "," << entry->mapToScene(QPointF(0, 0)).y() << " " << entry->width() << "x" << entry->height();
    EXPECT_EQ(picks_->calls, 3);
    EXPECT_EQ(toasts.message(), "File located");
    const std::optional<api::LibraryItem> located = row(ids_[1]);
    ASSERT_TRUE(located);
    EXPECT_FALSE(located->missing);
    EXPECT_EQ(QString::fromStdString(located->path), found);
    EXPECT_NE(container->read(views::libraryRevisionProvider), revision) << "the library was not refreshed";
    EXPECT_TRUE(queueEmpty());
}

TEST_F(Locate, TheSkipNoticeOffersLocateForTheSkippedFile) {
    threeRowsOneGone(true);
    auto view = open_screen(*container, QStringLiteral("MissingSkipListener.qml"), {}, QSize(800, 600));
    views::ToastController toasts;
    toasts.setHost(view->contentItem());
    const std::optional<api::LibraryItem> item = row(ids_[1]);
    ASSERT_TRUE(item);
    auto entry = std::make_shared<const playback::QueueEntry>(playback::queue_entry_of(*item, QStringLiteral("?")));

    // The queue went on: the notice says so and offers "Locate"; a refused file is said so.
    picks_->next = {notMedia()};
    container->notifier(playback::skippedMissingProvider).publish({entry, true});
    ASSERT_TRUE(spin_until([&] { return !toasts.message().isEmpty(); }));
    const QString title = QString::fromStdString(item->title);
    EXPECT_EQ(toasts.message(), QString::fromUtf8("“%1” can’t be found, playing the next one").arg(title));
    EXPECT_EQ(toasts.actionLabel(), "Locate");
    int revision = container->read(views::libraryRevisionProvider);
    toasts.runAction();
    ASSERT_TRUE(spin_until([&] { return toasts.message().startsWith("This file"); })) << toasts.message().toStdString();
    EXPECT_EQ(picks_->calls, 1);
    EXPECT_NE(container->read(views::libraryRevisionProvider), revision) << "a refusal refreshes too";

    // The queue stopped there, in French: the other text; "Localiser" finds the file.
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    clear_toast(*view);
    auto again = std::make_shared<const playback::QueueEntry>(*entry);  // a new event
    container->notifier(playback::skippedMissingProvider).publish({again, false});
    ASSERT_TRUE(spin_until([&] { return !toasts.message().isEmpty(); }));
    EXPECT_EQ(toasts.message(), QString::fromUtf8("« %1 » est introuvable").arg(title));
    EXPECT_EQ(toasts.actionLabel(), "Localiser");
    const QString found = replacement();
    picks_->next = {found};
    revision = container->read(views::libraryRevisionProvider);
    toasts.runAction();
    ASSERT_TRUE(spin_until([&] { return toasts.message() == QString::fromUtf8("Fichier retrouvé"); })) << toasts.message().toStdString();
    EXPECT_FALSE(row(ids_[1])->missing);
    EXPECT_EQ(QString::fromStdString(row(ids_[1])->path), found);
    EXPECT_NE(container->read(views::libraryRevisionProvider), revision);
}

// An indexer whose folder counts answer only when the test says, per folder.
class HeldCounts final : public IndexerApi {
public:
    struct Ask {
        QString folder;
        std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    };
    std::vector<Ask> asked;
    std::map<QString, uint32_t> answers;

    QCoro::Task<void> start() override { co_return; }
    QCoro::Task<api::ScanTotals> scan(QStringList) override { co_return api::ScanTotals{}; }
    QCoro::Task<api::ScanTotals> syncListed(QStringList) override { co_return api::ScanTotals{}; }
    QCoro::Task<api::IndexStatus> status() override { co_return api::IndexStatus{}; }
    QCoro::Task<uint32_t> count(QString folder) override {
        asked.push_back(Ask{folder});
        Gate::Awaiter wait{asked.back().gate};
        co_await wait;
        co_return answers[folder];
    }
    QCoro::Task<uint64_t> generation() override { co_return uint64_t{0}; }
    QCoro::Task<void> setFocusFolders(QStringList) override { co_return; }
};

void click_item(QQuickView& view, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseMove(&view, at);
    QTest::mouseClick(&view, Qt::LeftButton, {}, at);
}

// Back, then Continue, while the first folder's count is still out: the folders are counted for
// the step shown now (the late answer of the earlier visit is not kept, the folder is asked again).
TEST_F(Locate, FoldersLeftAndEnteredAgainDuringACountAreCounted) {
    auto counts = std::make_shared<HeldCounts>();
    container = makeContainer({state::overrideWithValue(indexerApiProvider, std::shared_ptr<IndexerApi>(counts))});
    const QString a = dir.filePath(QStringLiteral("A")), b = dir.filePath(QStringLiteral("B"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    counts->answers = {{a, 120}, {b, 30}};
    auto& folders = container->notifier(libraryFoldersProvider);
    ASSERT_FALSE(settle(folders.add(a, FolderKind::music)).error);
    ASSERT_FALSE(settle(folders.add(b, FolderKind::music)).error);

    auto view = open_screen(*container, QStringLiteral("WelcomeScreen.qml"), {}, QSize(1400, 900));
    QQuickItem* root = view->rootObject();
    auto* model = root->findChild<WelcomeModel*>();
    ASSERT_NE(model, nullptr);
    auto shownStep = [&](int step) { return spin_until([&] { return model->step() == step; }) && (wait_ms(250), true); };
    click_item(*view, find_item(root, "welcomeContinue"));
    ASSERT_TRUE(shownStep(1));
    ASSERT_TRUE(spin_until([&] { return counts->asked.size() == 1; }));
    EXPECT_EQ(counts->asked[0].folder, a);
    click_item(*view, find_item(root, "welcomeBack"));
    ASSERT_TRUE(shownStep(0));
    click_item(*view, find_item(root, "welcomeContinue"));
    ASSERT_TRUE(shownStep(1));
    // Every count asked is answered, the late one included.
    ASSERT_TRUE(spin_until([&] {
        for (auto& ask : counts->asked)
            if (!ask.gate->isOpen()) ask.gate->open();
        return model->summary() == "2 folders · about 150 files";
    }, std::chrono::seconds(10))) << model->summary().toStdString();
    EXPECT_EQ(find_item(root, "foldersSummary")->property("text").toString(), "2 folders · about 150 files");
    EXPECT_EQ(counts->asked.size(), 3u) << "A twice (the first answer came for the earlier visit), B once";
}

}  // namespace
}  // namespace kestova::library::testing
