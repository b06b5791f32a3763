// The compact layout's tabs: labels only, equal widths.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Rectangle {
    id: root
    property var tabs: []
    property string current
    signal chosen(string key)

    implicitHeight: 44
    radius: 22
    color: KvTheme.colors.surface
    border.width: 1
    border.color: KvTheme.colors.border
    Row {
        x: 4
        y: 4
        Repeater {
            model: root.tabs
            Pressable {
                id: seg
                required property var modelData
                readonly property bool on: modelData.key === root.current
                width: (root.width - 8) / root.tabs.length
                height: root.height - 8
                radius: height / 2
                selected: on
                semanticLabel: modelData.label
                onTapped: root.chosen(modelData.key)
                Rectangle { anchors.fill: parent; radius: parent.height / 2; color: seg.on ? KvTheme.colors.accentSoft : "transparent" }
                KvText { anchors.centerIn: parent; width: Math.min(implicitWidth, parent.width - 12); elide: Text.ElideRight; style: KvType.labelStrong; color: seg.on ? KvTheme.colors.accentText : KvTheme.colors.textSecondary; text: seg.modelData.label }
            }
        }
    }
}
