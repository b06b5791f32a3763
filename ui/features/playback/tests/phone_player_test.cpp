// The phone player: its gesture rules and relative seek as tables, and the screen with its sheets
// in a real QML engine against the real queue and a scripted engine.
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "kestova/playback/phone_player.hpp"
#include "kestova/playback/vinyl.hpp"
#include "kestova/shell/mobile_shell.hpp"
#include "scripted_engine.hpp"

// Tests the phone player on three levels. The rules are plain functions fed with numbers, so
// closing, spring, flight, swipe and seek limits are checked without a screen. The screen tests
// load the player into a 400 × 800 window, drive it through its QML methods, the queue and engine
// snapshots, and read item properties back. The model tests use PhonePlayerModel without QML and
// watch its signals and the state it writes. State reaches QML and the model through the event
// loop, so the tests settle between acting and checking.
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;
using namespace std::chrono_literals;

// The drag limit is 0.3 of the height. The first case sits exactly on both limits and stays open,
// while 240.5 px or 800.5 px/s is enough alone. Velocity is signed: the upward throw of -2000 does
// not close the page.
TEST(PhonePlayerRules, PullDownClosesOnlyPastEitherLimit) {
    struct Case {
        double drag, velocity;
        bool closes;
    };
    // Screen 800 high: the drag limit is 240 px; both comparisons are strict.
    for (const Case& c : {Case{240, 800, false}, Case{240.5, 0, true}, Case{0, 800.5, true}, Case{100, -2000, false},
                          Case{0, 0, false}, Case{799, 0, true}}) {
        EXPECT_EQ(phone_closes(c.drag, 800, c.velocity), c.closes) << c.drag << " px, " << c.velocity << " px/s";
    }
}

TEST(PhonePlayerRules, SpringHasItsConstantsAndSettlesWithoutOvershootingFar) {
    EXPECT_DOUBLE_EQ(PhoneSpring::mass, 1.0);
    EXPECT_DOUBLE_EQ(PhoneSpring::stiffness, 500.0);
    // The ratio is damping / (2·√(stiffness·mass)). With 500 and 1 the divisor is about 44.7, so
    // 0.9 means a damping near 40.2. Changing the stiffness or mass alone breaks this check.
    EXPECT_NEAR(PhoneSpring::damping / (2 * std::sqrt(PhoneSpring::stiffness * PhoneSpring::mass)), 0.9, 1e-12);
    EXPECT_DOUBLE_EQ(phone_spring_offset(200, 0, 0), 200);
    // It starts with the release velocity: a downward throw moves the page further down first.
    EXPECT_GT(phone_spring_offset(200, 1500, 0.01), 200);
    // Released at rest, the page is already on its way back after 50 ms.
    EXPECT_LT(phone_spring_offset(200, 0, 0.05), 200);
    // Damping ratio 0.9: a tiny overshoot, then at rest.
    double lowest = 0;
    // A ratio below 1 crosses zero once before resting. From 200 px the theory gives an overshoot
    // of about 0.3 px near 0.32 s, well inside the sampled 0.8 s and above the -1 px bound.
    for (double t = 0; t < 0.8; t += 0.005) lowest = std::min(lowest, phone_spring_offset(200, 0, t));
    EXPECT_GT(lowest, -1.0);
    EXPECT_NEAR(phone_spring_offset(200, 0, 0.8), 0, 0.5);
}

// The drag start's measures: the flight starts from the cover, from the square of the artwork
// area's height (lyrics) or from the record face in that square (vinyl); reduced motion, or no
// mini cover on screen, means no flight at all.
TEST(PhonePlayerRules, CloseFlightStartsFromWhatThePageShows) {
    const QRectF cover(40, 100, 320, 320), art(0, 100, 400, 320), mini(16, 700, 52, 52);
    const QRectF title(20, 460, 300, 60), miniTitle(80, 705, 200, 40), bar(0, 690, 400, 72);
    const PhoneFlightSetup c = phone_flight_setup(PhoneFlightKind::cover, false, cover, art, mini, title, miniTitle, bar);
    EXPECT_TRUE(c.flies());
    EXPECT_EQ(c.coverFrom, cover);
    EXPECT_EQ(c.coverTo, mini);
    EXPECT_EQ(c.titleFrom, title);
    EXPECT_EQ(c.miniBar, bar);
    // The art area is 400 × 320 at x 0. A centred square of side 320 starts at (400 − 320) / 2 =
    // 40, which here happens to equal the cover's rectangle.
    EXPECT_EQ(phone_flight_setup(PhoneFlightKind::lyrics, false, cover, art, mini, title, miniTitle, bar).coverFrom,
              QRectF(40, 100, 320, 320));
    const QRectF record = phone_flight_setup(PhoneFlightKind::record, false, cover, art, mini, title, miniTitle, bar).coverFrom;
    EXPECT_EQ(record, record_in(QRectF(40, 100, 320, 320)));
    EXPECT_LT(record.width(), 320);

    // The three cases are reduced motion, an empty mini cover, and lyrics without an art area.
    // Each has to leave the title and bar rectangles invalid too, not just report that nothing
    // flies.
    for (const PhoneFlightSetup& none : {phone_flight_setup(PhoneFlightKind::cover, true, cover, art, mini, title, miniTitle, bar),
                                         phone_flight_setup(PhoneFlightKind::cover, false, cover, art, QRectF(), title, miniTitle, bar),
                                         phone_flight_setup(PhoneFlightKind::lyrics, false, cover, QRectF(), mini, title, miniTitle, bar)}) {
        EXPECT_FALSE(none.flies());
        EXPECT_FALSE(none.titleFrom.isValid());
        EXPECT_FALSE(none.miniBar.isValid());
    }
}

// One frame of the pull on a 400 × 800 screen, with and without a flight.
TEST(PhonePlayerRules, CloseFlightFrames) {
    const QRectF cover(40, 100, 320, 320), mini(16, 700, 52, 52), bar(0, 690, 400, 72);
    const PhoneFlightSetup flight =
        phone_flight_setup(PhoneFlightKind::cover, false, cover, cover, mini, QRectF(20, 460, 300, 60), QRectF(80, 705, 200, 40), bar);

    // With no drag yet, the setup alone must not start the flight or hide anything in the mini
    // player.
    const PhoneFlightFrame rest = phone_flight_frame(flight, 0, 400, 800);
    EXPECT_FALSE(rest.flying);
    EXPECT_FALSE(rest.miniHidden);
    EXPECT_DOUBLE_EQ(rest.pageScale, 1);

    // A fifth of the way: the page shrinks about its centre, moves a little and has faded by two
    // thirds; the pictures are on their eased way; the mini player's own cover and title hide.
    const PhoneFlightFrame fifth = phone_flight_frame(flight, 160, 400, 800);
    EXPECT_TRUE(fifth.flying);
    EXPECT_TRUE(fifth.miniHidden);
    // Progress is the drag over the screen height, 160 / 800. The page's scale and opacity follow
    // this linear value.
    EXPECT_DOUBLE_EQ(fifth.t, 0.2);
    EXPECT_TRUE(fifth.scaleAboutCentre);
    EXPECT_DOUBLE_EQ(fifth.pageScale, 1 - 0.04 * 0.2);
    // In a flight the page moves 0.15 of the drag, here 24 px, while the flying pictures cover the
    // rest of the way.
    EXPECT_DOUBLE_EQ(fifth.pageShift, 0.15 * 160);
    EXPECT_NEAR(fifth.pageOpacity, 1 - 0.2 / 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(fifth.pageRadius, 24);
    EXPECT_GT(fifth.eased, 0.2) << "ease-out runs ahead";
    EXPECT_LT(fifth.eased, 1);
    // Sizes and radii go by the eased value instead of t: the art runs from 320 wide to 52, the
    // dock from the full 800 high to the bar's 72, and the art's radius from 32 to 14.
    EXPECT_NEAR(fifth.art.width(), 320 + (52 - 320) * fifth.eased, 1e-9);
    EXPECT_NEAR(fifth.dock.height(), 800 + (72 - 800) * fifth.eased, 1e-9);
    EXPECT_NEAR(fifth.dockRadius, 28 * fifth.eased, 1e-9);
    EXPECT_NEAR(fifth.artRadius, 32 - 18 * fifth.eased, 1e-9);
    EXPECT_TRUE(fifth.titleShown);
    EXPECT_DOUBLE_EQ(fifth.artOpacity, 1);
    // 2000 / 800 would be 2.5, so progress is capped at 1.
    EXPECT_EQ(phone_flight_frame(flight, 2000, 400, 800).t, 1) << "never past the screen";

    // From the lyrics the cover fades in over the first fifth.
    PhoneFlightSetup lyrics = flight;
    // Only the kind changes and the rectangles stay, so any difference in the frame comes from the
    // kind.
    lyrics.kind = PhoneFlightKind::lyrics;
    // 80 / 800 is 0.1, half of the first fifth, so the cover is half visible.
    EXPECT_DOUBLE_EQ(phone_flight_frame(lyrics, 80, 400, 800).artOpacity, 0.5);

    // At the end the flying layers are gone and the real mini player shows again.
    const PhoneFlightFrame done = phone_flight_frame(flight, 800, 400, 800);
    EXPECT_TRUE(done.done);
    // The hide flag has to drop in the same frame that removes the flying art and title, or the
    // mini player would be left without its own.
    EXPECT_FALSE(done.miniHidden);
    EXPECT_FALSE(done.artShown);
    EXPECT_FALSE(done.titleShown);
    EXPECT_TRUE(done.dockShown);
    EXPECT_EQ(done.dock, bar);

    // Without a flight the page follows the finger whole and shrinks about its top centre.
    const PhoneFlightFrame plain = phone_flight_frame(PhoneFlightSetup{}, 160, 400, 800);
    EXPECT_FALSE(plain.flying);
    EXPECT_FALSE(plain.miniHidden);
    EXPECT_FALSE(plain.scaleAboutCentre);
    EXPECT_DOUBLE_EQ(plain.pageShift, 160);
    // The page moves the full 160 px here, not 0.15 of it, and shrinks to 0.988.
    EXPECT_DOUBLE_EQ(plain.pageScale, 1 - 0.06 * 0.2);
    EXPECT_DOUBLE_EQ(plain.pageOpacity, 1);
}

TEST(PhonePlayerRules, SwipeChangesTrackOnlyPastAQuarterOr600) {
    struct Case {
        double dx, velocity;
        PhoneSwipe result;
    };
    // A quarter of the 300 px art is 75, and both limits are strict. Left is negative and means
    // next. In the last case distance wins: -80 px gives next although the release velocity points
    // the other way.
    for (const Case& c : {Case{-75, 0, PhoneSwipe::none}, Case{75, 0, PhoneSwipe::none}, Case{0, 600, PhoneSwipe::none},
                          Case{0, -600, PhoneSwipe::none}, Case{-75.5, 0, PhoneSwipe::next}, Case{0, -601, PhoneSwipe::next},
                          Case{76, 0, PhoneSwipe::previous}, Case{0, 601, PhoneSwipe::previous},
                          Case{-80, 700, PhoneSwipe::next}}) {
        EXPECT_EQ(phone_swipe(c.dx, 300, c.velocity), c.result) << c.dx << " px, " << c.velocity << " px/s";
    }
    // A quarter of 1 is 0.25, which -0.3 passes.
    EXPECT_EQ(phone_swipe(-0.3, 0, 0), PhoneSwipe::next);  // a zero art size counts as 1
}

TEST(PhonePlayerRules, ArtSizeAndRelativeSeekTargets) {
    // The arguments are width and height. At 900 high the full width fits, at 600 the height cuts
    // the art to 196, and 150 px less height takes away only another 76.
    EXPECT_DOUBLE_EQ(phone_art_size(360, 900), 360);
    EXPECT_DOUBLE_EQ(phone_art_size(360, 600), 196);
    EXPECT_DOUBLE_EQ(phone_art_size(360, 450), 120);
    struct Case {
        microseconds position;
        double seconds;
        microseconds duration, target;
    };
    // 4 s − 10 s stops at 0, and 195 s + 10 s stops at the 200 s length. A duration of zero means
    // no known length, so the same jump is not capped and gives 205 s.
    for (const Case& c : {Case{4s, -10, 200s, 0s}, Case{195s, 10, 200s, 200s}, Case{195s, 10, 0s, 205s},
                          Case{60s, 10, 200s, 70s}, Case{60s, -10, 200s, 50s}}) {
        EXPECT_EQ(phone_seek_target(c.position, c.seconds, c.duration), c.target)
            << c.position.count() << " µs " << c.seconds << " s";
    }
}

TEST(PhonePlayerRules, GroupAddressEncodesTheWholeName) {
    // A bare & would start another parameter, # would start a fragment, and + can be read as a
    // space, so each has to be percent-encoded for the name to come back whole.
    EXPECT_EQ(phone_group_location(QStringLiteral("/listen/music/albums/album"), QStringLiteral("Rock + Roll & Co = #1")),
              QStringLiteral("/listen/music/albums/album?name=Rock%20%2B%20Roll%20%26%20Co%20%3D%20%231"));
}

TEST(PhonePlayerRules, MoreSheetRowsFollowTheEntry) {
    QueueEntry outside = entry("Stream");
    // The entry() helper fills in an artist, so it is cleared here to leave the display group
    // without its artist row.
    outside.artist.reset();
    const std::vector<QStringList> plain = phone_more_groups(outside);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[2], QStringList{QStringLiteral("display")});  // alone in its group

    QueueEntry online = entry("Clip");
    online.onlineVideoId = QStringLiteral("v1");
    online.isVideo = true;
    // A video entry gets no "watch" row; the same entry as audio gets it ahead of "get".
    EXPECT_EQ(phone_more_groups(online)[0], QStringList{QStringLiteral("get")});
    online.isVideo = false;
    EXPECT_EQ(phone_more_groups(online)[0], (QStringList{QStringLiteral("watch"), QStringLiteral("get")}));

    QueueEntry book = entry("Chapter");
    book.libraryId = 4;
    book.focusKey = QStringLiteral("book");
    book.album = QStringLiteral("Book");
    const std::vector<QStringList> groups = phone_more_groups(book);
    // An entry with a library id has five groups where the plain stream has three; information and
    // sharing form the last one.
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[0], QStringList{QStringLiteral("favorite")});  // no radio for a focus entry
    EXPECT_EQ(groups[3], (QStringList{QStringLiteral("display"), QStringLiteral("album"), QStringLiteral("artist")}));
    EXPECT_EQ(groups[4], (QStringList{QStringLiteral("info"), QStringLiteral("share")}));
}

namespace {
// Runs pending events without waiting for new ones. Animations need real time as well, so the drag
// test sleeps between calls.
void settle(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}
void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

// The container is declared before the engine and so outlives it, and the destructor drops the
// items before both. The same media object sits in the container and here, so tests can send
// snapshots through it.
struct Screen {
    std::shared_ptr<ScriptedEngine> media = std::make_shared<ScriptedEngine>();
    state::Container container{{state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(media))}};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    Screen() {
        // The import path must be set before setData(), because the inline QML imports the Kestova
        // modules from the resources.
        engine.addImportPath(QStringLiteral("qrc:/"));
        container.attach(&engine);
        QQmlComponent component(&engine);
        // The player sits in a plain item next to a toast host, so root is not the player and
        // tests look it up by name.
        component.setData(R"(
            import QtQuick
            import Kestova.Views
            import Kestova.Playback
            Item {
                MobilePlayer { objectName: "player"; anchors.fill: parent }
                ToastHost { anchors.fill: parent }
            })",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem*>(object.release()));
        if (!root) return;
        window.resize(400, 800);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(400, 800));
        settle();
    }
    ~Screen() { root.reset(); }
    // Depth first, returning the first match. Hidden items are visited as well, so a test can find
    // an item and then check that it is not visible.
    static QQuickItem* findIn(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findIn(child, name)) return found;
        return nullptr;
    }
    QQuickItem* find(const char* name) const {
        // Through the visual tree: the items a Repeater makes are not QObject children.
        QQuickItem* item = findIn(root.get(), QString::fromLatin1(name));
        // Throwing ends the test with the missing name in the message, so callers can use the
        // result without a null check. root itself must be non-null before any search.
        if (!item) throw std::runtime_error(std::string("no item ") + name);
        return item;
    }
    QObject* sheets() const {
        // Searches QObject children rather than visual ones and recognises the sheets object by
        // its "tall" property, so renaming that property makes this return null.
        for (QObject* o : find("player")->findChildren<QObject*>())
            if (o->property("tall").isValid()) return o;
        return nullptr;
    }
    // A QML function without declared types returns a QVariant, so the return argument must have
    // that type. out stays invalid when the call fails.
    QVariant call(QObject* target, const char* method) {
        QVariant out;
        QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, out));
        return out;
    }
};
}  // namespace

// Nothing is queued here, so the title shows its placeholder. The artist line and heart must exist
// but be hidden, since find() throws for a missing item.
TEST(PhonePlayerScreen, NothingPlayingDisablesTheEntryControls) {
    Screen s;
    ASSERT_TRUE(s.root);
    EXPECT_EQ(s.find("phoneTitle")->property("text").toString(), QStringLiteral("Nothing playing"));
    EXPECT_FALSE(s.find("phoneArtist")->isVisible());
    EXPECT_FALSE(s.find("phoneHeart")->isVisible());
    EXPECT_FALSE(s.find("phoneMore")->isEnabled());
    EXPECT_FALSE(s.find("phonePlay")->property("actionable").toBool());
    EXPECT_FALSE(s.find("phoneSeek")->property("interactive").toBool());
    EXPECT_EQ(s.find("phoneRemaining")->property("text").toString(), QString());
}

TEST(PhonePlayerScreen, DragReleaseClosesOrSpringsBack) {
    Screen s;
    ASSERT_TRUE(s.root);
    QQuickItem* player = s.find("player");
    QMetaObject::invokeMethod(player, "dragBy", Q_ARG(QVariant, 240.0));
    // The page follows the finger by the whole distance, as in the frames without a flight; in a
    // flight it would move only 0.15 × 240 = 36.
    EXPECT_DOUBLE_EQ(s.find("phonePage")->y(), 240);
    QMetaObject::invokeMethod(player, "release", Q_ARG(QVariant, 800.0));  // exactly at both limits
    // The page must not jump home on release: the drag is still above zero and the spring brings
    // it down.
    EXPECT_GT(player->property("drag").toDouble(), 0);
    // The spring runs on real time, so each round processes events and sleeps 10 ms. A hundred
    // rounds give it at least about a second, and the loop ends early once the drag reaches zero.
    for (int i = 0; i < 100 && player->property("drag").toDouble() > 0; ++i) {
        settle();
        QThread::msleep(10);
    }
    EXPECT_DOUBLE_EQ(player->property("drag").toDouble(), 0);
    QMetaObject::invokeMethod(player, "dragBy", Q_ARG(QVariant, -50.0));  // never above its place
    EXPECT_DOUBLE_EQ(player->property("drag").toDouble(), 0);
}

TEST(PhonePlayerScreen, SheetsOpenAndClose) {
    Screen s;
    ASSERT_TRUE(s.root);
    QueueEntry song = entry("Song");
    song.libraryId = 3;
    song.album = QStringLiteral("Album");
    run(s.container.notifier(queueProvider).playAll({song}, 0));
    settle();
    EXPECT_TRUE(s.find("phoneHeart")->isVisible());
    EXPECT_TRUE(s.find("phoneMore")->isEnabled());

    QObject* sheets = s.sheets();
    ASSERT_NE(sheets, nullptr);
    QQuickItem* action = s.find("actionSheet");
    ASSERT_NE(action, nullptr);
    // The named item is a child of the sheet object, which holds "opened", "groups" and close().
    QObject* actionRoot = action->parent();

    QMetaObject::invokeMethod(sheets, "more");
    settle();
    EXPECT_TRUE(actionRoot->property("opened").toBool());
    const QVariantList groups = actionRoot->property("groups").toList();
    // The song has a library id, so the sheet gets five groups, matching phone_more_groups. It has
    // no focus key, so the radio row is present in the first group.
    ASSERT_EQ(groups.size(), 5);
    EXPECT_EQ(groups[0].toList()[1].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Start radio"));
    EXPECT_EQ(groups[1].toList()[3].toMap().value(QStringLiteral("detail")).toString(), QStringLiteral("1×"));
    QMetaObject::invokeMethod(actionRoot, "close");
    settle();
    EXPECT_FALSE(actionRoot->property("opened").toBool());

    // The speed sheet marks only an exact match; at 1.1 no row carries the check mark.
    PlaybackSnapshot odd;
    odd.status = PlaybackStatus::playing;
    odd.speed = 1.1;
    s.media->send(odd);
    settle();
    const QVariantList speeds = s.call(sheets, "speedRows").toList()[0].toList();
    ASSERT_EQ(speeds.size(), 6);
    for (const QVariant& row : speeds) EXPECT_FALSE(row.toMap().value(QStringLiteral("checked")).toBool());
    EXPECT_EQ(speeds[2].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("1,25×"));

    // The sleep sheet offers "Turn off the timer" only while a timer runs.
    EXPECT_TRUE(s.call(sheets, "sleepRows").toList()[1].toList().isEmpty());
    s.container.notifier(sleepTimerProvider).after(15min);
    settle();
    const QVariantList sleep = s.call(sheets, "sleepRows").toList();
    EXPECT_EQ(sleep[1].toList().size(), 1);
    EXPECT_FALSE(sleep[0].toList()[4].toMap().contains(QStringLiteral("detail")));
    // Stops the 15-minute timer so that it does not run on through the rest of the test.
    s.container.notifier(sleepTimerProvider).cancel();

    QObject* tall = sheets->property("tall").value<QObject*>();
    ASSERT_NE(tall, nullptr);
    QMetaObject::invokeMethod(sheets, "queue");
    settle();
    EXPECT_TRUE(tall->property("opened").toBool());
    EXPECT_NE(tall->property("content").value<QObject*>(), nullptr);
    // The box takes 0.78 of the window height, here 624 px. Rounding keeps the expected value a
    // whole pixel count.
    EXPECT_DOUBLE_EQ(s.find("tallSheetBox")->height(), std::round(800 * 0.78));
    QMetaObject::invokeMethod(tall, "close");
    settle();
    EXPECT_FALSE(tall->property("opened").toBool());
}

namespace {
// A library that knows one item by id.
class OneItemLibrary final : public LibraryApi {
public:
    QCoro::Task<std::optional<api::LibraryItem>> item(int64_t id) override {
        if (id != 3) co_return std::nullopt;
        api::LibraryItem i;
        i.id = 3;
        i.title = "Song";
        i.path = "/music/song.mp3";
        co_return i;
    }
};
}  // namespace

TEST(PhonePlayerModel, RelativeSeeksInfoAndRefusedSharing) {
    auto media = std::make_shared<ScriptedEngine>();
    state::Container container{{state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(media)),
                                state::overrideWithValue(libraryApiProvider,
                                                         std::shared_ptr<LibraryApi>(std::make_shared<OneItemLibrary>()))}};
    PhonePlayerModel model;
    // The container is declared before the model and so outlives it, which matters because the
    // model keeps working on it until it is destroyed.
    model.setContainer(&container);
    int refused = 0;
    QVariantMap info;
    QObject::connect(&model, &PhonePlayerModel::shareRefused, [&] { ++refused; });
    QObject::connect(&model, &PhonePlayerModel::trackInfo, [&](const QVariantMap& m) { info = m; });

    QueueEntry gone = entry("Gone");
    gone.libraryId = 9;  // no longer in the library: nothing happens
    run(container.notifier(queueProvider).playAll({gone}, 0));
    model.share();
    model.info();
    settle();
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(info.isEmpty());

    QueueEntry song = entry("Song");
    song.libraryId = 3;
    run(container.notifier(queueProvider).playAll({song}, 0));
    model.share();
    model.info();
    settle();
    // The count covers both entries: the missing one added nothing, and the known one raised the
    // signal exactly once.
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(info.value(QStringLiteral("title")).toString(), QStringLiteral("Song"));

    PlaybackSnapshot at4;
    at4.status = PlaybackStatus::playing;
    at4.position = 4s;
    at4.duration = 200s;
    media->send(at4);
    settle();
    // Seeks recorded while the queue was being set up are dropped, so the list holds only the two
    // jumps below.
    media->seeks.clear();
    // From 4 s, ten seconds back stops at 0, and ten forward from there gives 10 s, where a stale
    // position would give 14 s. Nothing settles between the calls, so the new position has to be
    // in place when the first returns.
    model.seekBy(-10);
    model.seekBy(10);
    settle();
    // Each jump starts from the snapshot of its own moment: the engine reported 0 after the first.
    EXPECT_EQ(media->seeks, (std::vector<microseconds>{0s, 10s}));
}

// A flight ended by the page going away leaves the shell's mini player shown.
TEST(PhonePlayerModel, APageEndedInFlightShowsTheMiniPlayerAgain) {
    state::Container container;
    {
        // The inner scope destroys the model while the container lives on, so the second check
        // sees what the model's destruction did to the shared flag. Nothing else here resets it.
        PhonePlayerModel model;
        model.setContainer(&container);
        model.setMiniHidden(true);
        EXPECT_TRUE(container.read(shell::miniHiddenProvider));
    }
    EXPECT_FALSE(container.read(shell::miniHiddenProvider));
}
