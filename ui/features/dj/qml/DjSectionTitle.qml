// A section's title across the full width: a line, the caption, a line; 6 of space below.
import QtQuick
import Kestova.Dj

Item {
    id: root

    property string text

    implicitHeight: caption.implicitHeight + 6
    implicitWidth: caption.implicitWidth
    Accessible.role: Accessible.Heading
    Accessible.name: text

    readonly property real _line: Math.max(0, (width - caption.width - 16) / 2)
    Rectangle {
        y: Math.round(caption.height / 2)
        width: root._line
        height: 1
        color: "#333333"
    }
    DjText {
        id: caption
        x: root._line + 8
        width: Math.min(implicitWidth, root.width)
        elide: Text.ElideRight
        maximumLineCount: 1
        djStyle: DjPro.cap()
        text: root.text
        Accessible.ignored: true
    }
    Rectangle {
        x: root._line + 8 + caption.width + 8
        y: Math.round(caption.height / 2)
        width: root._line
        height: 1
        color: "#333333"
    }
}
