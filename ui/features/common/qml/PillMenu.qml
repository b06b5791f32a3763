// One value among a few, as a capsule button that opens a drop-down list in the window's overlay
// (never clipped by the card it sits in). `options` is a list of { value, label }; `label` names
// what is chosen ("Sort") for the tooltip and the accessible name. Choosing an entry, the selected
// one included, emits `changed` and closes the list; tapping the button again closes it.
import QtQuick
import Kestova.Design
import Kestova.Controls

Pressable {
    id: menu
    property var options: []
    property var selected
    property int icon: 0
    property string label
    readonly property bool open: popup.open
    signal changed(var value)

    readonly property string selectedLabel: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === selected) return options[i].label
        return ""
    }

    implicitWidth: content.implicitWidth + 24
    implicitHeight: 34
    radius: height / 2
    hoverColor: KvTheme.colors.hover
    semanticLabel: label + " : " + selectedLabel
    tooltip: label
    onTapped: popup.open = !popup.open

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: KvTheme.colors.border
    }
    Row {
        id: content
        anchors.centerIn: parent
        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: menu.icon; size: 18; color: KvTheme.colors.textSecondary; visible: menu.icon !== 0 }
        Item { width: menu.icon !== 0 ? 6 : 0; height: 1 }
        KvText {
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.labelStrong
            size: 13
            color: KvTheme.colors.textSecondary
            text: menu.selectedLabel
        }
        Item { width: 4; height: 1 }
        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE136); size: 16; color: KvTheme.colors.textSecondary }
    }

    OverlayPopup {
        id: popup
        objectName: "pillMenuPopup"
        anchorItem: menu
        popupWidth: Math.max(menu.width, 200)
        framed: false
        onDismissed: open = false

        Rectangle {
            width: popup.popupWidth
            height: entries.height + 12
            radius: 14
            color: KvTheme.colors.surfaceRaised
            border.width: 1
            border.color: KvTheme.colors.borderStrong
            Column {
                id: entries
                x: 6
                y: 6
                width: parent.width - 12
                Repeater {
                    model: menu.options
                    Pressable {
                        id: entry
                        required property var modelData
                        readonly property bool current: modelData.value === menu.selected
                        objectName: menu.objectName !== "" ? menu.objectName + "_" + modelData.value : ""
                        width: entries.width
                        height: 36
                        radius: 8
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: modelData.label
                        selected: current
                        onTapped: {
                            popup.open = false
                            menu.changed(modelData.value)
                        }
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 8
                            Item {
                                width: 18
                                height: 18
                                KvIcon { anchors.centerIn: parent; visible: entry.current; icon: KvIcons.regular(0xE182); size: 16; color: KvTheme.accent }
                            }
                            Item { width: 6; height: 1 }
                            KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.label; text: entry.modelData.label }
                        }
                    }
                }
            }
        }
    }
}
