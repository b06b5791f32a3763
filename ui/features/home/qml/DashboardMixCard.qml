// The daily mix card: a collage of three covers, the mix title and its tracks and length, and
// the "Shuffle play" and "Play all" buttons. A tap on the card opens the moment mix.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Home

Pressable {
    id: root
    objectName: "mixCard"
    property var mix: ({})
    property var home: null
    readonly property real inner: width - 36
    readonly property real big: (inner - 6) / 1.5
    readonly property real small: (big - 12) / 2
    implicitHeight: 18 + big + 18 + info.height + 18
    radius: 32
    pressScale: 0.98
    semanticLabel: mix.title || ""
    onTapped: home.openMix("moment")
    Rectangle { anchors.fill: parent; radius: 32; color: HomeStyle.tile }
    readonly property var cells: mix.slots || []
    CoverArt {
        x: 18; y: 18
        size: root.big
        radius: 22
        seed: root.cells.length > 0 ? root.cells[0].seed : 0
        path: root.cells.length > 0 ? root.cells[0].cover : ""
    }
    Column {
        x: 18 + root.big + 12
        y: 18
        spacing: 12
        Repeater {
            model: 2
            CoverArt {
                required property int index
                size: root.small
                radius: 18
                seed: root.cells.length > index + 1 ? root.cells[index + 1].seed : 0
                path: root.cells.length > index + 1 ? root.cells[index + 1].cover : ""
            }
        }
    }
    Item {
        id: info
        x: 18
        y: 18 + root.big + 18
        width: root.inner
        height: 64
        Column {
            anchors.left: parent.left
            anchors.right: buttons.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            HomeText { role: "section"; width: parent.width; text: root.mix.title || "" }
            HomeText {
                objectName: "mixLine"
                size: 16
                width: parent.width
                color: KvTheme.colors.textSecondary
                text: root.mix.line || ""
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            DiscButton {
                anchors.verticalCenter: parent.verticalCenter
                diameter: 56
                icon: KvIcons.regular(0xE422)
                iconColor: KvTheme.colors.text
                fill: HomeStyle.tileRaised
                label: L10n.texts.homeShufflePlay
                onTapped: root.home.playMix(true)
            }
            DiscButton {
                anchors.verticalCenter: parent.verticalCenter
                diameter: 64
                icon: KvIcons.fill(0xE3D0)
                iconColor: KvTheme.colors.background
                fill: KvTheme.colors.text
                label: L10n.texts.homePlayAll
                onTapped: root.home.playMix(false)
            }
        }
    }
}
