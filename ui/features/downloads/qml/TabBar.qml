// The tabs of an analysis result: an icon and a label each, the current one underlined in the
// accent colour.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Item {
    id: root
    property var tabs: []   // [{ key, label, icon }]
    property string current
    property real tabHeight: 40
    signal chosen(string key)

    implicitHeight: tabHeight + 1
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: KvTheme.colors.divider }
    Row {
        spacing: 8
        Repeater {
            model: root.tabs
            Pressable {
                id: tabItem
                required property var modelData
                readonly property bool on: modelData.key === root.current
                objectName: "tab_" + modelData.key
                width: tabRow.implicitWidth + 24
                height: root.tabHeight
                selected: on
                semanticLabel: modelData.label
                onTapped: root.chosen(modelData.key)
                Row {
                    id: tabRow
                    anchors.centerIn: parent
                    spacing: 8
                    KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(tabItem.modelData.icon); size: 16; color: tabItem.on ? KvTheme.colors.text : KvTheme.colors.textMuted }
                    KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; color: tabItem.on ? KvTheme.colors.text : KvTheme.colors.textMuted; text: tabItem.modelData.label }
                }
                Rectangle { visible: tabItem.on; anchors.bottom: parent.bottom; width: parent.width; height: 2; color: KvTheme.accent }
            }
        }
    }
}
