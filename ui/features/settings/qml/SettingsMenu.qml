// A pill showing the current choice; a tap opens the list of choices in the window's top layer (a
// tap outside or Escape closes it), the current one checked in the accent colour. Without
// `enabled` the pill has no caret and is inert.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Item {
    id: menu
    property string label
    property var choices: []   // [{value, text}]
    property var value
    property bool enabled: true
    signal chosen(var value)

    readonly property int currentIndex: {
        for (let i = 0; i < choices.length; ++i)
            if (choices[i].value === value) return i
        return -1
    }
    readonly property string shownText: currentIndex >= 0 ? choices[currentIndex].text
                                       : (choices.length > 0 ? choices[0].text : "")
    property bool open: false

    width: pill.width
    height: 34

    Pressable {
        id: pill
        objectName: "settingsMenuPill"
        width: Math.max(120, shown.implicitWidth + (menu.enabled ? 44 : 28))
        height: 34
        radius: 17
        enabled: menu.enabled
        semanticLabel: menu.label + " : " + menu.shownText
        onTapped: menu.open = !menu.open
        Rectangle {
            anchors.fill: parent
            radius: 17
            color: "transparent"
            border.color: KvTheme.colors.borderStrong
        }
        KvText {
            id: shown
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.label
            text: menu.shownText
            color: menu.enabled ? KvTheme.colors.text : KvTheme.colors.textMuted
        }
        KvIcon {
            visible: menu.enabled
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            icon: KvIcons.regular(0xE136)
            size: 14
            color: KvTheme.colors.textMuted
        }
    }
    OverlayPopup {
        id: list
        objectName: "settingsMenuList"
        anchorItem: pill
        alignRight: true
        open: menu.open
        // As wide as the longest choice (device names can be long), within the window's reach.
        popupWidth: Math.min(460, Math.max(pill.width, 180, column.widest + 34 + 14))
        onDismissed: menu.open = false
        Column {
            id: column
            width: parent.width
            property real widest: 0
            Repeater {
                model: menu.choices
                Pressable {
                    required property var modelData
                    required property int index
                    objectName: "settingsChoice:" + modelData.value
                    width: column.width
                    height: 34
                    semanticLabel: modelData.text
                    onTapped: { menu.open = false; menu.chosen(modelData.value) }
                    KvText {
                        x: 34
                        width: parent.width - 34 - 10
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: parent.modelData.text
                        onImplicitWidthChanged: column.widest = Math.max(column.widest, implicitWidth)
                        Component.onCompleted: column.widest = Math.max(column.widest, implicitWidth)
                    }
                    KvIcon {
                        visible: parent.index === menu.currentIndex
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        icon: KvIcons.regular(0xE182)
                        size: 16
                        color: KvTheme.colors.accent
                    }
                }
            }
        }
    }
}
