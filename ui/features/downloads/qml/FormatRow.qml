// One offer of the analysis: a radio mark, the quality, the detail, the badge and the size.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property var row: ({})
    property bool compact: false
    signal picked()

    height: compact ? 60 : 56
    radius: 10
    selected: row.selected === true
    semanticLabel: row.a11y || ""
    onTapped: root.picked()

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.row.selected ? KvTheme.colors.currentRow : KvTheme.colors.surface
        border.width: 1
        border.color: root.row.selected ? KvTheme.accent : KvTheme.colors.border
    }
    Rectangle {
        id: radio
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        radius: 9
        color: "transparent"
        border.width: 2
        border.color: root.row.selected ? KvTheme.accent : KvTheme.colors.borderStrong
        Rectangle { visible: root.row.selected === true; anchors.centerIn: parent; width: 8; height: 8; radius: 4; color: KvTheme.accent }
    }
    // Desktop: quality column, detail, badge, size column.
    Row {
        visible: !root.compact
        anchors.left: radio.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        KvText { width: 150; style: KvType.labelStrong; elide: Text.ElideRight; maximumLineCount: 1; text: root.row.quality || ""; anchors.verticalCenter: parent.verticalCenter }
        KvText {
            width: parent.width - 150 - 84 - 36 - (badge.visible ? badge.width + 12 : 0)
            anchors.verticalCenter: parent.verticalCenter
            font.family: KvType.mono.font.family
            size: 12
            color: KvTheme.colors.textMuted
            elide: Text.ElideRight
            maximumLineCount: 1
            text: root.row.detail || ""
        }
        Rectangle {
            id: badge
            visible: (root.row.badge || "").length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: badgeText.implicitWidth + 14
            height: 20
            radius: 10
            color: KvTheme.colors.accentSoft
            KvText { id: badgeText; anchors.centerIn: parent; style: KvType.captionStrong; size: 11; color: KvTheme.colors.accentText; text: root.row.badge || "" }
        }
        KvText { width: 84; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight; font.family: KvType.mono.font.family; size: 12.5; color: KvTheme.colors.textSecondary; text: root.row.size || "" }
    }
    // Compact: quality and badge over the detail, size at the right.
    Item {
        visible: root.compact
        anchors.left: radio.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - size.width - 8
            spacing: 2
            Row {
                spacing: 6
                KvText { style: KvType.labelStrong; text: root.row.quality || "" }
                KvText { visible: (root.row.badge || "").length > 0; anchors.verticalCenter: parent.verticalCenter; style: KvType.caption; size: 11; color: KvTheme.colors.accentText; text: root.row.badge || "" }
            }
            KvText { width: parent.width; font.family: KvType.mono.font.family; size: 11.5; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: root.row.detail || "" }
        }
        KvText { id: size; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; font.family: KvType.mono.font.family; size: 12; color: KvTheme.colors.textSecondary; text: root.row.size || "" }
    }
}
