// The sound panel: the equalizer (on/off, one setting per output, presets, six bands), the
// playback speed and volume normalisation. It holds nothing: it shows SoundViewModel and every
// control calls it. The host gives the padding (12/14 in the now-playing tab, 20/16/20/24 in the
// phone sheet).
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Controls
import Kestova.Views
import Kestova.Playback

Item {
    id: root
    // The colour set it draws with: the theme's, or the dark player's fixed dark set.
    property var colors: KvTheme.colors
    objectName: "soundView"

    // The panel's switches: the shared switch at 40 x 24 in the play colour.
    component SoundToggle: KvSwitch {
        width: 40
        height: 24
        checkedColor: colors.play
        uncheckedColor: colors.hover
        knobCheckedColor: colors.onPlay
        selected: checked
        pressScale: 0.94
    }

    property real leftPadding: 12
    property real topPadding: 14
    property real rightPadding: 12
    property real bottomPadding: 14
    readonly property alias model: sound
    readonly property var bandLabels: ["60", "230", "910", "3,6k", "7k", "14k"]

    SoundViewModel { id: sound }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + root.topPadding + root.bottomPadding
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: root.leftPadding
            y: root.topPadding
            width: root.width - root.leftPadding - root.rightPadding

            // ---- header
            Item {
                width: parent.width
                height: Math.max(header.height, eqSwitch.height)
                Column {
                    id: header
                    width: parent.width - eqSwitch.width - 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    KvText { color: root.colors.text; style: KvType.heading; size: 15; text: L10n.texts.soundEqualizer }
                    KvText {
                        objectName: "soundCaption"
                        width: parent.width
                        style: KvType.caption
                        wrapMode: Text.Wrap
                        color: root.colors.textMuted
                        text: sound.unsupported ? L10n.texts.soundUnsupported : L10n.texts.soundAppliedToAll
                    }
                }
                SoundToggle {
                    colors: root.colors
                    id: eqSwitch
                    objectName: "equalizerSwitch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: sound.on && !sound.unsupported
                    interactive: !sound.unsupported
                    semanticLabel: L10n.texts.soundEqualizer
                    onToggled: (on) => sound.setEnabled(on)
                }
            }

            // ---- one setting per output
            Item { visible: sound.hasRoute; width: 1; height: 10 }
            Item {
                objectName: "perOutputRow"
                visible: sound.hasRoute
                width: parent.width
                height: Math.max(outputText.height, outputSwitch.height)
                Column {
                    id: outputText
                    width: parent.width - outputSwitch.width - 12
                    anchors.verticalCenter: parent.verticalCenter
                    KvText { color: root.colors.text; style: KvType.body; size: 14; text: L10n.texts.soundPerOutput }
                    KvText {
                        objectName: "setForCaption"
                        visible: sound.perOutput
                        width: parent.width
                        elide: Text.ElideRight
                        style: KvType.caption
                        color: root.colors.textMuted
                        text: L10n.texts.soundSetFor + sound.outputName
                    }
                }
                SoundToggle {
                    colors: root.colors
                    id: outputSwitch
                    objectName: "perOutputSwitch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: sound.perOutput
                    semanticLabel: L10n.texts.soundPerOutput
                    onToggled: (on) => sound.setPerOutput(on)
                }
            }

            // ---- presets and bands
            Item { width: 1; height: 14 }
            Column {
                objectName: "equalizerBlock"
                width: parent.width
                enabled: !sound.unsupported
                opacity: sound.unsupported ? 0.45 : 1
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: 5  // every preset but custom
                        SoundPill {
                            colors: root.colors
                            required property int index
                            objectName: "preset" + index
                            label: [L10n.texts.soundPresetFlat, L10n.texts.soundPresetBass, L10n.texts.soundPresetVoice,
                                    L10n.texts.soundPresetRock, L10n.texts.soundPresetClassic][index]
                            selected: sound.on && sound.preset === index
                            onTapped: sound.setPreset(index)
                        }
                    }
                }
                Item { width: 1; height: 18 }
                Row {
                    width: parent.width
                    height: 170
                    Repeater {
                        model: 6
                        EqBand {
                            colors: root.colors
                            required property int index
                            objectName: "band" + index
                            width: parent.width / 6
                            height: 170
                            helper: sound
                            label: root.bandLabels[index]
                            gain: sound.gains[index]
                            on: sound.on
                            onChanged: (g) => sound.setGain(index, g)
                        }
                    }
                }
            }

            // ---- speed
            Item { width: 1; height: 22 }
            KvText { color: root.colors.text; style: KvType.heading; size: 15; text: L10n.texts.soundSpeed }
            Item { width: 1; height: 10 }
            SoundSegmented {
                colors: root.colors
                objectName: "speedChoice"
                width: parent.width
                values: sound.speeds
                selectedValue: sound.rate
                labelOf: function (v) { return sound.speedLabel(v) }
                onChosen: (v) => sound.setSpeed(v)
            }

            // ---- normalisation
            Item { visible: sound.showNormalize; width: 1; height: 22 }
            Item {
                objectName: "normalizeRow"
                visible: sound.showNormalize
                width: parent.width
                height: Math.max(normText.height, normSwitch.height)
                Column {
                    id: normText
                    width: parent.width - normSwitch.width - 12
                    anchors.verticalCenter: parent.verticalCenter
                    KvText { color: root.colors.text; style: KvType.labelStrong; text: L10n.texts.soundNormalization }
                    KvText { style: KvType.caption; color: root.colors.textMuted; text: L10n.texts.soundNormalizationNote }
                }
                SoundToggle {
                    colors: root.colors
                    id: normSwitch
                    objectName: "normalizeSwitch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: sound.normalize
                    semanticLabel: L10n.texts.soundNormalization
                    onToggled: (on) => sound.setNormalize(on)
                }
            }
        }
    }
}
