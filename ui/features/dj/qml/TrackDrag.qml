// Dragging a track out of a row: while the pointer drags, a DragChip follows it with the offset
// the grabbed point had (within the chip's size) and carries the track, so that a deck or the
// queue (DropArea with the keys ["kestova/dj-track"]) takes it from `drop.source.track`. A missing
// track is not dragged. Put it in the row as a handler.
import QtQuick
import Kestova.Dj

DragHandler {
    id: drag
    // The track as QML holds it (the LibraryItem's map).
    property var track: null
    readonly property bool dragging: chip !== null
    property Item chip: null
    property point grab

    target: null
    enabled: track !== null && !track.missing
    onActiveChanged: {
        const row = drag.parent
        if (active) {
            const win = row ? row.Window.window : null
            if (!win || chip) return
            chip = chipComponent.createObject(win.contentItem, { track: drag.track, z: 1000000 })
            // The grabbed point's offset from the row, kept inside the chip so that the chip
            // stays under the pointer wherever the row was grabbed.
            const press = centroid.pressPosition
            grab = Qt.point(Math.min(press.x, chip.width - 6), Math.min(press.y, chip.height - 4))
            chip.x = centroid.scenePressPosition.x - grab.x
            chip.y = centroid.scenePressPosition.y - grab.y
            chip.Drag.hotSpot.x = grab.x
            chip.Drag.hotSpot.y = grab.y
            chip.Drag.active = true
        } else if (chip) {
            // The drop can change the list this row belongs to and so destroy the row (and this
            // handler) before the drop returns: let go of the chip first.
            const dropped = chip
            chip = null
            dropped.Drag.drop()
            dropped.destroy()
        }
    }
    onCentroidChanged: {
        if (!chip) return
        chip.x = centroid.scenePosition.x - grab.x
        chip.y = centroid.scenePosition.y - grab.y
    }
    property Component chipComponent: Component { DragChip {} }
    Component.onDestruction: if (chip) { chip.destroy(); chip = null }
}
