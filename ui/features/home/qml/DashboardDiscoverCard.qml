// The discover card: "To discover", the never-played count and a "Shuffle play" pill at the left,
// a fan of the first three covers at the right. A tap on the card opens the discover mix.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Home

Pressable {
    id: root
    objectName: "discoverCard"
    property var discover: ({})
    property var home: null
    property real t: KvMotion.reduced ? 1 : 0
    implicitHeight: 200
    radius: 32
    pressScale: 0.98
    semanticLabel: L10n.texts.homeToDiscover
    onTapped: home.openMix("discover")
    Component.onCompleted: if (!KvMotion.reduced) fan.start()
    NumberAnimation {
        id: fan
        target: root; property: "t"; from: 0; to: 1; duration: 700
        easing.type: Easing.Bezier; easing.bezierCurve: [0.34, 1.32, 0.64, 1.0, 1, 1]
    }
    Rectangle { anchors.fill: parent; radius: 32; color: HomeStyle.tile }
    Column {
        x: 24; y: 22
        width: root.width - 48 - 150
        spacing: 2
        HomeText { role: "section"; size: 28; width: parent.width; text: L10n.texts.homeToDiscover }
        HomeText {
            objectName: "neverPlayedLine"
            size: 16; width: parent.width
            color: KvTheme.colors.textSecondary
            text: root.discover.line || ""
        }
    }
    Pressable {
        objectName: "discoverShuffle"
        x: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        height: 48
        width: pillRow.implicitWidth + 36
        radius: 999
        pressScale: 0.97
        semanticLabel: L10n.texts.homeToDiscover + ", " + L10n.texts.homeShufflePlay
        onTapped: root.home.playDiscover()
        Rectangle { anchors.fill: parent; radius: height / 2; color: HomeStyle.tileRaised }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 8
            KvIcon { icon: KvIcons.regular(0xE422); size: 20; color: KvTheme.colors.text; anchors.verticalCenter: parent.verticalCenter }
            KvText { style: KvType.label; size: 15; text: L10n.texts.homeShufflePlay; anchors.verticalCenter: parent.verticalCenter }
        }
    }
    Item {
        anchors.right: parent.right
        anchors.rightMargin: 16
        width: 150
        height: parent.height
        Repeater {
            model: root.discover.fan || []
            CoverArt {
                required property var modelData
                required property int index
                readonly property real k: index - 1
                x: (150 - 104) / 2 + 26 * k * root.t
                y: (root.height - 104) / 2 + 6 * k * root.t
                rotation: 0.16 * k * root.t * 180 / Math.PI
                size: 104
                radius: 18
                shadow: true
                seed: modelData.seed
                path: modelData.cover
            }
        }
    }
}
