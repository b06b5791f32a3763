// The full page that asks for the phone's media before the user meets an empty library: what the
// app reads and why, then one "Allow access" button, at the bottom on a tall screen.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.Covers
import Kestova.Library
import Kestova.L10n

Flickable {
    id: page
    objectName: "askAccessView"
    signal allow()
    readonly property var t: L10n.texts

    contentWidth: width
    contentHeight: column.height + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Rectangle { parent: page; anchors.fill: parent; z: -1; color: KvTheme.colors.background }

    Column {
        id: column
        x: 24
        y: 24
        width: page.width - 48
        spacing: 16

        Column {
            id: top
            width: parent.width
            spacing: 16
            KestovaLogo { width: 56; height: 56 }
            KvText {
                width: parent.width
                style: KvType.display
                wrapMode: Text.WordWrap
                text: page.t.dmAskTitle
                Accessible.role: Accessible.Heading
            }
            KvText {
                width: parent.width
                style: KvType.body
                color: KvTheme.colors.textSecondary
                wrapMode: Text.WordWrap
                text: page.t.dmAskText
            }
            Repeater {
                model: [
                    { icon: 0xE33C, title: page.t.dmMusicAudio, text: page.t.dmMusicAudioText, accent: false },
                    { icon: 0xE792, title: page.t.dmVideos, text: page.t.dmVideosText, accent: false },
                    { icon: 0xE0CE, title: page.t.dmNotifications, text: page.t.dmNotificationsText, accent: true }
                ]
                Rectangle {
                    required property var modelData
                    width: column.width
                    height: Math.max(44, texts.implicitHeight) + 24
                    radius: 14
                    color: "transparent"
                    border.width: 1
                    border.color: KvTheme.colors.border
                    KvIcon {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        icon: KvIcons.regular(modelData.icon)
                        size: 24
                        color: modelData.accent ? KvTheme.colors.accent : KvTheme.colors.play
                    }
                    Column {
                        id: texts
                        x: 52
                        width: parent.width - 52 - 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        KvText { width: parent.width; style: KvType.heading; wrapMode: Text.WordWrap; text: modelData.title }
                        KvText {
                            width: parent.width
                            style: KvType.bodySm
                            color: KvTheme.colors.textMuted
                            wrapMode: Text.WordWrap
                            text: modelData.text
                        }
                    }
                }
            }
        }
        // The page is at least the height available minus 72, so the button sits at the bottom.
        Item {
            width: 1
            height: Math.max(0, page.height - 72 - top.height - allow.height - 2 * column.spacing)
        }
        PillButton {
            id: allow
            objectName: "askAllow"
            width: parent.width
            implicitHeight: 48
            label: page.t.dmAllow
            fill: KvTheme.colors.accent
            ink: KvTheme.onAccent
            onTapped: page.allow()
        }
    }
}
