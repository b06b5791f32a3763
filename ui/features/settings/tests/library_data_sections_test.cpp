// The library and data sections of the settings screen in a window, driven by pointer clicks, on
// a container whose indexer, stored settings, play history and playback store are the test's:
// "Add a folder…" then a scan, a cancelled picker that starts none, "Scan now" only with folders;
// the clear-history action only while the history is known and not empty, and the history
// screen's own question before the history is cleared.
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/history_data.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/shell/shell_services.hpp"
#include "kestova/state/container.hpp"
#include "view_support.hpp"

// Static QML plugins have to be named in the program, or the linker may leave them out and the QML
// imports that need them fail to resolve.
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

namespace {

using namespace kestova;

// Waits for a condition while keeping the event loop running, so timers, coroutines and QML can
// make progress. The condition is tested before the time limit, so one that already holds returns
// at once, and false means that `ms` passed without it.
template <class F>
bool spin_until(F done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for a fixed time. Meant for showing that something does not happen, where
// there is no condition to wait for.
void spin_ms(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Records the folders of each requested scan, in order. The other calls finish at once with empty
// answers, so nothing touches the disk.
class CountingIndexer final : public library::IndexerApi {
public:
    std::vector<QStringList> scans;
    QCoro::Task<void> start() override { co_return; }
    QCoro::Task<api::ScanTotals> scan(QStringList folders) override {
        scans.push_back(folders);
        co_return api::ScanTotals{};
    }
    QCoro::Task<api::ScanTotals> syncListed(QStringList) override { co_return api::ScanTotals{}; }
    QCoro::Task<api::IndexStatus> status() override { co_return api::IndexStatus{}; }
    QCoro::Task<uint32_t> count(QString) override { co_return 0u; }
    QCoro::Task<uint64_t> generation() override { co_return 0u; }
    QCoro::Task<void> setFocusFolders(QStringList) override { co_return; }
};

// An in-memory store the test can look into. Within a batch, a key with a value is stored and a
// key without one is erased, so an absent key and a stored empty list stay distinguishable.
class MemoryStore final : public playback::PlaybackStore {
public:
    std::map<QString, QString> texts;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        std::optional<QString> v;
        if (auto it = texts.find(key); it != texts.end()) v = it->second;
        co_return v;
    }
    QCoro::Task<void> write(playback::PlaybackBatch batch) override {
        for (auto& [k, v] : batch) {
            if (v) texts[k] = *v;
            else texts.erase(k);
        }
        co_return;
    }
};

// What the history provider answers: the rows while the stored history is not the empty list,
// held loading while `held`, failing while `fail`.
struct HistorySource {
    std::vector<library::HistoryRow> rows;
    // Polled by the provider every few milliseconds, so clearing it lets a waiting read go on
    // without any signal.
    bool held = false;
    bool fail = false;
};

// The entry and the library item get the same id and title, so the row is consistent whichever of
// the two is read.
library::HistoryRow played(int64_t id, const char* title) {
    library::HistoryRow r;
    r.entry.id = id;
    r.entry.title = QString::fromLatin1(title);
    r.entry.at = QDateTime::currentDateTime();
    r.item.id = id;
    r.item.title = title;
    return r;
}

// Both sections share one model, as parts of one screen would. The size matches the 760 by 900
// window that open() makes, which keeps the items inside the area that clicks can reach.
constexpr const char* kSections = R"(
    import QtQuick
    import Kestova.Settings
    Item {
        width: 760; height: 900
        SettingsModel { id: model }
        Column {
            width: 700; x: 20; y: 20; spacing: 24
            LibrarySection { model: model }
            DataSection { model: model }
        }
    })";

// SetUp() prepares the container but no window. A test adjusts the history or the picker first and
// then calls open(), so the first read already sees those values.
class Sections : public ::testing::Test {
protected:
    std::shared_ptr<CountingIndexer> indexer = std::make_shared<CountingIndexer>();
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    // Held by shared pointer because the provider keeps its own reference and may still be waiting
    // in a coroutine when the test changes the values.
    std::shared_ptr<HistorySource> history = std::make_shared<HistorySource>();
    std::shared_ptr<std::map<QString, QJsonValue>> settings = std::make_shared<std::map<QString, QJsonValue>>();
    // What the folder picker answers: empty stands for a cancelled picker. `picks` counts how
    // often it was asked, which shows a cancelled round has taken place.
    std::optional<QString> picked;
    int picks = 0;
    std::unique_ptr<state::Container> container;
    std::unique_ptr<QQuickView> view;
    QQuickItem* root = nullptr;

    void SetUp() override {
        // The dialog texts are compared in English, so the language must not follow the machine's.
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        library::setFolderPicker([this]() -> QCoro::Task<std::optional<QString>> {
            ++picks;
            std::optional<QString> copy = picked;
            co_return copy;
        });
        // Settings live in a shared map. A key that was never written reads as a null JSON value,
        // and a write is visible to the next read and to storedFolders().
        library::SettingsAccess access;
        auto values = settings;
        access.read = [values](QString key) -> QCoro::Task<QJsonValue> {
            auto it = values->find(key);
            QJsonValue v = it == values->end() ? QJsonValue() : it->second;
            co_return v;
        };
        access.write = [values](QString key, QJsonValue value) -> QCoro::Task<void> {
            (*values)[key] = value;
            co_return;
        };
        auto source = history;
        // Watching the clears provider makes this run again when it changes, so a cleared history
        // is read anew. The answer is then an error, no rows when the stored text is "[]", or the
        // prepared rows. An absent key also gives the rows, since nothing has been cleared yet.
        auto rows = state::FutureProvider<std::vector<library::HistoryRow>>(
            [source](state::Ref ref) -> QCoro::Task<std::vector<library::HistoryRow>> {
                const std::shared_ptr<HistorySource> s = source;  // before the first suspension
                (void)ref.watch(playback::playHistoryClearsProvider);
                // The store is fetched before the loop below can suspend, so `ref` isn't needed
                // after a wait.
                const std::shared_ptr<playback::PlaybackStore> st = ref.read(playback::playbackStoreProvider);
                while (s->held) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                if (s->fail) throw std::runtime_error("the store could not be read");
                const std::optional<QString> stored = co_await st->read(QStringLiteral("kv:playHistory:v1"));
                if (stored && *stored == QLatin1String("[]")) co_return std::vector<library::HistoryRow>{};
                co_return s->rows;
            });
        auto noHealth = state::FutureProvider<std::optional<api::HealthCounts>>(
            [](state::Ref) -> QCoro::Task<std::optional<api::HealthCounts>> { co_return std::nullopt; });
        std::vector<state::Override> overrides;
        // Passed as a pointer to the interface, while the fixture keeps the concrete type for the
        // same object and can read its recorded scans.
        overrides.push_back(state::overrideWithValue(library::indexerApiProvider, std::shared_ptr<library::IndexerApi>(indexer)));
        overrides.push_back(state::overrideWithValue(library::settingsAccessProvider, access));
        overrides.push_back(state::overrideWith(library::historyProvider, rows));
        overrides.push_back(state::overrideWith(shell::healthCountsProvider, noHealth));
        overrides.push_back(state::overrideWithValue(playback::playbackStoreProvider, std::shared_ptr<playback::PlaybackStore>(store)));
        // A null media engine: these tests need the playback providers for the history, not for
        // playing anything.
        overrides.push_back(state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>()));
        container = std::make_unique<state::Container>(std::move(overrides));
    }
    void TearDown() override {
        // The view goes first, as its QML engine and items use the container. The picker is
        // cleared last because its lambda holds this fixture, which is about to be destroyed.
        view.reset();
        container.reset();
        library::setFolderPicker({});
    }

    void open() {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        // Attached before the component is created, so the model finds these overrides on its
        // first read.
        container->attach(view->engine());
        view->resize(760, 900);
        QQmlComponent component(view->engine());
        component.setData(kSections, QUrl());
        root = qobject_cast<QQuickItem*>(component.create());
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        view->setContent(QUrl(), &component, root);
        view->show();
        // Waits until the window is exposed; clicks sent earlier might not reach the items.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // The search starts at the window's content item rather than at root, so a dialog placed
    // outside the sections is found as well.
    QQuickItem* item(const char* name) const { return find_item(view->contentItem(), QString::fromLatin1(name)); }
    // A missing item counts as disabled. Tests therefore wait for the item to exist before they
    // expect false, or the check would prove nothing.
    bool enabled(const char* name) const {
        QQuickItem* i = item(name);
        return i && i->isEnabled();
    }
    // A click at the middle of the named item, as a pointer gives it.
    void click(const char* name) {
        QQuickItem* i = item(name);
        ASSERT_NE(i, nullptr) << name;
        ASSERT_TRUE(i->isVisible()) << name;
        // The middle is converted from item to window coordinates: a 100 by 40 item is hit at its
        // own (50, 20), wherever it stands. Only visibility is required, so a disabled item can be
        // clicked to show that it ignores it.
        const QPoint at = i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, at);
        spin_ms(30);
    }
    // Reads the paths from the stored JSON objects. A setting that was never written gives an
    // empty list.
    QStringList storedFolders() const {
        QStringList out;
        auto it = settings->find(QStringLiteral("libraryFolders"));
        if (it != settings->end())
            for (const QJsonValue& v : it->second.toArray()) out << v.toObject().value("path").toString();
        return out;
    }
};

}  // namespace

TEST_F(Sections, AddAFolderThenAScanAndScanNowOnlyWithFolders) {
    open();
    ASSERT_TRUE(spin_until([&] { return item("scanNowAction") != nullptr; }));
    EXPECT_FALSE(enabled("scanNowAction")) << "no folder is followed";
    click("scanNowAction");
    spin_ms(100);
    EXPECT_TRUE(indexer->scans.empty());

    // A cancelled picker adds nothing and starts no scan.
    picked.reset();
    click("addFolderAction");
    // Waiting for the picker to be asked comes first; without it, the empty scan list could just
    // mean that the click had not been handled yet.
    ASSERT_TRUE(spin_until([&] { return picks == 1; }));
    spin_ms(100);
    EXPECT_TRUE(indexer->scans.empty());
    EXPECT_TRUE(storedFolders().isEmpty());
    EXPECT_FALSE(enabled("scanNowAction"));

    // A chosen folder is followed, then scanned.
    picked = QStringLiteral("/media/music");
    click("addFolderAction");
    ASSERT_TRUE(spin_until([&] { return indexer->scans.size() == 1; }));
    EXPECT_EQ(indexer->scans[0], QStringList{"/media/music"});
    EXPECT_EQ(storedFolders(), QStringList{"/media/music"});
    ASSERT_TRUE(spin_until([&] { return enabled("scanNowAction"); }));

    // Adding it again replaces its entry, and a scan follows.
    click("addFolderAction");
    // The count of two proves that the second add ran, and the folder list still holding one path
    // proves that no duplicate entry was stored.
    ASSERT_TRUE(spin_until([&] { return indexer->scans.size() == 2; }));
    EXPECT_EQ(storedFolders(), QStringList{"/media/music"});

    click("scanNowAction");
    ASSERT_TRUE(spin_until([&] { return indexer->scans.size() == 3; }));
    EXPECT_EQ(indexer->scans[2], QStringList{"/media/music"});
}

TEST_F(Sections, ClearHistoryOnlyWhileKnownAndNotEmptyThenAskedAndCleared) {
    // Held before open(), since the provider first runs when the screen reads it. This keeps the
    // loading state in place long enough to check.
    history->held = true;
    history->rows = {played(1, "Harbour Lights"), played(2, "Tide Pool")};
    open();
    ASSERT_TRUE(spin_until([&] { return item("clearHistoryAction") != nullptr; }));
    spin_ms(100);
    EXPECT_FALSE(enabled("clearHistoryAction")) << "the history is still loading";
    history->held = false;
    ASSERT_TRUE(spin_until([&] { return enabled("clearHistoryAction"); }));

    // The history screen's question: its title and text, Cancel keeps everything.
    click("clearHistoryAction");
    // The pointer is kept while the dialog closes and opens again, so the checks below depend on
    // the same item being hidden and shown.
    QQuickItem* box = item("confirmDialog");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    // Collects the text property of the dialog's grandchildren. Items without one add an empty
    // string, which does no harm to the contains() checks.
    QStringList texts;
    for (QQuickItem* child : box->childItems())
        for (QQuickItem* line : child->childItems()) texts << line->property("text").toString();
    EXPECT_TRUE(texts.contains("Clear history?")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("The plays listed here are forgotten. No file, favorite or resume point is deleted."))
        << texts.join(" | ").toStdString();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    spin_ms(50);
    EXPECT_FALSE(box->isVisible());
    // The store starts empty, so any write by the cancelled dialog would show here.
    EXPECT_TRUE(store->texts.empty()) << "nothing was cleared";
    EXPECT_TRUE(enabled("clearHistoryAction"));

    // Confirmed: the stored history becomes the empty list, and the action turns off with it.
    click("clearHistoryAction");
    ASSERT_TRUE(box->isVisible());
    click("confirmButton");
    // Uses count() because operator[] would create the key and make the condition true by itself.
    ASSERT_TRUE(spin_until([&] { return store->texts.count("kv:playHistory:v1") == 1; }));
    EXPECT_EQ(store->texts["kv:playHistory:v1"], "[]");
    EXPECT_FALSE(box->isVisible());
    // Needs a wait: the provider has to run again and find the empty list before the action turns
    // off.
    ASSERT_TRUE(spin_until([&] { return !enabled("clearHistoryAction"); }));
}

TEST_F(Sections, ClearHistoryStaysOffForAFailedOrEmptyHistory) {
    // Failure comes first, then a successful read without rows. Each round opens a new window on
    // the same container.
    for (const bool fail : {true, false}) {
        history->fail = fail;
        history->rows.clear();
        open();
        ASSERT_TRUE(spin_until([&] { return item("clearHistoryAction") != nullptr; }));
        // The action is also off while the history loads, so time is given for the read to finish
        // before the check means "failed" or "empty".
        spin_ms(200);
        EXPECT_FALSE(enabled("clearHistoryAction")) << (fail ? "failed" : "empty");
        click("clearHistoryAction");
        QQuickItem* box = item("confirmDialog");
        // The dialog may not exist at all if it was never opened, which is as good as being
        // hidden.
        EXPECT_TRUE(!box || !box->isVisible()) << (fail ? "failed" : "empty");
        view.reset();
        // Drops the kept result, so the second round reads the history again instead of seeing the
        // first round's failure.
        container->invalidate(library::historyProvider);
    }
}
