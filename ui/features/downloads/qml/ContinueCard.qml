// A resume item on the Get home: a 16:9 cover with a play mark and the played fraction along its
// bottom edge, the title, and the time left (videos) or the artist line.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.Views

Pressable {
    id: root
    property var item: ({})
    signal triggered()

    implicitHeight: cover.height + 8 + texts.implicitHeight
    radius: 12
    semanticLabel: item.a11y || ""
    onTapped: root.triggered()

    CoverArt {
        id: cover
        size: root.width
        aspect: 16 / 9
        radius: 10
        seed: root.item.seed || 0
        path: root.item.cover || ""
        Rectangle {
            anchors.centerIn: parent
            width: 32
            height: 32
            radius: 16
            color: Qt.rgba(0, 0, 0, 0.55)
            KvIcon { anchors.centerIn: parent; icon: KvIcons.fill(0xE3D0); size: 16; color: "white" }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 3
            color: Qt.rgba(1, 1, 1, 0.25)
            Rectangle { width: parent.width * (root.item.progress || 0); height: parent.height; color: KvTheme.accent }
        }
    }
    Column {
        id: texts
        anchors.top: cover.bottom
        anchors.topMargin: 8
        width: parent.width
        spacing: 2
        KvText { width: parent.width; style: KvType.labelStrong; elide: Text.ElideRight; maximumLineCount: 1; text: root.item.title || "" }
        KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: root.item.line || "" }
    }
}
