// A file path on one line: the folder part takes what room is left and is cut first; the file
// name keeps up to 75 % of the width.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: root

    property string path
    property var style: KvType.bodySm
    property color color: KvTheme.colors.textMuted

    readonly property var parts: KvViews.splitPath(path)
    implicitHeight: name.implicitHeight
    implicitWidth: folder.implicitWidth + name.implicitWidth

    KvText {
        id: folder
        visible: root.parts.folder.length > 0
        width: Math.max(0, Math.min(implicitWidth, root.width - name.width))
        style: root.style
        color: root.color
        text: root.parts.folder
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    KvText {
        id: name
        x: folder.visible ? folder.width : 0
        width: Math.min(implicitWidth, folder.visible ? root.width * 0.75 : root.width)
        style: root.style
        color: root.color
        text: root.parts.name
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
