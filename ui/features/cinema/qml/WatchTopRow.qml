// The watch screen's top row: the back button, the title (in phone mode with the technical line
// under it) and "Listen only" while there is an entry.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Cinema

Item {
    id: top
    required property WatchModel vm
    readonly property var t: L10n.texts
    readonly property var colors: KvTheme.darkColors
    property bool shaded: false  // a shade of its own, for the windowed layout's picture edge
    height: 64

    Rectangle {
        visible: top.shaded
        width: parent.width
        height: parent.height + 24
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.6) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        id: backButton
        objectName: "watchBack"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 20
        color: Qt.rgba(0, 0, 0, 0.45)
        IconButton {
            anchors.fill: parent
            icon: KvIcons.regular(0xE058)
            iconSize: 20
            iconColor: top.colors.text
            label: top.t.watBack
            onTapped: top.vm.leave()
        }
    }
    Column {
        x: backButton.x + backButton.width + 12
        width: (listen.visible ? listen.x - 12 : top.width - 16) - x
        anchors.verticalCenter: parent.verticalCenter
        KvText {
            objectName: "watchTitle"
            width: parent.width
            elide: Text.ElideRight
            maximumLineCount: 1
            style: KvType.title
            size: 17
            text: top.vm.title
            color: top.colors.text
        }
        KvText {
            visible: !top.vm.desktop && text !== ""
            width: parent.width
            elide: Text.ElideRight
            style: KvType.monoStyle(10.5, 500)
            text: top.vm.techLine
            color: top.colors.textSecondary
        }
    }
    Rectangle {
        id: listen
        objectName: "watchListenOnly"
        visible: top.vm.hasEntry
        x: top.width - width - 16
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 20
        color: Qt.rgba(0, 0, 0, 0.45)
        IconButton {
            anchors.fill: parent
            icon: KvIcons.regular(0xE2A6)
            iconSize: 20
            iconColor: top.colors.text
            label: top.t.watListenOnly
            onTapped: top.vm.listenOnly()
        }
    }
}
