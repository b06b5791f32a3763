// The banner below the library's content while the phone's music is not readable: its one button
// asks for access the first time and leads to the system settings after that.
import QtQuick
import Kestova.Design
import Kestova.Views
import Kestova.Controls
import Kestova.Library
import Kestova.L10n

Rectangle {
    id: banner
    objectName: "deviceAccessBanner"
    property bool asked: false
    signal allow()
    signal openSettings()
    signal close()
    readonly property var t: L10n.texts

    implicitHeight: row.implicitHeight + 24
    height: implicitHeight
    radius: 14
    color: KvTheme.colors.surfaceRaised
    border.width: 1
    border.color: KvTheme.colors.border

    Row {
        id: row
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 14 - 6
        spacing: 12
        KvIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: KvIcons.regular(0xE33C)
            size: 22
            color: KvTheme.colors.accent
        }
        Column {
            width: row.width - 22 - closeButton.width - 2 * row.spacing
            spacing: 8
            KvText {
                width: parent.width
                style: KvType.heading
                wrapMode: Text.WordWrap
                text: banner.t.dmBannerTitle
            }
            PillButton {
                objectName: "bannerAction"
                label: banner.asked ? banner.t.dmOpenSettings : banner.t.dmAllow
                fill: KvTheme.colors.accent
                ink: KvTheme.onAccent
                onTapped: banner.asked ? banner.openSettings() : banner.allow()
            }
        }
        IconButton {
            id: closeButton
            objectName: "bannerClose"
            anchors.verticalCenter: parent.verticalCenter
            icon: KvIcons.regular(0xE4F6)
            label: banner.t.dmClose
            onTapped: banner.close()
        }
    }
}
