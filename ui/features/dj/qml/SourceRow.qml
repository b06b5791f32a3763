// One row of the sources column: the name (dimmed and marked when its folder is not connected)
// and the number of tracks; the selected row is lit with a bar along its left edge.
import QtQuick
import Kestova.Dj

Hover {
    id: row
    property string name
    property int count: 0
    property bool selected: false
    property bool notConnected: false
    // The whole row as one text for assistive technology.
    property string label

    height: 26
    accessibleLabel: label
    Accessible.selected: selected

    Rectangle {
        anchors.fill: parent
        color: row.selected ? DjPro.darkerGrey : row.hovered ? DjPro.veryDarkGrey : "transparent"
    }
    Rectangle {
        visible: row.selected
        width: 2
        height: parent.height
        color: DjPro.lightGrey
    }
    DjText {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: countText.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        djStyle: DjPro.text(12, { weight: row.selected ? 700 : 500,
                                  c: row.notConnected ? DjPro.dimGrey : row.selected ? DjPro.white : DjPro.nearWhite })
        text: row.name
        Accessible.ignored: true
    }
    DjText {
        id: countText
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        djStyle: DjPro.mono(10, { c: DjPro.midGrey })
        text: String(row.count)
        Accessible.ignored: true
    }
}
