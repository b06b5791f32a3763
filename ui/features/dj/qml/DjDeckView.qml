// The panel of one deck: header (tab, title line with the overview, BPM and time left), the info
// column (state, analysis, cue, Auto DJ), the jog with the transport row and the tempo column.
// Deck B is the mirror image of deck A. A library track dropped on the panel goes to `dropAction`.
import QtQuick
import QtQuick.Layouts
import Kestova.Controls
import Kestova.Design
import Kestova.L10n
import Kestova.Dj

Item {
    id: root

    property int deck: 0
    property DjPlayheads playheads: null
    // A function taking the dropped track (the row's item as a map, with its `id`).
    property var dropAction: null

    readonly property bool mirrored: deck !== 0
    readonly property var t: L10n.texts

    implicitWidth: 420
    implicitHeight: 358

    DjDeckViewModel {
        id: deckModel
        deck: root.deck
        playheads: root.playheads
    }

    function lettered(key) { return root.t.fill(key, { letter: deckModel.letter }) }

    // The standard tooltip over the window.
    property Item _tip: null
    Component {
        id: tipComponent
        KvToolTip {}
    }
    function _showTip(target, text) {
        _hideTip()
        const win = root.Window.window
        if (win) _tip = tipComponent.createObject(win.contentItem, { target: target, text: text })
    }
    function _hideTip() {
        if (_tip) { _tip.destroy(); _tip = null }
    }
    Component.onDestruction: _hideTip()

    DropArea {
        id: drop
        objectName: "djDeckDrop"
        anchors.fill: parent
        keys: ["kestova/dj-track"]
        onDropped: (event) => {
            const track = event.source ? event.source.track : undefined
            if (track !== undefined && track !== null && typeof root.dropAction === "function") {
                event.accept()
                root.dropAction(track)
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header strip: tab, title area, BPM box (the other way round for deck B).
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 58
            layoutDirection: root.mirrored ? Qt.RightToLeft : Qt.LeftToRight
            spacing: 0

            Rectangle {
                objectName: "djDeckTab"
                Layout.preferredWidth: 24
                Layout.fillHeight: true
                color: deckModel.audible ? deckModel.deckColor : DjPro.darkerGrey
                Accessible.role: Accessible.StaticText
                Accessible.name: deckModel.tabLabel
                DjText {
                    anchors.centerIn: parent
                    djStyle: DjPro.text(14, { weight: 700, c: deckModel.audible ? DjPro.ink(root.deck) : DjPro.lightGrey })
                    text: deckModel.letter
                    Accessible.ignored: true
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ColumnLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.topMargin: 8
                    anchors.bottomMargin: 8
                    spacing: 6
                    Item {
                        id: titleLine
                        objectName: "djDeckTitle"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 19
                        clip: true
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            x: root.mirrored ? Math.max(0, titleLine.width - width) : 0
                            DjText {
                                id: artistText
                                objectName: "djDeckArtist"
                                visible: deckModel.loaded && deckModel.artistPart !== ""
                                width: visible ? Math.min(implicitWidth, titleLine.width / 2) : 0
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                djStyle: DjPro.text(15, { weight: 600, c: DjPro.lightGrey })
                                text: deckModel.artistPart
                            }
                            DjText {
                                objectName: "djDeckTrack"
                                width: Math.min(implicitWidth, titleLine.width - artistText.width)
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                djStyle: deckModel.loaded ? DjPro.text(15, { weight: 700, c: DjPro.white })
                                                      : DjPro.text(15, { weight: 600, c: DjPro.dimGrey })
                                text: deckModel.loaded ? deckModel.title : root.t.djDeckDropHere
                            }
                        }
                    }
                    DjOverview {
                        objectName: "djDeckOverview"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 18
                        deck: root.deck
                        peaks: deckModel.peaks
                        duration: deckModel.lengthSeconds
                        cue: deckModel.cueSeconds
                        playheads: root.playheads
                        seekAction: deckModel.loaded ? function(seconds) { deckModel.seek(seconds) } : null
                    }
                }
            }

            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: DjPro.nearBlack
            }

            Item {
                objectName: "djDeckBpmBox"
                Layout.preferredWidth: 150
                Layout.fillHeight: true
                GridLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    columns: 2
                    columnSpacing: 8
                    rowSpacing: 0
                    layoutDirection: root.mirrored ? Qt.RightToLeft : Qt.LeftToRight
                    DjText { djStyle: DjPro.cap(); text: root.t.djDeckBpm }
                    DjText {
                        objectName: "djDeckPlayingBpm"
                        Layout.fillWidth: true
                        horizontalAlignment: root.mirrored ? Text.AlignLeft : Text.AlignRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        maximumLineCount: 1
                        djStyle: DjPro.mono(20, { bold: true, c: DjPro.light(root.deck) })
                        text: deckModel.playingBpm
                    }
                    DjText { djStyle: DjPro.cap(); text: root.t.djDeckLeft }
                    DjText {
                        objectName: "djDeckTimeLeft"
                        Layout.fillWidth: true
                        horizontalAlignment: root.mirrored ? Text.AlignLeft : Text.AlignRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        maximumLineCount: 1
                        djStyle: DjPro.mono(15, { bold: true, c: deckModel.timeLeftWarns ? "#f07070" : DjPro.nearWhite })
                        text: deckModel.timeLeft
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: DjPro.nearBlack
        }

        // Body: info column, jog column, tempo column (mirrored for deck B).
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 10
            layoutDirection: root.mirrored ? Qt.RightToLeft : Qt.LeftToRight
            spacing: 10

            DeckInfo {
                Layout.fillWidth: false
                Layout.preferredWidth: 192
                Layout.minimumWidth: 192
                Layout.maximumWidth: 192
                Layout.fillHeight: true
                view: deckModel
                deck: root.deck
            }

            Item {
                id: jogColumn
                Layout.fillWidth: true
                Layout.fillHeight: true
                readonly property real side: Math.max(120, Math.min(216, Math.min(width, height - 50)))
                readonly property real buttonWidth: Math.max(40, Math.min(70, (width - 16) / 3))

                DjJogPainter {
                    objectName: "djJog"
                    visible: deckModel.showJogs
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: jogColumn.side
                    height: jogColumn.side
                    deck: root.deck
                    playheads: root.playheads
                    length: deckModel.lengthSeconds
                    loaded: deckModel.loaded
                }

                Row {
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    layoutDirection: root.mirrored ? Qt.RightToLeft : Qt.LeftToRight
                    DjTransportButton {
                        objectName: "djDeckCue"
                        width: jogColumn.buttonWidth
                        label: root.t.djDeckCue
                        accessibilityLabel: root.lettered("djDeckCueLabel")
                        tapAction: deckModel.loaded ? function() { deckModel.cue() } : null
                    }
                    DjPlayButton {
                        objectName: "djDeckPlay"
                        width: jogColumn.buttonWidth
                        deck: root.deck
                        playing: deckModel.playing
                        tapAction: deckModel.loaded && !deckModel.loading ? function() { deckModel.toggle() } : null
                    }
                    // Never acts; the tooltip says why (a disabled button takes no hover itself).
                    Item {
                        id: syncBox
                        width: jogColumn.buttonWidth
                        height: 38
                        DjTransportButton {
                            objectName: "djDeckSync"
                            anchors.fill: parent
                            label: root.t.djDeckSync
                            warning: true
                            accessibilityLabel: root.t.djDeckSyncLabel
                            tapAction: null
                        }
                        HoverHandler {
                            id: syncHover
                            onHoveredChanged: {
                                if (hovered) syncTipTimer.restart()
                                else { syncTipTimer.stop(); root._hideTip() }
                            }
                        }
                        Timer {
                            id: syncTipTimer
                            interval: KvTheme.tooltipDelay
                            onTriggered: root._showTip(syncBox, root.t.djDeckSyncTip)
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "djDeckTempo"
                Layout.fillWidth: false
                Layout.minimumWidth: 62
                Layout.preferredWidth: 62
                Layout.maximumWidth: 62
                Layout.fillHeight: true
                spacing: 4
                DjText {
                    Layout.alignment: Qt.AlignHCenter
                    djStyle: DjPro.cap()
                    text: root.t.djDeckTempo
                }
                DjText {
                    objectName: "djDeckTempoReadout"
                    Layout.alignment: Qt.AlignHCenter
                    djStyle: DjPro.mono(11, { bold: true })
                    text: deckModel.tempoReadout
                }
                DjVFader {
                    objectName: "djDeckTempoFader"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillHeight: true
                    centred: true
                    value: deckModel.tempoPosition
                    label: root.lettered("djDeckTempoLabel")
                    valueFormat: function(v) { return deckModel.tempoFaderText(v) }
                    changeAction: deckModel.loaded ? function(v) { deckModel.setTempoPosition(v) } : null
                }
                DjText {
                    Layout.alignment: Qt.AlignHCenter
                    djStyle: DjPro.mono(9.5, { c: DjPro.midGrey })
                    text: root.t.djDeckRange
                }
                DjFlatButton {
                    objectName: "djDeckTempoReset"
                    Layout.fillWidth: true
                    height: 22
                    textSize: 10
                    label: root.t.djDeckReset
                    accessibilityLabel: root.lettered("djDeckResetLabel")
                    tapAction: deckModel.resetEnabled ? function() { deckModel.resetTempo() } : null
                }
            }
        }
    }

    // The drop frame while a track hovers over the panel.
    Rectangle {
        objectName: "djDeckDropFrame"
        anchors.fill: parent
        visible: drop.containsDrag
        color: "transparent"
        border.width: 2
        border.color: deckModel.deckColor
    }
}
