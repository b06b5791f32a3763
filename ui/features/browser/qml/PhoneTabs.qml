// The tabs sheet: "Tabs" and a "New tab" pill, then one 56 px row per open tab following the live
// tab list. A row selects its tab and closes the sheet; its X closes that tab and the sheet stays.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n

Item {
    id: root
    objectName: "phoneTabs"

    property var model: null
    property real maxHeight: 600
    readonly property var t: L10n.texts

    signal newTabRequested()
    signal done()

    implicitHeight: header.height + 8 + Math.min(list.contentHeight, maxHeight - header.height - 8) + 16

    Item {
        id: header
        x: 16
        width: parent.width - 32
        height: 44
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.t.phoneBrowserTabsTitle
            textFormat: Text.PlainText
            font.family: KvType.title.font.family
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: KvTheme.colors.text
        }
        Pressable {
            objectName: "phoneTabsNew"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: newRow.implicitWidth + 28
            height: 36
            radius: 18
            semanticLabel: root.t.browserNewTab
            onTapped: root.newTabRequested()
            Rectangle { anchors.fill: parent; radius: 18; color: KvTheme.colors.accentSoft }
            Row {
                id: newRow
                anchors.centerIn: parent
                spacing: 6
                KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE3D4); size: 16; color: KvTheme.colors.accent }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.t.browserNewTab
                    textFormat: Text.PlainText
                    font.family: KvType.labelStrong.font.family
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: KvTheme.colors.accent
                    Accessible.ignored: true
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "phoneTabsList"
        x: 16
        y: header.height + 8
        width: parent.width - 32
        height: Math.min(contentHeight, root.maxHeight - y)
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: root.model ? root.model.tabs : []
        delegate: Pressable {
            id: row
            required property var modelData
            objectName: "phoneTab_" + modelData.id
            width: list.width
            height: 56
            radius: 14
            selected: modelData.active
            semanticLabel: modelData.label
            onTapped: { root.model.selectTab(modelData.id); root.done() }
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: row.modelData.active ? KvTheme.colors.currentRow : KvTheme.colors.surfaceRaised
                border.width: 1
                border.color: row.modelData.active ? KvTheme.colors.accent : KvTheme.colors.divider
            }
            KvIcon {
                id: kindIcon
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                size: 20
                icon: KvIcons.regular(row.modelData.kind === "history" ? 0xE1A0 : row.modelData.kind === "web" ? 0xE288 : 0xE2C2)
                color: row.modelData.active ? KvTheme.colors.accent : KvTheme.colors.textMuted
            }
            Column {
                anchors.left: kindIcon.right
                anchors.leftMargin: 12
                anchors.right: close.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: KvType.body.font.family
                    font.pixelSize: 15
                    font.weight: row.modelData.active ? Font.DemiBold : Font.Normal
                    color: KvTheme.colors.text
                    Accessible.ignored: true
                }
                Text {
                    visible: row.modelData.kind === "web"
                    width: parent.width
                    text: row.modelData.detail
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: KvType.mono.font.family
                    font.pixelSize: 12
                    color: KvTheme.colors.textMuted
                    Accessible.ignored: true
                }
            }
            IconButton {
                id: close
                objectName: "phoneTabClose_" + row.modelData.id
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 44; height: 44
                icon: KvIcons.regular(0xE4F6)
                iconSize: 18
                label: row.modelData.closeLabel
                onTapped: root.model.closeTab(row.modelData.id)
            }
        }
    }
}
