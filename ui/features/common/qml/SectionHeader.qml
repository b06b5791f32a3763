// The title over a section of a page: one line in the title style at 17, weight 800.
import QtQuick
import Kestova.Design

Item {
    id: root
    property string title

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    KvText {
        id: label
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        style: KvType.title
        size: 17
        font.weight: 800
        elide: Text.ElideRight
        maximumLineCount: 1
        text: root.title
    }
}
