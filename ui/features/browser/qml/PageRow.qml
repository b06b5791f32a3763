// One visited page or favourite: its time (history), its title and host (tapping opens it, the
// tooltip is the full address) and a button that removes it. All plain text.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Item {
    id: row
    property string title
    property string url
    property string host
    property string time
    property string removeLabel
    signal open()
    signal remove()

    height: 44

    KvText {
        id: clock
        visible: row.time !== ""
        width: 44
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.monoStyle(11.5, 500)
        color: KvTheme.colors.textMuted
        text: row.time
    }
    Pressable {
        anchors.left: clock.visible ? clock.right : parent.left
        anchors.right: removeButton.left
        anchors.rightMargin: 6
        height: parent.height
        radius: 10
        hoverColor: KvTheme.colors.hover
        semanticLabel: row.title
        tooltip: row.url
        onTapped: row.open()
        KvIcon { id: pageMark; x: 8; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE230); size: 16 }
        KvText {
            id: titleText
            anchors.left: pageMark.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width * 0.6)
            style: KvType.body
            maximumLineCount: 1
            elide: Text.ElideRight
            text: row.title
        }
        KvText {
            anchors.left: titleText.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.monoStyle(11.5, 400)
            color: KvTheme.colors.textMuted
            maximumLineCount: 1
            elide: Text.ElideRight
            text: row.host
        }
    }
    IconButton {
        id: removeButton
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        icon: KvIcons.regular(0xE4F6)
        iconSize: 14
        label: row.removeLabel
        onTapped: row.remove()
    }
}
