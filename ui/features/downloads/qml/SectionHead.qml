// A section's head on the Get home: its title and a small text button.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Item {
    id: root
    property string title
    property string actionLabel
    signal action()

    implicitHeight: 32
    KvText {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.heading
        text: root.title
    }
    Pressable {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: link.implicitWidth + 16
        height: 28
        radius: 8
        hoverColor: KvTheme.colors.hover
        semanticLabel: root.actionLabel
        onTapped: root.action()
        KvText { id: link; anchors.centerIn: parent; style: KvType.label; color: KvTheme.colors.accentText; text: root.actionLabel }
    }
}
