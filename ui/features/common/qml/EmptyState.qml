// Nothing to show: a tinted tile with an icon, a title, a message, actions and a footnote,
// centred and scrollable, at most 520 px wide.
import QtQuick
import Kestova.Design
import Kestova.Views

Flickable {
    id: root

    property int icon: 0
    property string title
    property string message
    property var actions: []
    property string footnote

    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 48)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        width: Math.min(520, root.width - 48)
        x: (root.width - width) / 2
        y: Math.max(24, (root.height - implicitHeight) / 2)

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 88; height: 88; radius: 24
            color: KvTheme.colors.playSoft
            KvIcon {
                anchors.centerIn: parent
                icon: root.icon
                size: 40
                color: KvTheme.colors.playText
            }
        }
        Item { width: 1; height: 22 }
        KvText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            style: KvType.display
            size: 24
            text: root.title
            color: KvTheme.colors.text
        }
        Item { width: 1; height: 10; visible: root.message.length > 0 }
        KvText {
            visible: root.message.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            style: KvType.body
            heightFactor: 1.6
            text: root.message
            color: KvTheme.colors.textMuted
        }
        Item { width: 1; height: 20; visible: root.actions.length > 0 }
        ActionRow {
            visible: root.actions.length > 0
            width: parent.width
            actions: root.actions
        }
        Item { width: 1; height: 18; visible: root.footnote.length > 0 }
        KvText {
            visible: root.footnote.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            style: KvType.caption
            text: root.footnote
            color: KvTheme.colors.textFaint
        }
    }
}
