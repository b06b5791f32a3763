// The screen recorder's page: what to film (a screen, a window, a zone), the video and sound
// options, the start and stop button with the global shortcut, and the recent recordings.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n
import Kestova.Settings
import Kestova.ToolsStyle
import Kestova.Recorder

Flickable {
    id: screen
    objectName: "recorderScreen"
    readonly property var t: L10n.texts
    readonly property color accent: KvTheme.accent
    contentHeight: column.height + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    // The tools' dark page under the scrolled content, whatever the app's theme.
    Rectangle { parent: screen; anchors.fill: parent; z: -1; color: KvTheme.toolsDarkColors.background }

    RecorderScreenModel {
        id: rec
        onWindowsListed: (windows) => picker.openWith(windows)
    }

    component Card: Rectangle {
        id: card
        property bool selected: false
        radius: 10
        color: selected ? Qt.rgba(KvTheme.accent.r, KvTheme.accent.g, KvTheme.accent.b, 0.10) : "#1F2023"
        border.color: selected ? Qt.rgba(KvTheme.accent.r, KvTheme.accent.g, KvTheme.accent.b, 0.50) : "#333438"
    }
    component Line: Item {
        id: line
        property string label
        default property alias control: slot.data
        width: parent ? parent.width : 300
        height: Math.max(36, slot.childrenRect.height)
        TkText { anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(12.5, { c: "#B4B6BB" }); text: line.label }
        Item {
            id: slot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    component Switch: Item {
        id: sw
        property string label
        property string hint
        property bool checked
        signal toggled(bool on)
        width: parent ? parent.width : 300
        height: 48
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: sw.width - 60
            spacing: 2
            TkText { tk: Tk.text(13, { weight: 500 }); text: sw.label }
            TkText { width: parent.width; tk: Tk.text(11.5, { c: "#8A8D93" }); text: sw.hint; elide: Text.ElideRight }
        }
        KvSwitch {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            colors: KvTheme.toolsDarkColors
            enabled: rec.idle
            opacity: enabled ? 1 : 0.5
            checked: sw.checked
            semanticLabel: sw.label
            onToggled: (on) => sw.toggled(on)
        }
    }

    Column {
        id: column
        visible: rec.loaded
        width: Math.min(960, screen.width - 48)
        x: (screen.width - width) / 2
        y: 24
        spacing: 18

        Column {
            spacing: 4
            TkText { tk: Tk.text(20, { weight: 600 }); text: screen.t.recTitle }
            TkText { tk: Tk.text(13, { c: "#8A8D93" }); text: screen.t.recSubtitle }
        }

        // What to film.
        Row {
            id: sources
            spacing: 12
            readonly property real cardWidth: (column.width - 24) / 3
            readonly property real cardHeight: Math.max(screenCard.content, windowCard.content, areaCard.content) + 28
            Card {
                id: screenCard
                objectName: "recorderSourceScreen"
                readonly property real content: screenCol.implicitHeight
                width: sources.cardWidth; height: sources.cardHeight
                selected: rec.source === "screen"
                Pressable { anchors.fill: parent; radius: 10; semanticLabel: screen.t.recFullScreen; tooltip: screen.t.recFullScreen; onTapped: rec.chooseScreenCard() }
                Column {
                    id: screenCol
                    x: 14; y: 14; width: parent.width - 28
                    spacing: 6
                    RecorderCardHead { icon: 0xE32E; title: screen.t.recFullScreen; selected: screenCard.selected }
                    TkText { width: parent.width; tk: Tk.text(12, { c: "#8A8D93" }); wrapMode: Text.Wrap; text: rec.screenDescription }
                    PillSegment {
                        visible: rec.screens.length > 1
                        options: rec.screens
                        selected: rec.monitor
                        onChanged: (value) => rec.chooseMonitor(value)
                    }
                }
            }
            Card {
                id: windowCard
                objectName: "recorderSourceWindow"
                readonly property real content: windowCol.implicitHeight
                width: sources.cardWidth; height: sources.cardHeight
                selected: rec.source === "window"
                Pressable { anchors.fill: parent; radius: 10; semanticLabel: screen.t.recWindow; tooltip: screen.t.recWindow; onTapped: rec.chooseWindowCard() }
                Column {
                    id: windowCol
                    x: 14; y: 14; width: parent.width - 28
                    spacing: 6
                    RecorderCardHead { icon: 0xE5DA; title: screen.t.recWindow; selected: windowCard.selected }
                    TkText { width: parent.width; tk: Tk.text(12, { c: "#8A8D93" }); elide: Text.ElideRight; text: rec.windowDescription }
                    TkButton { objectName: "recorderChooseWindow"; label: screen.t.recChooseWindow; height: 28; onTapped: rec.pickWindow() }
                }
            }
            Card {
                id: areaCard
                objectName: "recorderSourceArea"
                readonly property real content: areaCol.implicitHeight
                width: sources.cardWidth; height: sources.cardHeight
                selected: rec.source === "region"
                Pressable { anchors.fill: parent; radius: 10; semanticLabel: screen.t.recArea; tooltip: screen.t.recArea; onTapped: rec.chooseAreaCard() }
                Column {
                    id: areaCol
                    x: 14; y: 14; width: parent.width - 28
                    spacing: 6
                    RecorderCardHead { icon: 0xE69A; title: screen.t.recArea; selected: areaCard.selected }
                    TkText { width: parent.width; tk: Tk.text(12, { c: "#8A8D93" }); wrapMode: Text.Wrap; text: rec.areaDescription }
                    TkButton { objectName: "recorderDrawArea"; label: screen.t.recDrawArea; height: 28; onTapped: rec.drawArea() }
                }
            }
        }

        // The options, side by side from 660 px.
        Flow {
            id: options
            width: column.width
            spacing: 12
            readonly property real cardWidth: width >= 660 ? (width - 12) / 2 : width
            Card {
                width: options.cardWidth
                height: videoCol.implicitHeight + 28
                Column {
                    id: videoCol
                    x: 16; y: 14; width: parent.width - 32
                    spacing: 4
                    TkText { tk: Tk.text(11, { c: "#8A8D93", weight: 600 }); text: screen.t.recVideo.toUpperCase() }
                    Line {
                        label: screen.t.recFormat
                        PillSegment {
                            objectName: "recorderFormat"
                            options: [{ value: "mp4", label: "MP4" }, { value: "mkv", label: "MKV" }, { value: "webm", label: "WebM" }, { value: "gif", label: "GIF" }]
                            selected: rec.format
                            onChanged: (value) => rec.setFormat(value)
                        }
                    }
                    Line {
                        label: screen.t.recFps
                        PillSegment {
                            options: [{ value: 24, label: "24" }, { value: 30, label: "30" }, { value: 60, label: "60" }]
                            selected: rec.fps
                            onChanged: (value) => rec.setFps(value)
                        }
                    }
                    Line {
                        label: screen.t.recQuality
                        PillSegment {
                            options: [{ value: "medium", label: screen.t.recMedium }, { value: "high", label: screen.t.recHigh }, { value: "original", label: screen.t.recOriginal }]
                            selected: rec.quality
                            onChanged: (value) => rec.setQuality(value)
                        }
                    }
                    Line {
                        label: screen.t.recFolder
                        Row {
                            spacing: 8
                            KvText {
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(200, implicitWidth)
                                style: KvType.mono; size: 12;
                                color: "#B4B6BB"
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                text: rec.folderText
                            }
                            TkButton { label: screen.t.recChange; height: 28; onTapped: rec.changeFolder() }
                        }
                    }
                }
            }
            Card {
                width: options.cardWidth
                height: soundCol.implicitHeight + 28
                Column {
                    id: soundCol
                    x: 16; y: 14; width: parent.width - 32
                    spacing: 0
                    TkText { tk: Tk.text(11, { c: "#8A8D93", weight: 600 }); text: screen.t.recSoundOptions.toUpperCase() }
                    Switch { label: screen.t.recPcSound; hint: screen.t.recPcSoundHint; checked: rec.systemAudio; onToggled: (on) => rec.setSystemAudio(on) }
                    Switch { label: screen.t.recMic; hint: screen.t.recMicHint; checked: rec.mic; onToggled: (on) => rec.setMic(on) }
                    Switch { label: screen.t.recCursor; hint: screen.t.recCursorHint; checked: rec.cursor; onToggled: (on) => rec.setCursor(on) }
                    Switch { label: screen.t.recCountdown; hint: screen.t.recCountdownHint; checked: rec.countdown; onToggled: (on) => rec.setCountdown(on) }
                }
            }
        }

        // Start and stop, the global shortcut and the summary.
        Item {
            width: column.width
            height: 48
            Pressable {
                id: launch
                objectName: "recorderLaunch"
                width: launchRow.implicitWidth + 40
                height: 48
                radius: 10
                pressScale: 0.97
                actionable: rec.launchEnabled
                opacity: rec.launchEnabled ? 1 : 0.5
                semanticLabel: rec.launchText
                onTapped: rec.launch()
                Rectangle { anchors.fill: parent; radius: 10; color: rec.running ? KvTheme.toolsDarkColors.danger : screen.accent }
                Row {
                    id: launchRow
                    anchors.centerIn: parent
                    spacing: 10
                    KvIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: rec.running ? 0xE46C : 0xE3EE
                        size: 18
                        color: rec.running ? "white" : "#C8423B"
                    }
                    TkText {
                        anchors.verticalCenter: parent.verticalCenter
                        tk: Tk.text(14, { c: rec.running ? "#FFFFFF" : "#062320", weight: 600 })
                        text: rec.launchText
                    }
                }
            }
            Row {
                visible: rec.recordKey.length > 0
                anchors.left: launch.right
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                TkText { anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(12.5, { c: "#8A8D93" }); text: screen.t.recOrPress }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: kbd.implicitWidth + 14; height: 24; radius: 5
                    color: "#242528"; border.color: "#404146"
                    KvText { id: kbd; anchors.centerIn: parent; style: KvType.mono; size: 12; color: "#ECEDEE"; text: rec.recordKey }
                }
                TkText { anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(12.5, { c: "#8A8D93" }); text: screen.t.recAnywhere }
            }
            KvText {
                objectName: "recorderSummary"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 320)
                style: KvType.mono; size: 12;
                color: "#8A8D93"
                elide: Text.ElideRight
                text: rec.summary
            }
        }

        // The recent recordings.
        TkText { tk: Tk.text(15, { weight: 600 }); text: screen.t.recRecent }
        TkText { visible: rec.recent.length === 0; tk: Tk.text(12.5, { c: "#8A8D93" }); text: screen.t.recNone }
        Repeater {
            model: rec.recent
            RecorderRecentRow {
                required property var modelData
                required property int index
                objectName: "recentRow" + index
                width: column.width
                entry: modelData
                onPlay: rec.play(modelData.path)
                onConvert: rec.convert(modelData.path)
                onShowInFolder: rec.showInFolder(modelData.path)
                onRemove: rec.remove(modelData.path)
            }
        }
    }

    RecorderWindowPicker {
        id: picker
        onChosen: (title) => rec.chooseWindow(title)
    }
}
