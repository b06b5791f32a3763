// The downloads section: the download folder, parallel downloads, resource mode, default formats,
// speed limit and subtitles, then the media tools with their install and update actions.
// DownloadSettingsModel decides; nothing shows until the core's settings arrived.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n
import Kestova.Settings

Item {
    id: section
    objectName: "downloadSettings"
    property QtObject model  // the settings screen's model (unused here; every section takes it)
    readonly property var t: L10n.texts
    width: parent ? parent.width : 600
    height: dl.ready ? column.height : 0

    DownloadSettingsModel { id: dl; host: section }

    // One button of the stepper.
    component StepButton: Pressable {
        id: step
        property string word
        property string label
        property int glyph
        width: 34; height: 34; radius: 17
        opacity: enabled ? 1 : 0.4
        semanticLabel: label + " · " + word
        tooltip: word
        Rectangle { anchors.fill: parent; radius: 17; color: "transparent"; border.color: KvTheme.colors.borderStrong }
        KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(step.glyph); size: 14; color: KvTheme.colors.text }
    }

    // "Fewer", the value, "More"; a disabled button at 40 % opacity.
    component Stepper: Row {
        id: stepper
        property int value
        property int maximum
        property string label
        signal change(int value)
        spacing: 6
        StepButton {
            objectName: "stepFewer"
            word: section.t.dlFewer
            label: stepper.label
            glyph: 0xE32A
            enabled: stepper.value >= 2
            onTapped: stepper.change(stepper.value - 1)
        }
        KvText {
            objectName: "stepValue"
            width: 28
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            style: KvType.mono
            text: String(stepper.value)
        }
        StepButton {
            objectName: "stepMore"
            word: section.t.dlMore
            label: stepper.label
            glyph: 0xE3D4
            enabled: stepper.value < stepper.maximum
            onTapped: stepper.change(stepper.value + 1)
        }
    }

    Column {
        id: column
        visible: dl.ready
        width: section.width
        spacing: 18

        SettingsGroup {
            SettingsRow {
                label: section.t.dlSaveTo
                description: dl.downloadDir
                Row {
                    spacing: 8
                    SettingsAction { objectName: "dlOpenFolder"; text: section.t.dlOpenFolder; onActivated: dl.openFolder() }
                    SettingsAction { objectName: "dlChangeFolder"; text: section.t.dlChange; onActivated: dl.changeFolder() }
                }
            }
            SettingsRow {
                label: section.t.dlConcurrency
                description: section.t.dlConcurrencyNote
                Stepper {
                    objectName: "dlConcurrency"
                    value: dl.concurrency
                    maximum: dl.concurrencyMax
                    label: section.t.dlConcurrency
                    onChange: (v) => dl.setConcurrency(v)
                }
            }
            SettingsRow {
                label: section.t.dlResourceMode
                description: dl.resourceText
                PillSegment {
                    objectName: "dlResourceMode"
                    options: dl.modeChoices
                    selected: dl.resourceMode
                    onChanged: (v) => dl.setResourceMode(v)
                }
            }
            SettingsRow {
                label: section.t.dlVideoQuality
                description: section.t.dlVideoNote
                SettingsMenu {
                    objectName: "dlVideoMenu"
                    label: section.t.dlVideoQuality
                    choices: dl.videoChoices
                    value: dl.videoHeight
                    onChosen: (v) => dl.setVideoHeight(v)
                }
            }
            SettingsRow {
                label: section.t.dlAudioFormat
                SettingsMenu {
                    objectName: "dlAudioMenu"
                    label: section.t.dlAudioFormat
                    choices: dl.audioChoices
                    value: dl.audio
                    onChosen: (v) => dl.setAudio(v)
                }
            }
            SettingsRow {
                label: section.t.dlSpeedLimit
                description: section.t.dlSpeedNote
                SettingsMenu {
                    objectName: "dlSpeedMenu"
                    label: section.t.dlSpeedLimit
                    choices: dl.speedChoices
                    value: dl.speedLimit
                    onChosen: (v) => dl.setSpeedLimit(v)
                }
            }
            SettingsRow {
                label: section.t.dlSubtitles
                description: section.t.dlSubtitlesNote
                KvSwitch {
                    objectName: "dlSubtitles"
                    checked: dl.subtitles
                    Accessible.name: section.t.dlSubtitles
                    onToggled: (on) => dl.setSubtitles(on)
                }
            }
        }

        SettingsGroup {
            objectName: "dlTools"
            visible: dl.tools.length > 0
            title: section.t.dlTools
            Repeater {
                model: dl.tools
                SettingsRow {
                    id: toolRow
                    required property var modelData
                    objectName: "dlTool:" + modelData.id
                    label: modelData.name
                    description: modelData.description
                    Row {
                        spacing: 10
                        SettingsAction {
                            visible: !toolRow.modelData.present
                            objectName: "dlToolDownload"
                            text: dl.installing ? section.t.dlToolDownloading : section.t.dlDownload
                            enabled: !dl.installing
                            onActivated: dl.installTools()
                        }
                        KvText {
                            visible: toolRow.modelData.present
                            anchors.verticalCenter: parent.verticalCenter
                            style: KvType.label
                            color: KvTheme.colors.accentText
                            text: toolRow.modelData.included ? section.t.dlIncluded : section.t.dlInstalled
                        }
                        SettingsAction {
                            visible: toolRow.modelData.extractor
                            objectName: "dlToolCheck"
                            text: dl.checking ? section.t.dlChecking : section.t.dlCheckUpdates
                            enabled: !dl.checking
                            onActivated: dl.checkExtractorUpdate()
                        }
                    }
                }
            }
        }
    }
}
