// A small document with a file extension on it, its bar coloured by the kind of media.
import QtQuick
import Kestova.ToolsStyle

Item {
    id: root

    property string ext
    property int kind: TkKind.Video
    property bool large: false

    implicitWidth: large ? 32 : 26
    implicitHeight: large ? 40 : 32
    width: implicitWidth
    height: implicitHeight

    DocPainter {
        anchors.fill: parent
        color: Tk.kindColor(root.kind)
    }

    TkText {
        objectName: "tkFormatExt"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.large ? 9 : 7
        horizontalAlignment: Text.AlignHCenter
        tk: Tk.text(Tk.formatTextSize(root.ext, root.large), { c: "#D9DADD", weight: 700, spacing: 0.2 })
        text: root.ext.toUpperCase()
        maximumLineCount: 1
    }
}
