// One icon glyph, or two that cross-fade: `alternate` (0 = none) shows while `showAlternate`.
// A glyph is a code point plus KvIcons.fillFlag for the filled style (KvIcons.play, KvIcons.pause).
import QtQuick
import Kestova.Design

Item {
    id: root

    property int icon: 0
    property int alternate: 0
    property bool showAlternate: false
    property real size: KvTheme.iconSize
    property color color: KvTheme.colors.textMuted

    readonly property int shown: showAlternate && alternate !== 0 ? alternate : icon

    implicitWidth: size
    implicitHeight: size

    component Glyph: Text {
        property int glyph: 0
        anchors.centerIn: parent
        text: KvIcons.text(glyph)
        font.family: KvIcons.family(glyph)
        font.pixelSize: Math.round(root.size)
        color: root.color
        textFormat: Text.PlainText
        renderType: Text.QtRendering
    }

    // Without an alternate the glyph is drawn plainly.
    Glyph {
        glyph: root.icon
        visible: root.alternate === 0
    }

    // With one, both stay laid out and cross-fade over 120 ms: the incoming glyph with standard
    // easing, the outgoing one with standard-accelerate. The pair and its states are made only for
    // an icon that has an alternate: most have none, and each pair would cost every start.
    Loader {
        anchors.fill: parent
        active: root.alternate !== 0
        sourceComponent: Item {
            Glyph {
                id: main
                glyph: root.icon
            }
            Glyph {
                id: other
                glyph: root.alternate
                opacity: 0
            }

            states: State {
                name: "alternate"
                when: root.alternate !== 0 && root.shown === root.alternate && root.alternate !== root.icon
                PropertyChanges { target: main; opacity: 0 }
                PropertyChanges { target: other; opacity: 1 }
            }
            transitions: [
                Transition {
                    to: "alternate"
                    NumberAnimation { target: other; property: "opacity"; duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard }
                    NumberAnimation { target: main; property: "opacity"; duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standardAccelerate }
                },
                Transition {
                    to: ""
                    NumberAnimation { target: main; property: "opacity"; duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard }
                    NumberAnimation { target: other; property: "opacity"; duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standardAccelerate }
                }
            ]
        }
    }
}
