// A section title, bold and taking the width, with an optional link at its right.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: root
    property string title
    property string linkLabel
    signal linkTapped()
    implicitHeight: Math.max(heading.implicitHeight, link.implicitHeight)
    KvText {
        id: heading
        anchors.left: parent.left
        anchors.right: link.visible ? link.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.title
        font.weight: Font.Bold
        elide: Text.ElideRight
        text: root.title
    }
    HomeLink {
        id: link
        visible: root.linkLabel.length > 0
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        label: root.linkLabel
        onTapped: root.linkTapped()
    }
}
