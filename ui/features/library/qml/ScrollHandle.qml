// A vertical scroll bar for a Flickable: a thumb that follows the position and can be dragged.
import QtQuick
import Kestova.Design

Item {
    id: bar
    property Flickable flickable
    objectName: "scrollHandle"
    width: 10
    visible: flickable && flickable.visible && flickable.contentHeight > flickable.height
    readonly property real ratio: flickable ? Math.min(1, flickable.height / Math.max(1, flickable.contentHeight)) : 1
    readonly property real thumbHeight: Math.max(32, height * ratio)
    readonly property real travel: height - thumbHeight
    readonly property real range: flickable ? Math.max(1, flickable.contentHeight - flickable.height) : 1

    // Moves the view so that the thumb's top is at `y` (drags, tests).
    function scrollTo(y) {
        const f = Math.max(0, Math.min(1, y / Math.max(1, travel)))
        flickable.contentY = flickable.originY + f * range
    }

    Rectangle {
        id: thumb
        width: parent.width
        radius: width / 2
        height: bar.thumbHeight
        y: bar.flickable ? Math.max(0, Math.min(bar.travel, (bar.flickable.contentY - bar.flickable.originY) / bar.range * bar.travel)) : 0
        color: drag.pressed || drag.containsMouse ? KvTheme.colors.textMuted : KvTheme.colors.borderStrong
    }
    MouseArea {
        id: drag
        anchors.fill: parent
        hoverEnabled: true
        property real grab: 0
        onPressed: (m) => {
            grab = (m.y >= thumb.y && m.y <= thumb.y + thumb.height) ? m.y - thumb.y : thumb.height / 2
            bar.scrollTo(m.y - grab)
        }
        onPositionChanged: (m) => { if (pressed) bar.scrollTo(m.y - grab) }
    }
}
