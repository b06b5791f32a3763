// The tabs of the browser, in the core's order, and the new-tab button.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Rectangle {
    id: strip
    property var tabs: []
    signal newTab()
    signal select(int id)
    signal close(int id)

    implicitHeight: 44
    color: KvTheme.colors.chrome

    ListView {
        id: list
        x: 8
        y: 6
        width: Math.min(contentWidth, parent.width - 64)
        height: 34
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        interactive: contentWidth > width
        model: strip.tabs
        delegate: TabChip {
            required property var modelData
            tab: modelData
            onSelect: strip.select(modelData.id)
            onClose: strip.close(modelData.id)
        }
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
