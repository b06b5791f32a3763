// A centred message for empty or finished states: an icon, a title and, when given, a text.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: root
    property int icon: 0
    property string title
    property string text

    Column {
        width: Math.min(440, root.width - 48)
        anchors.centerIn: parent
        spacing: 10
        KvIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: root.icon
            size: 40
            color: KvTheme.colors.textFaint
        }
        KvText {
            width: parent.width
            style: KvType.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.title
        }
        KvText {
            width: parent.width
            visible: root.text.length > 0
            style: KvType.bodySm
            color: KvTheme.colors.textMuted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.text
        }
    }
}
