// The screenshot settings page: the three global shortcuts with the recording of a new
// combination, the picture format, the timer, the folder, and the clipboard, preview, sound and
// cursor switches. Shown as the "capture" section of the settings and in the screenshot tool.
// Nothing shows while the settings are not loaded.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n
import Kestova.Settings
import Kestova.Capture

Column {
    id: page
    objectName: "captureSettingsView"
    readonly property var t: L10n.texts
    // The colour set: the app's in Settings, the tools' dark set in the tools workspace.
    property var colors: KvTheme.colors
    width: parent ? parent.width : 760
    spacing: 18
    visible: settings.loaded

    CaptureSettingsModel {
        id: settings
        onRecordingStarted: keyArea.forceActiveFocus()
    }

    // The header card with "Try it".
    Rectangle {
        width: page.width
        height: Math.max(88, header.implicitHeight + 36)
        radius: 16
        color: page.colors.surface
        border.color: page.colors.border
        Row {
            id: header
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Rectangle {
                width: 44; height: 44; radius: 12
                anchors.verticalCenter: parent.verticalCenter
                color: page.colors.accentSoft
                KvIcon { anchors.centerIn: parent; icon: 0xE69A; size: 22; color: page.colors.accent }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: page.width - 36 - 58 - tryIt.width - 14
                spacing: 3
                KvText { width: parent.width; style: KvType.heading; color: page.colors.text; text: page.t.capSetTitle; elide: Text.ElideRight }
                KvText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: KvType.caption
                    size: 12.5
                    color: page.colors.textMuted
                    text: page.t.capSetSubtitle
                }
            }
        }
        SettingsAction {
            colors: page.colors
            id: tryIt
            objectName: "captureTryIt"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            filled: true
            text: page.t.capTryIt
            onActivated: settings.tryIt()
        }
    }

    // Receives the keys while a combination is recorded.
    FocusScope {
        id: keyArea
        objectName: "captureKeyArea"
        width: 1; height: 1
        Keys.onPressed: (event) => { event.accepted = settings.key(event.key, event.modifiers) }
        Keys.onReleased: (event) => { event.accepted = settings.editing >= 0 }
        onActiveFocusChanged: if (!activeFocus && settings.editing >= 0) Qt.callLater(() => { if (settings.editing >= 0) keyArea.forceActiveFocus() })
    }

    SettingsGroup {
        colors: page.colors
        Repeater {
            model: settings.shortcuts
            SettingsRow {
                colors: page.colors
                id: row
                required property var modelData
                readonly property bool recording: settings.editing === modelData.index
                objectName: "captureShortcut" + modelData.index
                label: modelData.label
                description: modelData.hint
                Row {
                    spacing: 10
                    Rectangle {
                        visible: row.recording
                        anchors.verticalCenter: parent.verticalCenter
                        width: pressText.implicitWidth + 24
                        height: 30
                        radius: 15
                        color: "transparent"
                        border.width: 1.5
                        border.color: page.colors.accent
                        KvText {
                            id: pressText
                            anchors.centerIn: parent
                            style: KvType.label
                            color: page.colors.text
                            text: page.t.capPressKeys
                        }
                    }
                    Row {
                        visible: !row.recording
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Repeater {
                            model: row.modelData.caps
                            CaptureKeycap {
                                colors: page.colors
                                required property string modelData
                                text: modelData
                                textColor: row.modelData.failed ? page.colors.warning : page.colors.text
                                border.color: row.modelData.failed ? page.colors.warning : page.colors.borderStrong
                            }
                        }
                    }
                    SettingsAction {
                        colors: page.colors
                        objectName: "captureChange" + row.modelData.index
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.recording ? page.t.capCancel : page.t.capChange
                        onActivated: settings.edit(row.recording ? -1 : row.modelData.index)
                    }
                }
            }
        }
    }

    SettingsGroup {
        colors: page.colors
        SettingsRow {
            colors: page.colors
            label: page.t.capFormat
            description: page.t.capFormatHint
            PillSegment {
                colors: page.colors
                objectName: "captureFormat"
                options: [{ value: "png", label: "PNG" }, { value: "jpg", label: "JPG" }, { value: "webp", label: "WebP" }]
                selected: settings.format
                onChanged: (value) => settings.setFormat(value)
            }
        }
        SettingsRow {
            colors: page.colors
            label: page.t.capTimer
            description: page.t.capTimerHint
            PillSegment {
                colors: page.colors
                objectName: "captureTimer"
                options: [{ value: 0, label: page.t.capTimerNone },
                          { value: 3, label: page.t.fill("capSeconds", { n: "3" }) },
                          { value: 5, label: page.t.fill("capSeconds", { n: "5" }) },
                          { value: 10, label: page.t.fill("capSeconds", { n: "10" }) }]
                selected: settings.delay
                onChanged: (value) => settings.setDelay(value)
            }
        }
        SettingsRow {
            colors: page.colors
            label: page.t.capSaveTo
            Row {
                spacing: 10
                KvText {
                    objectName: "captureFolder"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(300, implicitWidth)
                    style: KvType.mono
                    size: 12
                    color: page.colors.textMuted
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    text: settings.folderText
                }
                SettingsAction { colors: page.colors; anchors.verticalCenter: parent.verticalCenter; text: page.t.capOpenFolder; onActivated: settings.openFolder() }
                SettingsAction { colors: page.colors; anchors.verticalCenter: parent.verticalCenter; text: page.t.capChange; onActivated: settings.changeFolder() }
            }
        }
        SettingsRow {
            colors: page.colors
            label: page.t.capCopyToClipboard
            description: page.t.capCopyHint
            KvSwitch { colors: page.colors; checked: settings.copy; semanticLabel: page.t.capCopyToClipboard; onToggled: (on) => settings.setCopy(on) }
        }
        SettingsRow {
            colors: page.colors
            label: page.t.capPreview
            description: page.t.capPreviewHint
            KvSwitch { colors: page.colors; checked: settings.preview; semanticLabel: page.t.capPreview; onToggled: (on) => settings.setPreview(on) }
        }
        SettingsRow {
            colors: page.colors
            label: page.t.capSound
            KvSwitch { colors: page.colors; checked: settings.sound; semanticLabel: page.t.capSound; onToggled: (on) => settings.setSound(on) }
        }
        SettingsRow {
            colors: page.colors
            label: page.t.capCursor
            KvSwitch { colors: page.colors; checked: settings.cursor; semanticLabel: page.t.capCursor; onToggled: (on) => settings.setCursor(on) }
        }
    }
}
