// The listen home's resume card, always in the dark colour set: a pager of the resume items with
// page dots from two items on.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Home

Item {
    id: root
    objectName: "resumeCard"
    property var items: []
    signal resumeRequested(int index)
    signal albumRequested(int index)
    readonly property kvColors dark: KvTheme.darkColors
    implicitHeight: 216

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: root.dark.surface
    }
    ListView {
        id: pager
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: KvMotion.d(240)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: root.items
        delegate: Item {
            id: page
            required property var modelData
            required property int index
            width: pager.width
            height: pager.height
            CoverBackdrop {
                anchors.fill: parent
                seed: page.modelData.seed
                path: page.modelData.cover
                colors: root.dark
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(0.05, 0.05, 0.06, 0.94) }
                    GradientStop { position: 1; color: Qt.rgba(0.05, 0.05, 0.06, 0.35) }
                }
            }
            CoverArt {
                id: cover
                anchors.right: parent.right
                anchors.rightMargin: 28
                anchors.verticalCenter: parent.verticalCenter
                size: page.modelData.video ? 112 : 140
                aspect: page.modelData.video ? 2 / 3 : 1
                radius: 12
                shadow: true
                seed: page.modelData.seed
                path: page.modelData.cover
                colors: root.dark
            }
            Column {
                x: 28
                anchors.verticalCenter: parent.verticalCenter
                width: cover.x - 28 - 24
                spacing: 6
                Row {
                    spacing: 6
                    KvIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: KvIcons.regular(0xE1A0)
                        size: 14
                        color: root.dark.textSecondary
                    }
                    KvText {
                        objectName: "resumeKind"
                        style: KvType.overline
                        color: root.dark.textSecondary
                        text: page.modelData.kind
                    }
                }
                KvText {
                    objectName: "resumeTitle"
                    width: parent.width
                    style: KvType.titleLg
                    color: root.dark.text
                    elide: Text.ElideRight
                    text: page.modelData.title
                }
                KvText {
                    objectName: "resumeSubtitle"
                    width: parent.width
                    style: KvType.bodySm
                    color: root.dark.textSecondary
                    elide: Text.ElideRight
                    text: page.modelData.subtitle
                }
                Rectangle {
                    width: Math.min(300, parent.width)
                    height: 4
                    radius: 2
                    color: Qt.rgba(1, 1, 1, 0.16)
                    Rectangle {
                        width: parent.width * page.modelData.progress
                        height: parent.height
                        radius: 2
                        color: root.dark.play
                    }
                }
                Item { width: 1; height: 4 }
                Row {
                    id: buttons
                    spacing: 10
                    width: parent.width
                    PillButton {
                        size: "medium"
                        fill: colors.play
                        ink: colors.onPlay
                        hoverColor: "transparent"
                        objectName: "resumeButton"
                        colors: root.dark
                        icon: KvIcons.fill(0xE3D0)
                        label: page.modelData.resumeLabel
                        width: Math.min(implicitWidth, page.modelData.hasAlbum ? (buttons.width - 10) / 2 : buttons.width)
                        onTapped: root.resumeRequested(page.index)
                    }
                    PillButton {
                        objectName: "resumeAlbum"
                        size: "medium"
                        filled: false
                        outlineFill: Qt.rgba(colors.text.r, colors.text.g, colors.text.b, 0.06)
                        borderColor: Qt.rgba(colors.text.r, colors.text.g, colors.text.b, 0.16)
                        hoverColor: "transparent"
                        visible: page.modelData.hasAlbum
                        colors: root.dark
                        label: L10n.texts.homeOpenAlbum
                        width: Math.min(implicitWidth, (buttons.width - 10) / 2)
                        onTapped: root.albumRequested(page.index)
                    }
                }
            }
        }
    }
    // Rounds the clipped pages' corners: a frame in the page colour around the card's outline.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -12
        radius: 24 + 12
        color: "transparent"
        border.width: 12
        border.color: KvTheme.colors.background
    }
    Row {
        objectName: "resumeDots"
        visible: root.items.length >= 2
        x: 28
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        spacing: 6
        Repeater {
            model: root.items.length
            Pressable {
                id: dot
                required property int index
                readonly property bool current: pager.currentIndex === index
                objectName: "resumeDot" + index
                width: current ? 18 : 6
                height: 6
                radius: 3
                semanticLabel: (index + 1) + " / " + root.items.length
                onTapped: pager.currentIndex = index
                Behavior on width { NumberAnimation { duration: KvMotion.state } }
                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    color: "white"
                    opacity: dot.current ? 1 : 0.35
                    Behavior on opacity { NumberAnimation { duration: KvMotion.state } }
                }
            }
        }
    }
}
