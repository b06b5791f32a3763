// A quick tile of the Get home: an icon box, a one-line title and a subtitle of up to two lines.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property int icon: 0
    property string title
    property string subtitle
    signal triggered()

    height: 94
    radius: 14
    semanticLabel: title
    hoverColor: KvTheme.colors.hover
    onTapped: root.triggered()

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: KvTheme.colors.surface
        border.width: 1
        border.color: KvTheme.colors.border
    }
    Rectangle {
        id: box
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 10
        color: KvTheme.colors.accentSoft
        KvIcon { anchors.centerIn: parent; icon: root.icon; size: 20; color: KvTheme.colors.accentText }
    }
    Column {
        anchors.left: box.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        KvText {
            width: parent.width
            style: KvType.labelStrong
            elide: Text.ElideRight
            maximumLineCount: 1
            text: root.title
        }
        KvText {
            width: parent.width
            style: KvType.caption
            color: KvTheme.colors.textMuted
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
            text: root.subtitle
        }
    }
}
