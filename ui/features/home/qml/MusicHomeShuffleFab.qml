// The floating "Shuffle all" button: extended with its label, compact (64 × 64) while scrolled.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views

Pressable {
    id: root
    property bool compact: false
    readonly property color fill: KvTheme.colors.dark ? KvTheme.colors.text : "#2B2D31"
    readonly property color ink: KvTheme.colors.dark ? KvTheme.colors.background : "white"
    height: 64
    width: compact ? 64 : Math.max(64, Math.min(260, 22 + 24 + 12 + label.implicitWidth + 22))
    radius: 22
    pressScale: 0.92
    semanticLabel: L10n.texts.homeShuffleAll
    tooltip: L10n.texts.homeShuffleAll
    Behavior on width {
        enabled: !KvMotion.reduced
        NumberAnimation { duration: 320; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard }
    }
    CoverShadow {
        x: -36; y: -36
        offsetY: 6
        width: root.width + 72
        height: root.height + 72
        radius: 22
        blurRadius: 18
        color: Qt.rgba(0, 0, 0, 0.25)
    }
    Rectangle { anchors.fill: parent; radius: 22; color: root.fill }
    Item {
        anchors.fill: parent
        clip: true
        KvIcon {
            x: root.compact ? 20 : 22
            anchors.verticalCenter: parent.verticalCenter
            icon: KvIcons.regular(0xE422)
            size: 24
            color: root.ink
            Behavior on x { enabled: !KvMotion.reduced; NumberAnimation { duration: 320 } }
        }
        KvText {
            id: label
            x: 22 + 24 + 12
            anchors.verticalCenter: parent.verticalCenter
            opacity: root.compact ? 0 : 1
            style: KvType.labelStrong
            size: 16
            wrapMode: Text.NoWrap
            color: root.ink
            text: L10n.texts.homeShuffleAll
            Behavior on opacity { enabled: !KvMotion.reduced; NumberAnimation { duration: 260 } }
        }
    }
}
