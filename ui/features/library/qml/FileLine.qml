// One line of a health card: a file path (or a note) and a badge at the right, under a divider.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: root
    property string text
    property string badge
    property color badgeColor: KvTheme.colors.textMuted
    property bool note: false

    implicitHeight: 32
    Rectangle { width: parent.width; height: 1; color: KvTheme.colors.border }
    PathText {
        visible: !root.note
        width: root.width - (badgeText.visible ? badgeText.width + 10 : 0)
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.mono
        color: KvTheme.colors.textMuted
        path: root.text
    }
    KvText {
        visible: root.note
        width: root.width - (badgeText.visible ? badgeText.width + 10 : 0)
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.caption
        size: 12.5
        color: KvTheme.colors.textMuted
        elide: Text.ElideRight
        maximumLineCount: 1
        text: root.text
    }
    KvText {
        id: badgeText
        visible: root.badge.length > 0
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width * 0.5)
        horizontalAlignment: Text.AlignRight
        style: KvType.labelStrong
        size: 12.5
        color: root.badgeColor
        elide: Text.ElideRight
        maximumLineCount: 1
        text: root.badge
    }
}
