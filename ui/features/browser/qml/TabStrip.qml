// The tabs of the browser, in the core's order, and the new-tab button.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Rectangle {
    id: strip
    property var tabs: []
    // The active tab's place in `tabs` (-1: none); it is kept in view.
    property int activeIndex: -1
    signal newTab()
    signal select(int id)
    signal close(int id)

    implicitHeight: 44
    color: KvTheme.colors.chrome

    ListView {
        id: list
        objectName: "tabList"
        x: 8
        y: 6
        width: Math.min(contentWidth, parent.width - 64)
        height: 34
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        // The wheel (below) scrolls the strip; a drag would fight the chips' taps.
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        model: strip.tabs
        onCountChanged: strip.keepActiveInView()
        onWidthChanged: strip.keepActiveInView()
        delegate: TabChip {
            required property var modelData
            tab: modelData
            onSelect: strip.select(modelData.id)
            onClose: strip.close(modelData.id)
        }
    }
    // Either wheel axis moves the tabs sideways, within their bounds.
    WheelHandler {
        target: null
        onWheel: (event) => {
            const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
            const end = Math.max(0, list.contentWidth - list.width)
            list.contentX = Math.max(0, Math.min(end, list.contentX - delta))
        }
    }
    onActiveIndexChanged: keepActiveInView()
    function keepActiveInView() {
        if (activeIndex >= 0 && activeIndex < list.count) Qt.callLater(() => list.positionViewAtIndex(strip.activeIndex, ListView.Contain))
    }

    IconButton {
        objectName: "newTabButton"
        anchors.left: list.right
        anchors.leftMargin: 6
        anchors.verticalCenter: list.verticalCenter
        icon: KvIcons.regular(0xE3D4)
        label: L10n.texts.browserNewTabKey
        onTapped: strip.newTab()
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: KvTheme.colors.divider }
}
