// The bar under a page that has downloadable media: how many, and the button that opens the panel.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Rectangle {
    id: strip
    objectName: "downloadStrip"
    property int count: 0
    signal openPanel()
    readonly property var t: L10n.texts

    height: 52
    color: KvTheme.colors.surface
    Rectangle { width: parent.width; height: 1; color: KvTheme.colors.divider }

    KvIcon { id: mark; x: 16; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE20C); size: 18; color: KvTheme.colors.accent }
    KvText {
        objectName: "stripCount"
        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.labelStrong
        text: strip.t.plural("", strip.t.browserMediaFoundOne, strip.t.browserMediaFoundOther, strip.count)
    }
    Pressable {
        objectName: "stripOpen"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: openRow.implicitWidth + 32
        height: 34
        radius: 17
        semanticLabel: strip.t.fill("browserDownloadFound", { count: strip.count })
        onTapped: strip.openPanel()
        Rectangle { anchors.fill: parent; radius: 17; color: KvTheme.accent }
        Row {
            id: openRow
            anchors.centerIn: parent
            spacing: 6
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE20C); size: 16; color: KvTheme.onAccent }
            KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; color: KvTheme.onAccent; text: strip.t.browserChooseMedia }
        }
    }
}
