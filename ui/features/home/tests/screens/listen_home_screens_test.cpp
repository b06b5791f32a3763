// The listen home in a real window (Xvfb) over the real core: the welcome redirect of an empty
// home, the narrow layout that never redirects, and a home with a played history showing its
// sections. With KV_SHOTS_DIR set, screenshots at 1280×800, 1600×1000 and 700×900 in English and
// French.
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQml/QQmlIncubationController>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <cstdio>
#include <functional>
#include <cstdlib>

#include "kestova/home/listen_home_model.hpp"
#include "kestova/home/music_home_model.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/lyrics_sources.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/router/router.hpp"
#include "library_support.hpp"
#include "running_animations.hpp"
#include "scripted_engine.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_HomePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

namespace kestova::library::testing {
namespace {

using home::ListenHomeModel;
using home::MusicHomeModel;
using views::testing::moving_parts;
using views::testing::running_animations;
using views::testing::running_timers;

void wait_ms(int ms) { spin_until([] { return false; }, std::chrono::milliseconds(ms)); }
// How long a wait on a state may take before the test gives up: only a hang takes this long, a
// loaded machine may take a good part of it.
constexpr std::chrono::milliseconds kPatience = std::chrono::minutes(3);

QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

class HomeScreens : public RealLibrary {
protected:
    void SetUp() override {
        RealLibrary::SetUp();
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    }
    // The container goes before the views, as in the app, where it outlives every screen's
    // last binding but not the engine's teardown.
    void TearDown() override {
        l10n::L10nQml::instance()->setPreferredLanguage(QString());
        container.reset();
        views_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQuickView* open(int width, int height) {
        views_.push_back(std::make_unique<QQuickView>());
        QQuickView* view = views_.back().get();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        container->attach(view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(width, height);
        view->setColor(QColor("#0E0E12"));
        view->setSource(QUrl(QStringLiteral("qrc:/Kestova/Home/ListenHomeScreen.qml")));
        for (const auto& e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        return view;
    }
    std::vector<std::unique_ptr<QQuickView>> views_;

    void shot(QQuickView& view, const QString& name) {
        const QString dir = qEnvironmentVariable("KV_SHOTS_DIR");
        if (dir.isEmpty()) return;
        wait_ms(1500);
        view.grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // The fixture's music scanned into the library; answers its tracks, by title.
    std::vector<api::LibraryItem> scanned() {
        auto service = container->read(indexingProvider);
        EXPECT_TRUE(spin_until([&] { return service->polling(); }, kPatience));
        auto scan = settle(container->read(indexerApiProvider)->scan({QString::fromStdString(fixture().music.string())}));
        EXPECT_FALSE(scan.error) << scan.error_text<std::exception>();
        // Tags and durations read, so that titles and lengths are the final ones. The probe pass
        // stays pending here (no media tools in the test's data folder), so it is not waited on.
        EXPECT_TRUE(spin_until(
            [&] {
                auto s = settle(container->read(indexerApiProvider)->status());
                return s.value && s.value->total >= fixture().tracks.size() && s.value->tagsPending == 0;
            },
            kPatience));
        std::vector<api::LibraryItem> items;
        EXPECT_TRUE(spin_until(
            [&] {
                ui::TracksQuery q;
                q.limit = 200;
                auto page = settle(container->read(libraryApiProvider)->tracks(q));
                if (page.value) items = page.value->items;
                return items.size() >= fixture().tracks.size();
            },
            kPatience));
        return items;
    }

    // A play history of `plays` (newest first), resume positions, and listening for today.
    void played(const std::vector<api::LibraryItem>& plays, const std::vector<std::pair<int64_t, int>>& positions) {
        QJsonArray history;
        QDateTime at = QDateTime::currentDateTime();
        for (const auto& item : plays) {
            at = at.addSecs(-7 * 3600);
            history.push_back(QJsonObject{{"id", static_cast<qint64>(item.id)},
                                          {"title", QString::fromStdString(item.title)},
                                          {"kind", "audio"},
                                          {"at", at.toMSecsSinceEpoch()},
                                          {"position", 0},
                                          {"duration", item.duration.value_or(0)}});
        }
        playback::PlaybackBatch batch;
        batch.emplace_back(QStringLiteral("kv:playHistory:v1"),
                           QString::fromUtf8(QJsonDocument(history).toJson(QJsonDocument::Compact)));
        for (const auto& [id, seconds] : positions)
            batch.emplace_back(QStringLiteral("kv:position:") + QString::number(id), QString::number(seconds));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
        const std::string artist = plays.front().artist.value_or("Unknown");
        QJsonObject journal{
            {today, QJsonObject{{"s", 1260}, {"a", QJsonObject{{QString::fromStdString(artist), 1260}}}}},
            {yesterday, QJsonObject{{"s", 3700}, {"a", QJsonObject{{QString::fromStdString(artist), 3700}}}}}};
        batch.emplace_back(QStringLiteral("kv:listenJournal:v1"),
                           QString::fromUtf8(QJsonDocument(journal).toJson(QJsonDocument::Compact)));
        auto written = settle(container->read(playback::playbackStoreProvider)->write(batch));
        ASSERT_FALSE(written.error) << written.error_text<std::exception>();
    }

    // A container over `engine` (and `more`), two rows played, onboarding done, the home shown at
    // 1280 × 800 with its data; answers the rows and the view.
    struct TwoPlayed {
        std::vector<api::LibraryItem> items;
        QQuickView* view = nullptr;
    };
    TwoPlayed twoPlayed(std::shared_ptr<playback::testing::ScriptedEngine> engine, std::vector<state::Override> more,
                        const std::vector<std::pair<int64_t, int>>& positions) {
        more.push_back(state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>(engine)));
        container = makeContainer(std::move(more));
        addRows(2);
        TwoPlayed out;
        ui::TracksQuery query;
        auto page = settle(container->read(libraryApiProvider)->tracks(query));
        EXPECT_TRUE(page.value) << page.error_text<std::exception>();
        if (!page.value || page.value->items.size() != 2) return out;
        out.items = page.value->items;
        std::vector<std::pair<int64_t, int>> at;
        for (const auto& [row, seconds] : positions) at.emplace_back(out.items[static_cast<size_t>(row)].id, seconds);
        played({out.items[0], out.items[1]}, at);
        EXPECT_FALSE(settle(container->notifier(onboardingProvider).finish()).error);
        container->invalidate(home::homeProvider);
        out.view = open(1280, 800);
        auto* listen = out.view->rootObject()->findChild<ListenHomeModel*>();
        EXPECT_TRUE(listen && spin_until([&] { return listen->hasData(); }, kPatience));
        return out;
    }
};

TEST_F(HomeScreens, AnEmptyHomeBeforeOnboardingGoesToTheWelcomeScreen) {
    auto nav = container->read(router::routerProvider);
    {
        // Narrow: the music home page alone, no redirect.
        QQuickView* view = open(719, 800);
        auto* model = view->rootObject()->findChild<ListenHomeModel*>();
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->wide());
        // The page's snapshot is computed before the view goes.
        EXPECT_TRUE(spin_until([&] {
            auto* page = view->rootObject()->findChild<MusicHomeModel*>();
            return page && page->hasData();
        }, kPatience));
        wait_ms(500);
        EXPECT_FALSE(model->redirected());
        EXPECT_NE(nav->path(), QStringLiteral("/welcome"));
        ASSERT_NE(find_item(view->rootObject(), "narrowHome"), nullptr);
        EXPECT_NE(find_item(view->rootObject(), "phoneMusicHome"), nullptr);
        view->hide();
    }
    QQuickView* view = open(1280, 800);
    auto* model = view->rootObject()->findChild<ListenHomeModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->wide());
    EXPECT_TRUE(model->nowPanel());
    ASSERT_TRUE(spin_until([&] { return nav->path() == QStringLiteral("/welcome"); }, kPatience));
    EXPECT_TRUE(model->empty());
    EXPECT_TRUE(model->redirected());
}

// Someone who left the home before its data arrived is not taken to the welcome screen.
// A page is made before it is laid out (no window, no width yet): the narrow page is not made
// then only to be thrown away when the wide window's width arrives, before the first frame.
TEST_F(HomeScreens, APageWithoutAWidthYetMakesNoNarrowPage) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    container->attach(&engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Kestova/Home/ListenHomeScreen.qml")));
    std::unique_ptr<QObject> made(component.create());
    ASSERT_NE(made, nullptr) << component.errorString().toStdString();
    auto* screen = qobject_cast<QQuickItem*>(made.get());
    QQuickItem* narrow = find_item(screen, "narrowHome");
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->property("item").value<QObject*>(), nullptr);
    screen->setWidth(-64);  // a parent narrower than the sidebar, as during the first layout
    EXPECT_EQ(narrow->property("item").value<QObject*>(), nullptr);
    screen->setWidth(500);
    EXPECT_NE(narrow->property("item").value<QObject*>(), nullptr);  // a narrow width makes it
}

TEST_F(HomeScreens, AHomeLeftBeforeItsDataArrivesSendsNobodyToTheWelcomeScreen) {
    auto nav = container->read(router::routerProvider);
    nav->go(QStringLiteral("/get/browser"));
    QQuickView* view = open(1280, 800);
    auto* model = view->rootObject()->findChild<ListenHomeModel*>();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(spin_until([&] { return model->hasData(); }, kPatience));
    wait_ms(500);
    EXPECT_TRUE(model->empty());
    EXPECT_FALSE(model->redirected());
    EXPECT_EQ(nav->path(), QStringLiteral("/get/browser"));
}

// Paused, the home draws nothing new: nothing moves anywhere on it. While playing, the now panel's
// bars move at the player's pace: in steps a few times a second, with no animation at frame rate.
TEST_F(HomeScreens, APausedHomeRunsNoAnimationAndAPlayingOneSteps) {
    auto engine = std::make_shared<playback::testing::ScriptedEngine>();
    const TwoPlayed home = twoPlayed(engine, {}, {{0, 40}});
    ASSERT_NE(home.view, nullptr);
    const std::vector<api::LibraryItem>& items = home.items;
    QQuickItem* root = home.view->rootObject();
    settle(container->notifier(playback::queueProvider).playAll({playback::queue_entry_of(items[0], QStringLiteral("?"))}));
    ASSERT_TRUE(spin_until([&] { return running_timers(root).join(',').contains("playingBarsCycle in nowPlayingBars"); },
                           kPatience))
        << moving_parts(root).join(", ").toStdString();
    EXPECT_TRUE(spin_until([&] { return running_animations(root).isEmpty(); }, kPatience))
        << running_animations(root).join(", ").toStdString();
    EXPECT_EQ(running_timers(root, 200).join(", ").toStdString(), "");

    engine->at(std::chrono::seconds(12), playback::PlaybackStatus::paused);
    EXPECT_TRUE(spin_until([&] { return moving_parts(root).isEmpty(); }, kPatience))
        << moving_parts(root).join(", ").toStdString();
}

// The now panel's lyric peek follows the playing entry's synced lyrics: "…" over the first line
// before it starts, then each line over the next one, the last line alone; nothing without lyrics.
TEST_F(HomeScreens, TheNowPanelPeeksAtTheLyricsOfTheEntryThatPlays) {
    auto engine = std::make_shared<playback::testing::ScriptedEngine>();
    const QString lrc = QStringLiteral("[00:05.00]Under the pale lamp\n[00:10.00]We kept the door open\n[00:20.00]Until the morning\n");
    playback::LyricsLoader loader = [lrc](QString path) -> QCoro::Task<playback::LyricsRef> {
        if (path.endsWith(QStringLiteral("000.mp3")) || path.contains(QStringLiteral("Track 000")))
            co_return playback::parseLrc(lrc);
        co_return playback::LyricsRef{};
    };
    const TwoPlayed home = twoPlayed(engine, {state::overrideWithValue(playback::lyricsLoaderProvider, loader)}, {});
    ASSERT_NE(home.view, nullptr);
    const std::vector<api::LibraryItem>& items = home.items;
    QQuickView* view = home.view;
    QQuickItem* root = view->rootObject();
    ASSERT_NE(find_item(root, "nowHint"), nullptr);
    EXPECT_EQ(find_item(root, "lyricPeek"), nullptr) << "a peek with nothing playing";

    const auto& withLyrics = items[0].title == "Track 000" ? items[0] : items[1];
    const auto& without = items[0].title == "Track 000" ? items[1] : items[0];
    settle(container->notifier(playback::queueProvider)
               .playAll({playback::queue_entry_of(withLyrics, QStringLiteral("?")), playback::queue_entry_of(without, QStringLiteral("?"))}));
    auto shows = [&](const QString& line, const QString& next) {
        return spin_until([&] {
            QQuickItem* pair = find_item(root, "lyricPair");
            return pair && pair->property("line").toString() == line && pair->property("next").toString() == next &&
                   pair->opacity() == 1.0;
        }, kPatience);
    };
    EXPECT_TRUE(shows(QString::fromUtf8("\u2026"), QStringLiteral("Under the pale lamp")));
    engine->at(std::chrono::milliseconds(6500));
    EXPECT_TRUE(shows(QStringLiteral("Under the pale lamp"), QStringLiteral("We kept the door open")));
    shot(*view, "home-lyrics-1280-en");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    view->resize(1400, 900);
    engine->at(std::chrono::seconds(12));
    EXPECT_TRUE(shows(QStringLiteral("We kept the door open"), QStringLiteral("Until the morning")));
    shot(*view, "home-lyrics-1400-fr");
    engine->at(std::chrono::seconds(30));
    EXPECT_TRUE(shows(QStringLiteral("Until the morning"), QString()));

    // The next entry has no lyrics: the peek goes.
    settle(container->notifier(playback::queueProvider).playUpcoming(0));
    EXPECT_TRUE(spin_until([&] { return find_item(root, "lyricPeek") == nullptr; }, kPatience));
    EXPECT_NE(find_item(root, "nowTitle"), nullptr);
}

TEST_F(HomeScreens, APlayedHistoryShowsTheHomeSections) {
    const std::vector<api::LibraryItem> items = scanned();
    ASSERT_GE(items.size(), 6u);
    // Four distinct tracks, the first twice; two of them resumable.
    played({items[0], items[1], items[0], items[2], items[3]}, {{items[0].id, 40}, {items[2].id, 20}});
    auto done = settle(container->notifier(onboardingProvider).finish());
    ASSERT_FALSE(done.error) << done.error_text<std::exception>();
    container->invalidate(home::homeProvider);
    container->invalidate(home::phoneHomeProvider);

    auto nav = container->read(router::routerProvider);
    QQuickView* view = open(1280, 800);
    QQuickItem* root = view->rootObject();
    auto* listen = root->findChild<ListenHomeModel*>();
    ASSERT_NE(listen, nullptr);
    ASSERT_TRUE(spin_until([&] { return listen->hasData(); }, kPatience));
    EXPECT_FALSE(listen->empty());
    EXPECT_EQ(listen->resume().size(), 2);
    EXPECT_EQ(listen->resume()[0].toMap()["title"].toString(), QString::fromStdString(items[0].title));
    MusicHomeModel* page = nullptr;
    ASSERT_TRUE(spin_until([&] {
        page = root->findChild<MusicHomeModel*>();
        return page && page->hasData();
    }, kPatience));
    QStringList kinds;
    for (const QVariant& i : page->items()) kinds.push_back(i.toMap()["kind"].toString());
    EXPECT_EQ(kinds.mid(0, 3), (QStringList{"title", "leading", "leading"}));
    for (const char* kind : {"tiles", "recentlyPlayed", "recentlyAdded", "mostPlayed", "artists", "dashRow1",
                             "dashRow2", "history"})
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind << " in " << kinds.join(',').toStdString();
    EXPECT_FALSE(kinds.contains("hero"));
    EXPECT_EQ(page->view()["history"].toList().size(), 3);
    EXPECT_EQ(page->view()["today"].toString(), QStringLiteral("21 minutes"));
    EXPECT_NE(find_item(root, "resumeCard"), nullptr);
    EXPECT_NE(find_item(root, "autoLists"), nullptr);
    EXPECT_NE(find_item(root, "nowPanel"), nullptr);
    EXPECT_NE(nav->path(), QStringLiteral("/welcome"));

    shot(*view, "home-1280-en");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    EXPECT_EQ(page->view()["today"].toString(), QStringLiteral("21 minutes"));
    shot(*view, "home-1280-fr");
    view->resize(1600, 1000);
    shot(*view, "home-1600-fr");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    shot(*view, "home-1600-en");
    if (auto* list = root->findChild<QQuickItem*>(QStringLiteral("homeList"))) {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        shot(*view, "home-1600-en-end");
    }

    view->resize(700, 900);
    ASSERT_TRUE(spin_until([&] { return !listen->wide(); }, kPatience));
    ASSERT_TRUE(spin_until([&] { return find_item(root, "narrowHome") != nullptr; }, kPatience));
    if (auto* hero = find_item(root, "hero")) EXPECT_EQ(hero->property("items").toList().size(), 4);  // every distinct item played
    else ADD_FAILURE() << "no hero in the narrow layout";
    shot(*view, "home-700-en");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    shot(*view, "home-700-fr");
    if (auto* list = find_item(root, "homeList")) {
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 14), Q_ARG(int, 0));
        shot(*view, "home-700-fr-dashboard");
    }
}


// Every quick tile's label in one type on one line, however narrow the tiles; the list stops
// above the "Shuffle all" button, so the button lies over no card, however far the page scrolls.
TEST_F(HomeScreens, TheQuickTilesShareOneTypeAndTheShuffleButtonCoversNoCard) {
    const std::vector<api::LibraryItem> items = scanned();
    ASSERT_GE(items.size(), 4u);
    played({items[0], items[1], items[0], items[2], items[3]}, {{items[0].id, 40}});
    ASSERT_FALSE(settle(container->notifier(onboardingProvider).finish()).error);
    container->invalidate(home::homeProvider);
    container->invalidate(home::phoneHomeProvider);
    QQuickView* view = open(720, 800);  // the narrowest wide layout: the longer labels do not fit
    QQuickItem* root = view->rootObject();
    MusicHomeModel* page = nullptr;
    ASSERT_TRUE(spin_until([&] {
        page = root->findChild<MusicHomeModel*>();
        return page && page->hasData() && find_item(root, "quickTileLabel") && find_item(root, "shuffleFab");
    }, kPatience));
    auto labels = [&] {
        std::vector<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (i->objectName() == QLatin1String("quickTileLabel") && i->isVisible()) out.push_back(i);
            for (QQuickItem* c : i->childItems()) walk(c);
        };
        walk(root);
        return out;
    };
    auto pixels = [](QQuickItem* label) { return label->property("fontInfo").value<QJSValue>().property("pixelSize").toInt(); };
    for (const char* lang : {"en", "fr"}) {
        l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(lang));
        wait_ms(300);
        const std::vector<QQuickItem*> tiles = labels();
        ASSERT_GE(tiles.size(), 4u) << lang;
        for (QQuickItem* label : tiles) {
            const std::string text = label->property("text").toString().toStdString();
            EXPECT_EQ(label->property("lineCount").toInt(), 1) << lang << ": " << text;
            EXPECT_EQ(pixels(label), pixels(tiles.front())) << lang << ": " << text << " in a type of its own";
            const QQuickItem* tile = label;
            while (tile && !tile->objectName().startsWith(QLatin1String("quickTile_"))) tile = tile->parentItem();
            ASSERT_NE(tile, nullptr);
            EXPECT_NEAR(label->mapToItem(tile, QPointF(0, label->height() / 2)).y(), tile->height() / 2, 1.0) << lang << ": " << text;
        }
    }
    shot(*view, "home-720-fr-tiles");

    QQuickItem* list = find_item(root, "homeList");
    ASSERT_NE(list, nullptr);
    for (QSize size : {QSize(1280, 800), QSize(1400, 900), QSize(700, 900)}) {
        view->resize(size);
        for (int step = 0; step < 8; ++step) {
            ASSERT_TRUE(spin_until([&] {
                QQuickItem* fab = find_item(root, "shuffleFab");
                QQuickItem* l = find_item(root, "homeList");
                return fab && l && l->height() > 0;
            }, kPatience));
            QQuickItem* fab = find_item(root, "shuffleFab");
            list = find_item(root, "homeList");
            const double listBottom = list->mapToScene(QPointF(0, list->height())).y();
            const double fabTop = fab->mapToScene(QPointF(0, 0)).y();
            EXPECT_LE(listBottom, fabTop - 16) << size.width() << "x" << size.height() << " after " << step << " steps";
            list->setProperty("contentY", list->property("contentY").toDouble() + 60 * step);
            wait_ms(50);
        }
    }
    // At its end the list's last section keeps 110 px of room above the page's bottom edge: the
    // strip's height and the list's own bottom inset.
    QQuickItem* home = find_item(root, "phoneMusicHome");
    ASSERT_NE(home, nullptr);
    list = find_item(root, "homeList");
    const double strip = home->height() - list->mapToItem(home, QPointF(0, list->height())).y();
    EXPECT_NEAR(strip + list->property("bottomMargin").toDouble(), 110, 0.5);
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
}

// Incubation held by the test: the page's asynchronous delegates (the list's buffered sections and
// the card rows' buffered cards) advance only a slice at a time, when the test says.
class HeldIncubation : public QQmlIncubationController {};

std::vector<QString>& seen_warnings() {
    static std::vector<QString> w;
    return w;
}
QtMessageHandler previous_handler = nullptr;
void keep_warning(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (type != QtDebugMsg && type != QtInfoMsg) seen_warnings().push_back(msg);
    if (previous_handler) previous_handler(type, ctx, msg);
}

// A home that goes while its sections are still being made and still wait for their rise-in
// writes no warning: the sections a list lets go outlive the page until their deferred deletion,
// in a context already gone, and nothing of theirs may run a script there. The page is destroyed
// after 0, 1, 2 and 4 slices of incubation, then the rest of the incubation and every rise-in run.
TEST_F(HomeScreens, AHomeLeftWhileItsSectionsAreMadeWritesNoWarning) {
    const std::vector<api::LibraryItem> items = scanned();
    ASSERT_GE(items.size(), 4u);
    played({items[0], items[1], items[0], items[2], items[3]}, {{items[0].id, 40}, {items[2].id, 20}});
    ASSERT_FALSE(settle(container->notifier(onboardingProvider).finish()).error);
    container->invalidate(home::homeProvider);
    container->invalidate(home::phoneHomeProvider);
    for (int slices : {0, 1, 2, 4}) {
        HeldIncubation held;
        auto view = std::make_unique<QQuickView>();
        view->engine()->setIncubationController(&held);
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        container->attach(view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(800, 600);  // the artists' last card lies in its row's buffer
        view->setSource(QUrl(QStringLiteral("qrc:/Kestova/Home/ListenHomeScreen.qml")));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QQuickItem* root = view->rootObject();
        MusicHomeModel* page = nullptr;
        ASSERT_TRUE(spin_until([&] {
            page = root->findChild<MusicHomeModel*>();
            return page && page->hasData();
        }, std::chrono::seconds(20)));
        int artists = -1;
        const QVariantList kinds = page->items();
        for (int i = 0; i < kinds.size(); ++i)
            if (kinds[i].toMap()["kind"].toString() == QStringLiteral("artists")) artists = i;
        ASSERT_GT(artists, 0);
        // The artists' row just below the fold: the sections above it are made and rising in.
        QMetaObject::invokeMethod(root->findChild<QQuickItem*>(QStringLiteral("homeList")), "positionViewAtIndex",
                                  Q_ARG(int, artists - 1), Q_ARG(int, 1));
        ASSERT_TRUE(spin_until([&] { return held.incubatingObjectCount() > 0; }, std::chrono::seconds(5)));
        for (int i = 0; i < slices; ++i) {
            held.incubateFor(1);
            QCoreApplication::processEvents();
        }
        const size_t before = seen_warnings().size();
        previous_handler = qInstallMessageHandler(keep_warning);
        delete root;  // as the router's page goes: at once, its list's sections deleted later
        QElapsedTimer since;
        since.start();
        // The longest wait before a rise-in is under half a second.
        spin_until([&] {
            held.incubateFor(1);
            return held.incubatingObjectCount() == 0 && since.elapsed() > 700;
        }, std::chrono::seconds(5));
        qInstallMessageHandler(previous_handler);
        for (size_t i = before; i < seen_warnings().size(); ++i)
            ADD_FAILURE() << "left after " << slices << " slices: " << seen_warnings()[i].toStdString();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace kestova::library::testing

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The process ends here: the static objects' teardown after the application (the core client
    // and the playback singletons) is not what these tests check.
    std::fflush(stdout);
    std::_Exit(result);
}
