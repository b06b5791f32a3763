// The settings: a 232 px navigation column beside the page of the chosen section ("/settings" and
// an unknown section show the general section).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n
import Kestova.Settings

Item {
    id: screen
    objectName: "settingsScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts

    SettingsModel {
        id: settings
        section: screen.params && screen.params.section ? screen.params.section : ""
    }

    Rectangle {
        id: nav
        width: 232
        height: parent.height
        color: KvTheme.colors.chrome
        Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: KvTheme.colors.divider }
        Flickable {
            anchors.fill: parent
            contentHeight: navColumn.height + 24
            clip: true
            Column {
                id: navColumn
                x: 12; y: 16
                width: nav.width - 24
                spacing: 2
                Pressable {
                    objectName: "settingsBack"
                    width: parent.width; height: 36; radius: 10
                    hoverColor: KvTheme.colors.hover
                    semanticLabel: screen.t.settingsBack
                    onTapped: settings.back()
                    KvIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE058); size: 16; color: KvTheme.colors.textSecondary }
                    KvText { x: 34; anchors.verticalCenter: parent.verticalCenter; style: KvType.label; color: KvTheme.colors.textSecondary; text: screen.t.settingsBack }
                }
                KvText { leftPadding: 10; topPadding: 10; bottomPadding: 12; style: KvType.title; size: 22; text: screen.t.settingsTitle }
                Repeater {
                    model: settings.sections
                    Pressable {
                        required property var modelData
                        objectName: "settingsNav:" + modelData.name
                        width: navColumn.width; height: 38; radius: 10
                        selected: modelData.selected
                        actionable: !modelData.selected
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: modelData.label
                        onTapped: settings.open(modelData.name)
                        Rectangle {
                            anchors.fill: parent; radius: 10
                            visible: parent.modelData.selected
                            color: KvTheme.colors.surface
                            border.color: KvTheme.colors.border
                        }
                        KvText {
                            x: 12; anchors.verticalCenter: parent.verticalCenter
                            style: parent.modelData.selected ? KvType.labelStrong : KvType.label
                            color: parent.modelData.selected ? KvTheme.colors.text : KvTheme.colors.textSecondary
                            text: parent.modelData.label
                        }
                    }
                }
            }
        }
    }

    Flickable {
        id: page
        objectName: "settingsPage"
        anchors.left: nav.right
        anchors.right: parent.right
        height: parent.height
        contentHeight: pageColumn.height + 64
        clip: true
        Column {
            id: pageColumn
            width: Math.min(760, page.width - 80)
            x: Math.max(40, (page.width - width) / 2)
            y: 32
            spacing: 18
            KvText { objectName: "settingsTitle"; style: KvType.display; text: settings.title }
            // The section's stored preferences could not be read: it shows this in place of its
            // controls, and nothing is saved.
            ErrorCard {
                objectName: "settingsUnread"
                width: parent.width
                visible: (settings.current === "appearance" && settings.appearanceFailed)
                         || (settings.current === "playback" && settings.playbackFailed)
                tone: "warning"
                title: L10n.texts.settingsUnreadTitle
                message: L10n.texts.settingsUnreadMessage
                detail: ""
                actions: [{ label: L10n.texts.retry, primary: true, onTap: function() { settings.reloadPreferences() } }]
                copyLabel: ""
            }
            // The screenshot settings belong to the capture feature; loaded by address.
            Loader {
                width: parent.width
                active: settings.current === "capture"
                visible: active
                source: active ? "qrc:/Kestova/Capture/CaptureSettingsView.qml" : ""
            }
            Loader {
                width: parent.width
                active: settings.current !== "capture"
                visible: active
                sourceComponent: {
                    switch (settings.current) {
                    case "general": return general
                    case "appearance": return appearance
                    case "playback": return playback
                    case "library": return library
                    case "downloads": return downloads
                    case "shortcuts": return shortcuts
                    case "extension": return extension
                    case "data": return data
                    case "updates": return updates
                    case "about": return about
                    default: return later
                    }
                }
            }
        }
    }

    Component { id: general; GeneralSection { model: settings } }
    Component { id: appearance; AppearanceSection { model: settings } }
    Component { id: playback; PlaybackSection { model: settings } }
    Component { id: library; LibrarySection { model: settings } }
    Component { id: downloads; DownloadSettings { model: settings } }
    Component { id: shortcuts; ShortcutsView {} }
    Component { id: extension; ExtensionSection { model: settings } }
    Component { id: data; DataSection { model: settings } }
    Component { id: updates; UpdatesSettings { model: settings } }
    Component { id: about; AboutSection { model: settings } }
    Component {
        id: later
        KvText { style: KvType.body; color: KvTheme.colors.textMuted; text: screen.t.settingsNotYet }
    }
}
