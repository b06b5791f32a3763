// The full page shown once the user refused the phone's media: it leads to the system settings.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.Library
import Kestova.L10n

Rectangle {
    id: page
    objectName: "accessDeniedView"
    signal openSettings()
    readonly property var t: L10n.texts
    color: KvTheme.colors.background

    KvText {
        id: title
        x: 24
        y: 24
        style: KvType.display
        text: page.t.dmMusic
    }
    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: (title.y + title.height) / 2
        width: Math.min(parent.width - 48, 420)
        spacing: 14
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 22
            color: Qt.rgba(KvTheme.colors.danger.r, KvTheme.colors.danger.g, KvTheme.colors.danger.b, 0.16)
            KvIcon {
                anchors.centerIn: parent
                icon: KvIcons.regular(0xE4E0)
                size: 32
                color: KvTheme.colors.danger
            }
        }
        KvText {
            width: parent.width
            style: KvType.title
            font.weight: Font.Black
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: page.t.dmDeniedTitle
        }
        KvText {
            width: parent.width
            style: KvType.body
            color: KvTheme.colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: page.t.dmDeniedText
        }
        PillButton {
            objectName: "deniedSettings"
            anchors.horizontalCenter: parent.horizontalCenter
            label: page.t.dmOpenSettings
            fill: KvTheme.colors.accent
            ink: KvTheme.onAccent
            onTapped: page.openSettings()
        }
    }
}
