// The round play control: a disc in the play colour with the play or pause glyph, which morphs
// (fade, and a scale from 0.6 unless motion is reduced) when `playing` changes. It never talks to
// the player: callers pass the state and handle `pressed`. `actionable: false` is the disabled
// form (the disc at 40 %, no glow, no pointer reaction).
import QtQuick
import Kestova.Design

Item {
    id: root

    property bool playing: false
    property bool actionable: true
    property string playLabel
    property string pauseLabel
    property real diameter: 40
    property real iconSize: 24
    property bool glow: false

    signal pressed()

    readonly property bool hovered: press.hovered && actionable
    readonly property string label: playing ? pauseLabel : playLabel

    implicitWidth: diameter
    implicitHeight: diameter

    // The coral glow (0x4DFF7A45, 6 px down, blur 18) whatever play colour is chosen, drawn as
    // rings of falling alpha since the scene has no blur effect.
    Item {
        id: glowLayer
        objectName: "playGlow"
        visible: root.glow && root.actionable
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 6
        width: root.diameter
        height: root.diameter
        Repeater {
            model: 6
            Rectangle {
                required property int index
                readonly property real spread: (index + 1) * 3
                anchors.centerIn: parent
                width: glowLayer.width + spread
                height: width
                radius: width / 2
                color: Qt.rgba(1, 0x7A / 255, 0x45 / 255, 0.30 / 6 * (1 - index / 7))
            }
        }
    }

    Pressable {
        id: press
        objectName: "playPauseButton"
        anchors.fill: parent
        actionable: root.actionable
        radius: 999
        pressScale: 0.94
        semanticLabel: root.label
        tooltip: root.label
        onTapped: root.pressed()

        Rectangle {
            id: disc
            anchors.fill: parent
            radius: width / 2
            color: !root.actionable ? Qt.rgba(KvTheme.colors.play.r, KvTheme.colors.play.g, KvTheme.colors.play.b, 0.4)
                 : root.hovered ? KvTheme.colors.playLight : KvTheme.colors.play
            Behavior on color { ColorAnimation { duration: 80 } }
        }

        component Glyph: Text {
            id: glyph
            property int code: 0
            property bool shown: false
            anchors.centerIn: parent
            text: KvIcons.text(code)
            font.family: KvIcons.family(code)
            font.pixelSize: Math.round(root.iconSize)
            color: KvTheme.colors.onPlay
            textFormat: Text.PlainText
            opacity: shown ? 1 : 0
            scale: shown || KvMotion.reduced ? 1 : 0.6
            // In with standard easing, out with standard-accelerate, from wherever it is now, so
            // two quick toggles play in turn without a jump.
            onShownChanged: {
                fade.stop()
                const curve = shown ? KvMotion.standard : KvMotion.standardAccelerate
                o.easing.bezierCurve = curve
                s.easing.bezierCurve = curve
                o.to = shown ? 1 : 0
                s.to = shown || KvMotion.reduced ? 1 : 0.6
                fade.start()
            }
            ParallelAnimation {
                id: fade
                NumberAnimation { id: o; target: glyph; property: "opacity"
                                  duration: KvMotion.reduced ? 120 : 160; easing.type: Easing.Bezier }
                NumberAnimation { id: s; target: glyph; property: "scale"
                                  duration: KvMotion.reduced ? 120 : 160; easing.type: Easing.Bezier }
            }
        }
        Glyph { objectName: "playGlyph"; code: KvIcons.play; shown: !root.playing }
        Glyph { objectName: "pauseGlyph"; code: KvIcons.pause; shown: root.playing }
    }
}
