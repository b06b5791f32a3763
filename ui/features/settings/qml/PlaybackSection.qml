import QtQuick
import Kestova.Controls
import Kestova.Design
import Kestova.Views
import Kestova.L10n
import Kestova.Shell
import Kestova.Alarm

Column {
    id: section
    property QtObject model
    readonly property var t: L10n.texts
    readonly property var p: model.playback
    readonly property bool engine: model.hasEngine
    visible: p.resume !== undefined
    width: parent ? parent.width : 600
    spacing: 22

    component Toggle: KvSwitch {
        property string field
        checked: section.p[field] === true
        onToggled: (on) => section.model.setPlayback(field, on)
    }

    SettingsGroup {
        title: section.t.settingsGroupEngine
        SettingsRow {
            label: section.t.settingsEngine
            description: section.t.settingsEngineDescription
            SettingsMenu { label: section.t.settingsEngine; choices: section.model.choices.engine; value: "builtin"; enabled: false }
        }
        SettingsRow {
            label: section.t.settingsAudioOutput
            description: section.t.settingsAudioOutputDescription
            SettingsMenu {
                objectName: "audioOutputMenu"
                label: section.t.settingsAudioOutput
                choices: section.model.choices.audioOutput
                value: section.p.audioOutput
                enabled: section.engine && section.model.choices.audioOutput.length >= 2
                onChosen: (v) => section.model.setPlayback("audioOutput", v)
            }
        }
        SettingsRow {
            visible: section.engine
            label: section.t.settingsExclusive
            description: section.t.settingsExclusiveDescription
            Toggle { field: "exclusiveAudio"; semanticLabel: section.t.settingsExclusive }
        }
    }
    SettingsGroup {
        title: section.t.settingsGroupContinuity
        SettingsRow {
            label: section.t.settingsResume
            description: section.t.settingsResumeDescription
            Toggle { field: "resume"; semanticLabel: section.t.settingsResume }
        }
        SettingsRow {
            label: section.t.settingsAlarm
            description: section.t.settingsAlarmDescription
            SettingsAction {
                objectName: "alarmAction"
                text: alarm.nextRingShort
                onActivated: section.model.go("/listen/alarm")
                AlarmScreenModel { id: alarm }
            }
        }
        SettingsRow {
            label: section.t.settingsSmartShuffle
            description: section.t.settingsSmartShuffleDescription
            Toggle { field: "smartShuffle"; semanticLabel: section.t.settingsSmartShuffle }
        }
        SettingsRow {
            label: section.t.settingsAutoplay
            description: section.t.settingsAutoplayDescription
            Toggle { field: "autoplay"; semanticLabel: section.t.settingsAutoplay }
        }
        SettingsRow {
            visible: section.engine
            label: section.t.settingsGapless
            description: section.t.settingsGaplessDescription
            Toggle { field: "gapless"; semanticLabel: section.t.settingsGapless }
        }
        SettingsRow {
            objectName: "crossfadeRow"
            visible: section.model.canCrossfade
            label: section.t.settingsCrossfade
            description: section.p.exclusiveAudio === true ? section.t.settingsCrossfadeExclusive : section.t.settingsCrossfadeDescription
            SettingsMenu {
                label: section.t.settingsCrossfade
                choices: section.model.choices.crossfade
                value: section.p.crossfadeSecs
                enabled: section.p.exclusiveAudio !== true
                onChosen: (v) => section.model.setPlayback("crossfadeSecs", v)
            }
        }
        SettingsRow {
            visible: section.engine
            label: section.t.settingsNormalize
            description: section.t.settingsNormalizeDescription
            Toggle { field: "normalize"; semanticLabel: section.t.settingsNormalize }
        }
    }
    SettingsGroup {
        title: section.t.settingsGroupVideo
        SettingsRow {
            visible: section.engine
            label: section.t.settingsHardwareDecoding
            description: section.t.settingsHardwareDecodingDescription
            Toggle { field: "hardwareDecoding"; semanticLabel: section.t.settingsHardwareDecoding }
        }
        SettingsRow {
            label: section.t.settingsSubtitles
            description: section.t.settingsSubtitlesDescription
            SettingsMenu { label: section.t.settingsSubtitles; choices: section.model.choices.subtitles; value: section.p.subtitleLanguage
                           onChosen: (v) => section.model.setPlayback("subtitleLanguage", v) }
        }
        SettingsRow {
            visible: section.engine
            label: section.t.settingsSidecar
            description: section.t.settingsSidecarDescription
            Toggle { field: "sidecarSubtitles"; semanticLabel: section.t.settingsSidecar }
        }
    }

    // "Online listening", from the online sources' module when it is linked in.
    Loader {
        objectName: "onlineSettingsLoader"
        width: section.width
        source: ShellResources.url("qrc:/Kestova/Online/OnlineSettingsGroup.qml")
        active: source.toString() !== ""
    }
}
