// The mixer's control kit: the time text, the slider keys and pointer rules, the colours of the
// buttons in their states, the faces as painted, and in an offscreen window what only the views
// have (keys, drags, focus, disabled forms). Also the QML playheads object's pace.
#include "dj_playheads_view.hpp"
#include "dj_style.hpp"
#include "dj_view_test_support.hpp"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <QtGui/QAccessible>

#include <cmath>

Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DjPlugin)

using namespace kestova;
using namespace kestova::dj;
using namespace std::chrono_literals;

namespace {

TEST(DjTime, MinutesAndTwoDigitSecondsWithOptionalTenths) {
    const struct {
        double seconds;
        const char* plain;
        const char* tenths;
    } cases[] = {
        {0, "0:00", "0:00.0"},        {187.4, "3:07", "3:07.4"},   {-5, "0:00", "0:00.0"},
        {59.999, "0:59", "0:59.9"},   {3600, "60:00", "60:00.0"},  {4500, "75:00", "75:00.0"},
        {0.0999, "0:00", "0:00.0"},   {61.05, "1:01", "1:01.0"},   {NAN, "0:00", "0:00.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(djTime(c.seconds).toStdString(), c.plain);
        EXPECT_EQ(djTime(c.seconds, true).toStdString(), c.tenths);
    }
}

TEST(DjSliderKeys, StepPageEndsAndClampWithoutModifiers) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        double value, step;
        std::optional<double> expected;
    } cases[] = {
        {Qt::Key_Up, {}, 0.5, 0.02, 0.52},
        {Qt::Key_Right, {}, 0.5, 0.02, 0.52},
        {Qt::Key_Down, {}, 0.5, 0.02, 0.48},
        {Qt::Key_Left, Qt::KeypadModifier, 0.5, 0.02, 0.48},
        {Qt::Key_PageUp, {}, 0.5, 1.0 / 120, 0.5 + 4.0 / 120},
        {Qt::Key_PageDown, {}, 0.05, 0.02, 0.0},
        // at the top nothing goes above 1; Home is exactly 0 wherever the value is
        {Qt::Key_End, {}, 1, 0.02, 1.0},
        {Qt::Key_Up, {}, 1, 0.02, 1.0},
        {Qt::Key_PageUp, {}, 0.99, 0.02, 1.0},
        {Qt::Key_Home, {}, 0.7, 0.3, 0.0},
        // keys with a modifier and other keys are left to others
        {Qt::Key_Up, Qt::ShiftModifier, 0.5, 0.02, std::nullopt},
        {Qt::Key_Home, Qt::ControlModifier, 0.5, 0.02, std::nullopt},
        {Qt::Key_Space, {}, 0.5, 0.02, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << std::hex << c.key << " value " << c.value);
        const auto v = djSliderKey(c.key, c.mods, c.value, c.step);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_NEAR(*v, *c.expected, 1e-12);
        }
    }
    EXPECT_FALSE(djSliderKey(Qt::Key_Up, {}, 0.5, 0.02, /*hasAction=*/false));
}

TEST(DjPointerRules, FadersAndKnobMapThePointerToAValue) {
    // vertical fader 200 high: the usable track is 11..189
    EXPECT_EQ(djVFaderValue(0, 200), 1);
    EXPECT_EQ(djVFaderValue(10.9, 200), 1);
    EXPECT_EQ(djVFaderValue(100, 200), 0.5);
    EXPECT_EQ(djVFaderValue(189.5, 200), 0);
    EXPECT_EQ(djVFaderValue(200, 200), 0);
    EXPECT_NEAR(djVFaderValue(55.5, 200), 0.75, 1e-12);
    // horizontal fader: x over the width, clamped
    EXPECT_EQ(djHFaderValue(-20, 110), 0);
    EXPECT_EQ(djHFaderValue(27.5, 110), 0.25);
    EXPECT_EQ(djHFaderValue(400, 110), 1);
    // knob: 160 upward sweep the range; 80 up from 0.5 reach 1 and stay there
    EXPECT_EQ(djKnobDragValue(0.5, 300, 220), 1);
    EXPECT_EQ(djKnobDragValue(0.5, 300, 100), 1);
    EXPECT_EQ(djKnobDragValue(0.5, 300, 340), 0.25);
    EXPECT_EQ(djKnobDragValue(0.1, 300, 400), 0);
}

QRgb rgb(const QColor& c) { return c.alpha() ? c.rgba() : 0u; }
// Same colour within a small rounding of edge pixels.
bool close(QRgb a, QRgb b, int tolerance = 10) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(DjButtonLooks, StatesGiveTheirColours) {
    // A given text colour is used only while enabled.
    const QColor amber = QColor::fromRgba(kDjAmber);
    EXPECT_EQ(rgb(djFlatButtonLook(true, false, false, false, amber).ink), kDjAmber);
    EXPECT_EQ(rgb(djFlatButtonLook(false, true, false, false, amber).ink), 0xFF5E5E5Eu);
    EXPECT_EQ(rgb(djFlatButtonLook(false, true, false, false).fill), 0xFF1C1C1Cu);  // no hover when disabled
    EXPECT_EQ(rgb(djFlatButtonLook(true, true, true, true).fill), 0xFF262626u);
    EXPECT_EQ(rgb(djFlatButtonLook(true, true, true, true).border), 0xFFA8A8A8u);
    EXPECT_EQ(rgb(djFlatButtonLook(true, false, false, true).ink), 0xFFA8A8A8u);

    EXPECT_EQ(rgb(djTransportButtonLook(false, true, false).fill), 0xFF1A1A1Au);
    EXPECT_EQ(rgb(djTransportButtonLook(false, true, false).border), 0xFF2E2E2Eu);
    EXPECT_EQ(rgb(djTransportButtonLook(true, true, false).fill), 0xFF333333u);
    EXPECT_EQ(rgb(djTransportButtonLook(true, false, false).border), 0xFF3A3A3Au);

    // A playing deck keeps its colour without an action; stopped and disabled it is grey.
    const DjLook playingB = djPlayButtonLook(1, true, false, false, false);
    EXPECT_EQ(rgb(playingB.fill), 0xFFFF7A45u);
    EXPECT_EQ(rgb(playingB.border), 0xFFFF7A45u);
    EXPECT_EQ(rgb(playingB.ink), 0xFF1F0C03u);
    EXPECT_EQ(rgb(djPlayButtonLook(0, true, true, false, true).border), 0xFFFFFFFFu);
    EXPECT_EQ(rgb(djPlayButtonLook(0, false, true, false, false).ink), 0xFF5FE0D5u);
    EXPECT_EQ(rgb(djPlayButtonLook(7, false, false, false, false).ink), 0xFF5E5E5Eu);
    EXPECT_EQ(rgb(djPlayButtonLook(7, false, false, true, false).fill), 0xFF1A1A1Au);

    // Small buttons: boxed with a text, bare with an icon.
    EXPECT_EQ(rgb(djMiniButtonLook(true, false, false, true).fill), 0xFF2A2A2Au);
    EXPECT_EQ(rgb(djMiniButtonLook(true, false, false, true).border), 0xFF3A3A3Au);
    EXPECT_EQ(rgb(djMiniButtonLook(true, false, false, false).fill), 0u);
    EXPECT_EQ(rgb(djMiniButtonLook(true, false, false, false).border), 0u);
    EXPECT_EQ(rgb(djMiniButtonLook(true, true, false, false).fill), 0xFF3A3A3Au);
    EXPECT_EQ(rgb(djMiniButtonLook(false, true, true, false, amber).ink), 0xFF5E5E5Eu);

    // Segments: the entry of the selected one, else the defaults.
    const QVariantList fills{QColor(0xFF2A2A2A), QColor(0xFF35C9BD)};
    const QVariantList texts{QColor(Qt::white), QColor(0xFF062320)};
    EXPECT_EQ(rgb(djSegmentLook(true, 1, fills, texts).fill), 0xFF35C9BDu);
    EXPECT_EQ(rgb(djSegmentLook(true, 1, fills, texts).ink), 0xFF062320u);
    EXPECT_EQ(rgb(djSegmentLook(true, 2, fills, texts).fill), 0xFF3A3A3Au);
    EXPECT_EQ(rgb(djSegmentLook(true, 0, {}, {}).ink), 0xFFFFFFFFu);
    EXPECT_EQ(rgb(djSegmentLook(false, 1, fills, texts).fill), 0xFF1C1C1Cu);
    EXPECT_EQ(rgb(djSegmentLook(false, 1, fills, texts).ink), 0xFFA8A8A8u);

    EXPECT_EQ(djPlayLabel(0, false), "Lecture, platine A");
    EXPECT_EQ(djPlayLabel(1, true), "Pause, platine B");
}

TEST(DjTextStyles, SizesWeightsAndSpacing) {
    const DjTextStyle t = djText(12, QColor(Qt::red), 0.06, 650);
    EXPECT_EQ(t.weight, 600);
    EXPECT_DOUBLE_EQ(t.heightFactor, 1.25);
    EXPECT_NEAR(t.letterSpacing, 0.72, 1e-12);
    EXPECT_EQ(t.font.pixelSize(), 12);
    EXPECT_EQ(t.color, QColor(Qt::red));
    const DjTextStyle cap = djCap();
    EXPECT_EQ(cap.weight, 700);
    EXPECT_NEAR(cap.letterSpacing, 0.95, 1e-12);
    EXPECT_NEAR(cap.font.pointSizeF(), 9.5 * 0.75, 1e-9);
    EXPECT_EQ(cap.color.rgba(), 0xFF8C8C8Cu);
    EXPECT_EQ(djMono(10.5, true).weight, 700);
    EXPECT_EQ(djMono(10.5).weight, 500);
}

// The face painted on a transparent image of its own size.
template <class Face>
QImage painted(Face& face, double w, double h) {
    face.setSize(QSizeF(w, h));
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    face.paint(&p);
    return image;
}

TEST(DjKitFaces, KnobPointsFromDownLeftThroughUpToDownRight) {
    DjKnobFace knob;
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40;
    };
    // 15 from the centre along the pointer's direction: the pointer colour.
    for (const auto& [value, dx, dy] : {std::tuple{0.0, -10.6, 10.6}, std::tuple{0.5, 0.0, -15.0},
                                        std::tuple{1.0, 10.6, 10.6}}) {
        SCOPED_TRACE(value);
        knob.setValue(value);
        const QImage img = painted(knob, 50, 50);
        EXPECT_TRUE(near(img.pixel(static_cast<int>(25 + dx), static_cast<int>(25 + dy)), 0xFFE0E0E0));
        // The opposite side is the knob's own shade, not the pointer.
        EXPECT_FALSE(near(img.pixel(static_cast<int>(25 - dx), static_cast<int>(25 - dy)), 0xFFE0E0E0));
    }
    knob.setFocused(true);
    EXPECT_TRUE(close(painted(knob, 50, 50).pixel(25, 0), 0xFFA8A8A8));
}

TEST(DjKitFaces, VerticalFaderShowsItsLevelOnlyWithAnAction) {
    DjVFaderFace fader;
    fader.setValue(0.5);
    fader.setLevelColor(QColor(0xFF35C9BD));
    // 200 high: the cap centre at 100, the level from there down to 189.
    fader.setActive(false);
    QImage img = painted(fader, 44, 200);
    EXPECT_EQ(img.pixel(22, 150), 0xFF050505u);  // bare track
    EXPECT_EQ(img.pixel(22, 100) & 0xFFFFFF, 0x6E6E6Eu);  // dull line across the cap
    fader.setActive(true);
    img = painted(fader, 44, 200);
    EXPECT_EQ(img.pixel(22, 150), 0xFF35C9BDu);
    EXPECT_EQ(img.pixel(22, 30), 0xFF050505u);
    EXPECT_EQ(img.pixel(22, 100) & 0xFFFFFF, 0xE0E0E0u);
    // scale marks: the long ones at 0, 5 and 10 reach 16 left of the centre
    EXPECT_EQ(img.pixel(22 - 15, 11), 0xFF3A3A3Au);
    EXPECT_EQ(img.pixel(22 - 15, 11 + 178 / 10 + 1), 0u);
}

// ---------------------------------------------------------------------------------------------
// The playheads object

engine::PlaybackSnapshot snapshot(engine::PlaybackStatus status, std::chrono::milliseconds at, double speed = 1) {
    engine::PlaybackSnapshot s;
    s.status = status;
    s.position = at;
    s.duration = 300s;
    s.speed = speed;
    return s;
}

Frozen<std::vector<DjDeck>> decks(engine::PlaybackSnapshot a, engine::PlaybackSnapshot b) {
    std::vector<DjDeck> d(2);
    api::LibraryItem item;
    item.id = 7;
    d[0].item = item;
    d[1].item = item;
    d[0].snapshot = std::move(a);
    d[1].snapshot = std::move(b);
    return freeze(std::move(d));
}

TEST(DjPlayheadsObject, StepsOnlyWhileADeckPlaysAndAnimationsAreAllowed) {
    std::int64_t now = 0;
    DjPlayheadsView heads;
    heads.setStopwatch([&now] { return now; });
    QSignalSpy ticks(&heads, &DjPlayheadsView::ticked);
    using S = engine::PlaybackStatus;

    heads.takeDecks(decks(snapshot(S::paused, 10s), snapshot(S::paused, 0s)));
    EXPECT_FALSE(heads.ticking());
    EXPECT_EQ(heads.seconds(0), 10);
    const int afterLoad = static_cast<int>(ticks.size());
    // The same positions again (a volume change) move nothing and draw nothing.
    heads.takeDecks(decks(snapshot(S::paused, 10s), snapshot(S::paused, 0s)));
    EXPECT_EQ(ticks.size(), afterLoad);
    QTest::qWait(100);
    EXPECT_EQ(ticks.size(), afterLoad);

    // Deck B plays at 1.06: steps at the object's pace, positions run on from the anchor.
    heads.takeDecks(decks(snapshot(S::paused, 10s), snapshot(S::playing, 2s, 1.06)));
    EXPECT_TRUE(heads.ticking());
    now = 500;
    ticks.clear();
    QTest::qWait(200);
    EXPECT_GE(ticks.size(), 3);  // 36 ms pace: five or six in 200 ms; room for a loaded machine
    EXPECT_LE(ticks.size(), 8);
    EXPECT_NEAR(heads.seconds(1), 2.53, 1e-9);
    EXPECT_EQ(heads.seconds(0), 10);

    // Both stopped: the ticker stops, the shown position is the snapshot's.
    heads.takeDecks(decks(snapshot(S::paused, 10s), snapshot(S::paused, 2600ms)));
    EXPECT_FALSE(heads.ticking());
    EXPECT_NEAR(heads.seconds(1), 2.6, 1e-9);
    ticks.clear();
    QTest::qWait(100);
    EXPECT_EQ(ticks.size(), 0);

    // Animations off: no steps while playing, the views follow the snapshots.
    heads.setAnimate(false);
    heads.takeDecks(decks(snapshot(S::playing, 20s), snapshot(S::paused, 2600ms)));
    EXPECT_FALSE(heads.ticking());
    EXPECT_EQ(heads.seconds(0), 20);
    ticks.clear();
    QTest::qWait(100);
    EXPECT_EQ(ticks.size(), 0);
    heads.setAnimate(true);
    EXPECT_TRUE(heads.ticking());
}

// ---------------------------------------------------------------------------------------------
// The controls in a window

using viewtest::findItem;
using viewtest::Scene;

TEST(DjKitControls, SlidersReportKeysAndDragsAndKeepNoValue) {
    Scene scene(R"(
        import QtQuick
        import Kestova.Dj
        Item {
            property var reported: []
            function take(v) { reported = reported.concat([v]) }
            DjKnob { objectName: "knob"; x: 10; y: 10; value: 0.5; step: 0.05; label: "Fade"
                     changeAction: (v) => parent.take(v); valueFormat: (v) => Math.round(v * 16) + " s" }
            DjHFader { objectName: "hfader"; x: 120; y: 10; value: 1; changeAction: (v) => parent.take(v) }
            DjVFader { objectName: "vfader"; x: 260; y: 10; height: 200; value: 0.5; centred: true
                       changeAction: (v) => parent.take(v) }
            DjVFader { objectName: "dull"; x: 320; y: 10; height: 200; value: 0.5 }
        })");
    ASSERT_NE(scene.root, nullptr);
    EXPECT_EQ(scene.item("djKnobValue")->property("text").toString(), "8 s");
    // Assistive technology reads the value text, and the texts one step up and down.
    QQuickItem* node = findItem(scene.item("knob"), QStringLiteral("djSliderNode"));
    ASSERT_NE(node, nullptr);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(node);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::Slider);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Fade");
    ASSERT_NE(spoken->valueInterface(), nullptr);
    EXPECT_EQ(spoken->valueInterface()->currentValue().toString(), "8 s");
    EXPECT_EQ(node->property("increasedValue").toString(), "9 s");
    EXPECT_EQ(node->property("decreasedValue").toString(), "7 s");

    scene.key("hfader", Qt::Key_End);
    scene.key("hfader", Qt::Key_Up);
    scene.key("hfader", Qt::Key_PageDown);
    scene.key("hfader", Qt::Key_Home);
    ASSERT_EQ(scene.reported().size(), 4);
    EXPECT_EQ(scene.reported()[0].toDouble(), 1);
    EXPECT_EQ(scene.reported()[1].toDouble(), 1);
    EXPECT_NEAR(scene.reported()[2].toDouble(), 0.92, 1e-12);
    EXPECT_EQ(scene.reported()[3].toDouble(), 0);
    // The fader shows the caller's value, not what it reported.
    EXPECT_EQ(scene.item("hfader")->property("value").toDouble(), 1);

    scene.key("vfader", Qt::Key_Up);  // centred: steps of 1/120
    EXPECT_NEAR(scene.last(), 0.5 + 1.0 / 120, 1e-12);
    scene.key("knob", Qt::Key_PageUp);
    EXPECT_NEAR(scene.last(), 0.7, 1e-12);

    // Pointer: a press in the top margin of the vertical fader gives 1, in the bottom margin 0.
    scene.click(scene.item("vfader")->mapToScene(QPointF(22, 4)).toPoint());
    EXPECT_EQ(scene.last(), 1);
    scene.click(scene.item("vfader")->mapToScene(QPointF(22, 196)).toPoint());
    EXPECT_EQ(scene.last(), 0);
    // A horizontal drag past the end of the fader reports 1, past its start 0.
    scene.drag(scene.at("hfader", 0.5, 0.5), scene.at("hfader", 0.5, 0.5) + QPoint(200, 0));
    EXPECT_EQ(scene.last(), 1);
    scene.drag(scene.at("hfader", 0.5, 0.5), scene.at("hfader", 0.5, 0.5) - QPoint(200, 0));
    EXPECT_EQ(scene.last(), 0);
    // The knob: 80 upward from 0.5 reach 1; 40 downward from its bottom edge give 0.25.
    scene.drag(scene.at("djKnobDrag", 0.5, 0.9), scene.at("djKnobDrag", 0.5, 0.9) - QPoint(0, 80));
    EXPECT_EQ(scene.last(), 1);
    scene.drag(scene.at("djKnobDrag", 0.5, 0.9), scene.at("djKnobDrag", 0.5, 0.9) + QPoint(0, 40));
    EXPECT_NEAR(scene.last(), 0.25, 1e-9);

    // Without an action: no focus through Tab, no keys, no pointer.
    const auto count = scene.reported().size();
    QQuickItem* dull = scene.item("dull");
    EXPECT_FALSE(dull->activeFocusOnTab());
    EXPECT_FALSE(dull->isEnabled());
    scene.key("dull", Qt::Key_Up);
    scene.click(scene.at("dull", 0.5, 0.1));
    EXPECT_EQ(scene.reported().size(), count);
}

TEST(DjKitControls, ButtonsAndSegmentsRunTheirActionsOnlyWhenGiven) {
    Scene scene(R"(
        import QtQuick
        import Kestova.Dj
        Item {
            property var reported: []
            function take(v) { reported = reported.concat([v]) }
            DjFlatButton { objectName: "off"; x: 10; y: 10; label: "CLEAR" }
            DjFlatButton { objectName: "on"; x: 10; y: 50; label: "MIX NOW"; tapAction: () => parent.take("flat") }
            DjPlayButton { objectName: "play"; x: 10; y: 90; deck: 1; playing: true }
            DjTransportButton { objectName: "cue"; x: 100; y: 90; label: "CUE"; warning: true
                                tapAction: () => parent.take("cue") }
            DjSegment { objectName: "seg"; x: 10; y: 150; labels: ["MANUAL", "AUTO DJ"]; selected: 1
                        changeAction: (i) => parent.take(i) }
            DjSegment { objectName: "segOff"; x: 10; y: 190; labels: ["A", "B"]; selected: 0 }
        })");
    ASSERT_NE(scene.root, nullptr);
    QQuickItem* off = scene.item("off");
    EXPECT_FALSE(off->activeFocusOnTab());
    scene.click(scene.at("off", 0.5, 0.5));
    scene.key("off", Qt::Key_Return);
    EXPECT_TRUE(scene.reported().isEmpty());

    scene.click(scene.at("on", 0.5, 0.5));
    scene.key("on", Qt::Key_Space);
    scene.key("cue", Qt::Key_Enter);
    EXPECT_EQ(scene.reported(), (QVariantList{"flat", "flat", "cue"}));
    EXPECT_TRUE(scene.item("djWarningBadge")->isVisible());
    // A playing deck without an action: disabled, still in the deck colour, labelled in French.
    QQuickItem* play = scene.item("play");
    EXPECT_FALSE(play->isEnabled());
    EXPECT_EQ(play->property("accessibleLabel").toString(), "Pause, platine B");

    // A tap on the selected segment still reports its index; segments without an action ignore taps.
    scene.click(findItem(scene.item("seg"), "djSegment1")
                                                           ->mapToScene(QPointF(5, 5)).toPoint());
    scene.click(findItem(scene.item("seg"), "djSegment0")
                                                           ->mapToScene(QPointF(5, 5)).toPoint());
    scene.click(findItem(scene.item("segOff"), "djSegment1")
                                                           ->mapToScene(QPointF(5, 5)).toPoint());
    EXPECT_EQ(scene.reported(), (QVariantList{"flat", "flat", "cue", 1, 0}));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
