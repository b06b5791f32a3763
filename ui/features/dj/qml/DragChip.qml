// What follows the pointer while a track is dragged: the title in a small dark box. The chip is
// the drag's source: drop areas take `drop.source.track` (the LibraryItem as QML holds it) for the
// keys ["kestova/dj-track"].
import QtQuick
import Kestova.Dj

Rectangle {
    id: chip

    property var track: null

    objectName: "djDragChip"
    width: Math.min(Math.ceil(title.implicitWidth) + 20, 320)
    height: 26
    radius: 3
    color: DjPro.veryDarkGrey
    border.width: 1
    border.color: DjPro.lightGrey
    Drag.keys: ["kestova/dj-track"]
    Drag.source: chip

    DjText {
        id: title
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        verticalAlignment: Text.AlignVCenter
        djStyle: DjPro.text(12, { weight: 700, c: DjPro.white })
        text: chip.track ? chip.track.title : ""
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
