// One tab: a spinner while it loads (else a page mark), its name, the count of media found and
// its close button. The active tab is highlighted and does nothing when tapped.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: chip
    property var tab: ({})
    signal select()
    signal close()

    width: 220
    height: 34
    radius: 10
    hoverColor: KvTheme.colors.hover
    semanticLabel: tab.label
    selected: tab.active
    actionable: !tab.active
    onTapped: chip.select()

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: chip.tab.active ? KvTheme.colors.surface : "transparent"
        border.width: chip.tab.active ? 1 : 0
        border.color: KvTheme.colors.border
    }
    Row {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Item {
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            KvIcon {
                anchors.centerIn: parent
                visible: chip.tab.loading
                icon: KvIcons.regular(0xE66C)
                size: 16
                color: KvTheme.colors.accent
                RotationAnimator on rotation { running: chip.tab.loading; from: 0; to: 360; duration: 900; loops: Animation.Infinite }
            }
            KvIcon { anchors.centerIn: parent; visible: !chip.tab.loading; icon: KvIcons.regular(0xE230); size: 16 }
        }
        KvText {
            objectName: "tabLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: chip.width - 10 - 24 - (badge.visible ? badge.width + 8 : 0) - 36
            style: KvType.label
            maximumLineCount: 1
            elide: Text.ElideRight
            color: chip.tab.active ? KvTheme.colors.text : KvTheme.colors.textSecondary
            text: chip.tab.label
        }
        Rectangle {
            id: badge
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.tab.mediaCount > 0
            width: Math.max(18, count.implicitWidth + 10)
            height: 18
            radius: 9
            color: KvTheme.colors.accentSoft
            KvText { id: count; anchors.centerIn: parent; style: KvType.captionStrong; color: KvTheme.colors.accentText; text: chip.tab.mediaCount }
        }
    }
    IconButton {
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 26
        height: 26
        iconSize: 14
        icon: KvIcons.regular(0xE4F6)
        label: chip.tab.closeLabel
        onTapped: chip.close()
    }
}
