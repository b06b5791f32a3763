// A pill button of the playlists page: primary (filled with the play colour, 42 px) or plain
// (outlined, 36 px); without an action it is inactive at half opacity.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property string label
    property int icon: 0
    property bool primary: false
    property bool expand: false

    implicitHeight: primary ? 42 : 36
    implicitWidth: content.implicitWidth + (primary ? 40 : 28)
    radius: 999
    semanticLabel: label
    opacity: actionable ? 1 : 0.5
    hoverColor: primary ? "transparent" : KvTheme.colors.hover

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.primary ? KvTheme.colors.play : "transparent"
        border.width: root.primary ? 0 : 1
        border.color: KvTheme.colors.borderStrong
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        KvIcon {
            visible: root.icon !== 0
            icon: root.icon
            size: root.primary ? 20 : 16
            color: root.primary ? KvTheme.colors.onPlay : KvTheme.colors.text
            anchors.verticalCenter: parent.verticalCenter
        }
        KvText {
            style: KvType.labelStrong
            size: root.primary ? 14 : 13
            color: root.primary ? KvTheme.colors.onPlay : KvTheme.colors.text
            text: root.label
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
