// A cover card tinted with its cover's palette: the square cover fading into the card colour at
// its lowest 28 %, the title and subtitle in the palette's text colour and, when `playable`, a
// round play button over the top-right corner that grows in while the pointer is over the card.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers

Pressable {
    id: card
    property string cover
    property int seed: 0
    property string title
    property string subtitle
    property bool playable: false
    property string playLabel
    readonly property bool compact: width < 140
    readonly property var tones: tint.current
    signal playRequested()

    height: width + (compact ? 50 : 58)
    radius: compact ? 20 : 24
    pressScale: 0.96
    semanticLabel: title + ", " + subtitle

    CoverSeedProvider { id: seedOf; path: card.cover }
    AnimatedCoverTones {
        id: tint
        tones: card.cover.length > 0 && seedOf.hasSeed ? seedOf.tones : CoverTones.neutral(KvTheme.colors)
    }

    Rectangle {
        id: box
        anchors.fill: parent
        radius: card.radius
        color: card.tones.card
        // Rounded like the card: its lower corners vanish in the fade below.
        CoverArt {
            size: card.width
            radius: card.radius
            seed: card.seed
            path: card.cover
        }
        Rectangle {
            y: card.width * 0.72
            width: card.width
            height: card.width * 0.28 + 1
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(card.tones.card.r, card.tones.card.g, card.tones.card.b, 0) }
                GradientStop { position: 1; color: card.tones.card }
            }
        }
    }

    Column {
        x: card.compact ? 12 : 14
        y: card.width + (card.compact ? 6 : 8)
        width: card.width - 2 * x
        spacing: 1
        KvText {
            width: parent.width
            style: KvType.labelStrong
            size: card.compact ? 15 : 17
            elide: Text.ElideRight
            maximumLineCount: 1
            color: card.tones.onCard
            text: card.title
        }
        KvText {
            width: parent.width
            style: KvType.bodySm
            size: card.compact ? 13.5 : 14.5
            elide: Text.ElideRight
            maximumLineCount: 1
            opacity: 0.75
            color: card.tones.onCard
            text: card.subtitle
        }
    }

    Pressable {
        objectName: "tilePlay"
        visible: card.playable
        x: card.width - 10 - width
        y: 10
        width: 46
        height: 46
        radius: 999
        enabled: card.hovered
        semanticLabel: card.playLabel.length > 0 ? card.playLabel : card.title
        tooltip: card.playLabel
        opacity: card.hovered ? 1 : 0
        scale: card.hovered ? 1 : 0.6
        Behavior on opacity { NumberAnimation { duration: 120 } }
        Behavior on scale {
            NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0.34, 1.32, 0.64, 1.0, 1, 1] }
        }
        onTapped: card.playRequested()
        Rectangle { anchors.fill: parent; radius: width / 2; color: card.tones.action }
        KvIcon {
            anchors.centerIn: parent
            icon: KvIcons.fill(0xE3D0)
            size: 20
            color: card.tones.onAction
        }
    }
}
