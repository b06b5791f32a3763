// "/listen/focus/player": the player of the queue's current entry for spoken material: skips of
// 10 s back and 30 s forward, remembered speeds, bookmarks with markers on the bar, the time the
// file ends at the current speed, the sleep timer, voice boost, and the side panel.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Covers
import Kestova.Focus

FocusScope {
    id: screen
    objectName: "focusPlayerScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property bool compact: vm.compact

    FocusPlayerModel {
        id: vm
        host: screen
        width: screen.width
        onNotice: (text) => KvToasts.show(screen, text)
    }
    FocusNoteDialog { id: noteDialog; onSaved: (at, text) => vm.saveNote(at, text) }

    focus: true
    Component.onCompleted: Qt.callLater(function() { keys.forceActiveFocus() })

    KvText {
        objectName: "focusNothingPlaying"
        visible: !vm.hasEntry
        anchors.centerIn: parent
        style: KvType.heading
        color: KvTheme.colors.textMuted
        text: screen.t.fcNothingPlaying
    }

    Item {
        id: keys
        objectName: "focusPlayerKeys"
        anchors.fill: parent
        visible: vm.hasEntry
        focus: true
        Keys.onPressed: (event) => { event.accepted = vm.key(event.key, event.modifiers, event.isAutoRepeat) }

        Flickable {
            id: scroller
            anchors.fill: parent
            anchors.rightMargin: screen.compact ? 0 : 380
            contentHeight: main.height + (screen.compact ? 20 + 420 + 24 : 48)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: main
                x: screen.compact ? 16 : 40
                y: screen.compact ? 12 : 24
                width: scroller.width - 2 * x
                spacing: 22

                BackPill {
                    objectName: "focusPlayerBack"
                    label: screen.compact ? screen.t.navFocus : screen.t.navPodcasts
                    onTapped: vm.leave()
                }

                Row {
                    width: parent.width
                    spacing: 20
                    CoverArt { id: cover; size: screen.compact ? 112 : 168; radius: 16; seed: vm.seed; path: vm.cover }
                    Column {
                        anchors.verticalCenter: cover.verticalCenter
                        width: parent.width - cover.width - 20
                        spacing: 6
                        KvText { objectName: "focusHeader"; visible: text !== ""; width: parent.width; style: KvType.overline; color: KvTheme.colors.accentText; elide: Text.ElideRight; text: vm.headerLine }
                        KvText { objectName: "focusTitle"; width: parent.width; style: KvType.title; wrapMode: Text.Wrap; maximumLineCount: 3; elide: Text.ElideRight; text: vm.title }
                        KvText { width: parent.width; style: KvType.bodySm; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: vm.albumLine }
                    }
                }

                Column {
                    width: parent.width
                    spacing: 6
                    Item {
                        width: parent.width
                        height: 26
                        TrackBar {
                            id: bar
                            objectName: "focusPosition"
                            anchors.fill: parent
                            value: vm.fraction
                            interactive: vm.seekable
                            step: vm.barStep
                            semanticLabel: screen.t.fcPosition
                            semanticValue: vm.valueText
                            onMoveEnded: (f) => vm.seekFraction(f)
                        }
                        Repeater {
                            model: vm.markers
                            Rectangle {
                                required property var modelData
                                width: 9
                                height: 9
                                rotation: 45
                                x: modelData * bar.width - 5
                                anchors.verticalCenter: parent.verticalCenter
                                color: KvTheme.colors.accent
                                enabled: false
                            }
                        }
                    }
                    Item {
                        width: parent.width
                        height: 18
                        KvText { style: KvType.monoStyle(11.5, 500); color: KvTheme.colors.textMuted; text: vm.elapsedText }
                        KvText { objectName: "focusEndsAt"; anchors.horizontalCenter: parent.horizontalCenter; style: KvType.monoStyle(11.5, 500); color: KvTheme.colors.textMuted; text: vm.endsText }
                        KvText { anchors.right: parent.right; style: KvType.monoStyle(11.5, 500); color: KvTheme.colors.textMuted; text: vm.remainingText }
                    }
                }

                Flow {
                    width: parent.width
                    spacing: 18
                    Row {
                        spacing: 14
                        height: 72
                        SkipButton { anchors.verticalCenter: parent.verticalCenter; objectName: "focusBack10"; seconds: 10; forward: false; label: screen.t.fcBack10; onTapped: vm.skip(-10) }
                        PlayPauseButton {
                            objectName: "focusPlay"
                            anchors.verticalCenter: parent.verticalCenter
                            diameter: 72
                            iconSize: 30
                            playing: vm.playing
                            playLabel: screen.t.fcPlay
                            pauseLabel: screen.t.fcPause
                            onPressed: vm.togglePlay()
                        }
                        SkipButton { anchors.verticalCenter: parent.verticalCenter; objectName: "focusForward30"; seconds: 30; forward: true; label: screen.t.fcForward30; onTapped: vm.skip(30) }
                    }
                    Rectangle { visible: !screen.compact; width: 1; height: 56; y: 8; color: KvTheme.colors.divider }
                    Column {
                        spacing: 6
                        KvText { style: KvType.caption; color: KvTheme.colors.textMuted; text: screen.t.fcSpeed }
                        Row {
                            spacing: 6
                            Repeater {
                                model: vm.speeds
                                Pressable {
                                    id: pill
                                    required property var modelData
                                    required property int index
                                    objectName: "focusSpeed_" + index
                                    width: speedText.width + 20
                                    height: 32
                                    radius: 16
                                    selected: modelData.selected
                                    hoverColor: KvTheme.colors.hover
                                    semanticLabel: modelData.semantic
                                    onTapped: vm.setSpeed(modelData.value)
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 16
                                        color: pill.modelData.selected ? KvTheme.colors.play : "transparent"
                                        border.width: pill.modelData.selected ? 0 : 1
                                        border.color: KvTheme.colors.border
                                    }
                                    KvText { id: speedText; anchors.centerIn: parent; style: KvType.labelStrong; color: pill.modelData.selected ? KvTheme.colors.onPlay : KvTheme.colors.text; text: pill.modelData.label }
                                }
                            }
                        }
                    }
                    Pressable {
                        id: markButton
                        objectName: "focusBookmark"
                        y: 18
                        width: markRow.width + 24
                        height: 40
                        radius: 20
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: screen.t.fcAddBookmark
                        tooltip: screen.t.fcAddBookmark
                        onTapped: vm.addBookmark()
                        Rectangle { anchors.fill: parent; radius: 20; color: "transparent"; border.width: 1; border.color: KvTheme.colors.border }
                        Row {
                            id: markRow
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE0EA); size: 18; color: KvTheme.colors.text }
                            KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; text: screen.t.fcBookmark }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 20
                                height: 20
                                radius: 4
                                color: "transparent"
                                border.width: 1
                                border.color: KvTheme.colors.borderStrong
                                KvText { anchors.centerIn: parent; style: KvType.monoStyle(11, 600); color: KvTheme.colors.textMuted; text: "B" }
                            }
                        }
                    }
                }

                Flow {
                    width: parent.width
                    spacing: 10
                    Chip { objectName: "focusTimer"; icon: KvIcons.regular(0xE492); label: vm.timerLabel; chosen: vm.timerOn; onTapped: vm.toggleTimer() }
                    Chip { objectName: "focusVoiceBoost"; visible: vm.voiceBoostShown; icon: KvIcons.regular(0xE802); label: screen.t.fcVoiceBoost; chosen: vm.voiceBoostOn; onTapped: vm.toggleVoiceBoost() }
                }

                PlaybackErrorOverlay { width: parent.width }
            }
        }

        Rectangle {
            visible: !screen.compact
            x: parent.width - 380
            width: 1
            height: parent.height
            color: KvTheme.colors.divider
        }
        FocusSidePanel {
            objectName: "focusSidePanel"
            model: vm
            notes: noteDialog
            // Compact: below the controls inside the one scrolling list; wide: at the right.
            parent: screen.compact ? scroller.contentItem : keys
            x: screen.compact ? 16 : keys.width - 379
            y: screen.compact ? main.y + main.height + 20 : 0
            width: screen.compact ? scroller.width - 32 : 379
            height: screen.compact ? 420 : keys.height
        }
    }

    component Chip: Pressable {
        id: chip
        property int icon
        property string label
        property bool chosen
        width: chipRow.width + 28
        height: 36
        radius: 18
        selected: chosen
        hoverColor: KvTheme.colors.hover
        semanticLabel: label
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: chip.chosen ? KvTheme.colors.accentSoft : "transparent"
            border.width: 1
            border.color: chip.chosen ? KvTheme.colors.accentLine : KvTheme.colors.border
        }
        Row {
            id: chipRow
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: chip.icon; size: 16; color: chip.chosen ? KvTheme.colors.accentText : KvTheme.colors.textMuted }
            KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.label; color: chip.chosen ? KvTheme.colors.accentText : KvTheme.colors.text; text: chip.label }
        }
    }

    component SkipButton: Pressable {
        id: skip
        property int seconds
        property bool forward
        property string label
        width: 48
        height: 48
        radius: 24
        hoverColor: KvTheme.colors.hover
        semanticLabel: label
        tooltip: label
        KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(skip.forward ? 0xE036 : 0xE038); size: 34; color: KvTheme.colors.text }
        KvText { anchors.centerIn: parent; style: KvType.monoStyle(10, 700); text: "" + skip.seconds }
    }
}
