// The sources column of the track browser: what the table can show (all music, the playlists,
// the watched folders with the button that adds one, the genres) in a scrolling list, and below
// it the fixed panel of the local analysis: progress, the party scope, pause and resume, clearing
// the analysis cache (after a confirmation) and the background switch.
import QtQuick
import QtQuick.Controls
import Kestova.Controls
import Kestova.Design
import Kestova.Dj
import Kestova.L10n

Item {
    id: sources
    objectName: "djSources"
    readonly property var t: L10n.texts
    // The browser's DjBrowserModel.
    required property var vm
    // A short column (the window's default 1280 × 800) packs the analysis panel tighter, so that
    // the list above it shows its rows down to the add-folder button.
    readonly property bool compact: height < 320

    component Rows: Repeater {
        delegate: Component {
            SourceRow {
                required property var modelData
                objectName: "djSource_" + modelData.kind + "_" + modelData.key
                width: list.width
                name: modelData.name
                count: modelData.count
                selected: modelData.selected
                notConnected: modelData.notConnected
                label: modelData.label
                tapAction: () => sources.vm.selectSource(modelData.kind, modelData.key)
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "djSourcesList"
        anchors.top: parent.top
        anchors.bottom: panel.top
        width: parent.width
        contentHeight: list.height + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: DjScrollBar { objectName: "djSourcesScrollBar" }
        Column {
            id: list
            y: sources.compact ? 6 : 10
            x: 8
            width: scroller.width - 16
            spacing: 0
            DjSectionTitle { width: parent.width; text: sources.t.djSrcLibrary }
            SourceRow {
                objectName: "djSourceAll"
                width: list.width
                name: sources.vm.allRow.name || ""
                count: sources.vm.allRow.count || 0
                selected: !!sources.vm.allRow.selected
                label: sources.vm.allRow.label || ""
                tapAction: () => sources.vm.selectSource("all", "")
            }
            Item { width: 1; height: 10 }
            DjSectionTitle { visible: sources.vm.playlistRows.length > 0; width: parent.width; text: sources.t.djSrcPlaylists }
            Rows { model: sources.vm.playlistRows }
            Item { visible: sources.vm.playlistRows.length > 0; width: 1; height: 10 }
            DjSectionTitle { width: parent.width; text: sources.t.djSrcFolders }
            Rows { model: sources.vm.folderRows }
            Item { width: 1; height: 4 }
            DjFlatButton {
                objectName: "djAddFolder"
                width: list.width
                height: 24
                secondary: true
                textSize: 10
                label: sources.vm.addLabel
                accessibilityLabel: sources.t.djSrcAddFolderLabel
                tapAction: sources.vm.adding ? null : () => sources.vm.addFolder()
            }
            Item { width: 1; height: 10 }
            DjSectionTitle { visible: sources.vm.genreRows.length > 0; width: parent.width; text: sources.t.djSrcGenres }
            Rows { model: sources.vm.genreRows }
        }
    }

    // The local analysis.
    Item {
        id: panel
        objectName: "djAnalysisPanel"
        anchors.bottom: parent.bottom
        width: parent.width
        height: panelColumn.height + (sources.compact ? 10 : 16)
        Rectangle { width: parent.width; height: 1; color: "#333333" }
        Column {
            id: panelColumn
            x: 10
            y: sources.compact ? 5 : 8
            width: panel.width - 20
            spacing: sources.compact ? 3 : 6
            Item {
                width: parent.width
                height: title.height
                // A long title (Malagasy) shrinks, then ends in an ellipsis, before the counter.
                DjText {
                    id: title
                    objectName: "djAnalysisTitle"
                    width: Math.max(0, parent.width - counter.implicitWidth - 8)
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 7
                    elide: Text.ElideRight
                    djStyle: DjPro.cap()
                    text: sources.t.djSrcAnalysisTitle
                }
                DjText {
                    id: counter
                    objectName: "djAnalysisCounter"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    djStyle: DjPro.mono(10)
                    text: sources.vm.counter
                }
            }
            Rectangle {
                objectName: "djAnalysisBar"
                width: parent.width
                height: 3
                color: DjPro.darkerGrey
                Accessible.role: Accessible.ProgressBar
                Accessible.name: sources.t.djSrcAnalysisLabel
                Accessible.description: sources.vm.progressValue
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, sources.vm.progress))
                    height: parent.height
                    color: DjPro.lightGrey
                }
            }
            ScopePicker {
                objectName: "djScopePicker"
                width: parent.width
                label: sources.vm.scopeLabel
                items: sources.vm.scopeItems
                onPick: (value) => sources.vm.setScope(value)
            }
            Row {
                width: parent.width
                height: 22
                spacing: 6
                DjText {
                    objectName: "djAnalysisState"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - analysisButton.width - clearButton.width - 12
                    elide: Text.ElideRight
                    djStyle: DjPro.text(11)
                    text: sources.vm.stateWord
                }
                DjFlatButton {
                    id: analysisButton
                    objectName: "djAnalysisButton"
                    height: 22
                    textSize: 10
                    label: sources.vm.analysisButton
                    accessibilityLabel: sources.vm.analysisButtonLabel
                    tapAction: () => sources.vm.toggleAnalysis()
                }
                DjMiniButton {
                    id: clearButton
                    objectName: "djClearAnalysis"
                    icon: KvIcons.regular(0xE038)  // arrow-counter-clockwise
                    tooltip: sources.t.djSrcClearTip
                    tapAction: () => clearDialog.open()
                }
            }
            Toggle {
                id: background
                objectName: "djBackgroundAnalysis"
                label: sources.t.djSrcBackground
                on: sources.vm.backgroundAnalysis
                onTapped: sources.vm.toggleBackground()
                HoverHandler { id: backgroundHover }
                // Its tooltip, laid over the window while the pointer rests on the switch.
                property Item tip: null
                Timer {
                    id: backgroundTipTimer
                    interval: KvTheme.tooltipDelay
                    onTriggered: {
                        const win = background.Window.window
                        if (win && backgroundHover.hovered && !background.tip)
                            background.tip = tipComponent.createObject(win.contentItem, { target: background, text: sources.t.djSrcBackgroundTip })
                    }
                }
                Connections {
                    target: backgroundHover
                    function onHoveredChanged() {
                        if (backgroundHover.hovered) backgroundTipTimer.restart()
                        else { backgroundTipTimer.stop(); if (background.tip) { background.tip.destroy(); background.tip = null } }
                    }
                }
                Component.onDestruction: if (tip) tip.destroy()
            }
        }
    }

    Component { id: tipComponent; KvToolTip {} }

    // The confirmation before the analysis cache is cleared: only "CLEAR AND ANALYSE" clears it.
    Popup {
        id: clearDialog
        objectName: "djClearDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 20
        width: 400
        background: Rectangle { color: DjPro.veryDarkGrey; radius: 4; border.width: 1; border.color: "#333333" }
        Overlay.modal: Rectangle { color: "#99000000" }
        onOpened: cancelButton.forceActiveFocus()
        contentItem: Column {
            spacing: 12
            DjText {
                width: parent.width
                wrapMode: Text.WordWrap
                djStyle: DjPro.text(15, { weight: 700, c: DjPro.white })
                text: sources.t.djSrcClearTitle
            }
            DjText {
                width: parent.width
                wrapMode: Text.WordWrap
                djStyle: DjPro.text(12.5, { c: DjPro.lightGrey })
                text: sources.t.djSrcClearText
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DjFlatButton {
                    id: cancelButton
                    objectName: "djClearCancel"
                    height: 28
                    textSize: 11
                    secondary: true
                    label: sources.t.djSrcCancel
                    tapAction: () => clearDialog.close()
                }
                DjFlatButton {
                    objectName: "djClearConfirm"
                    height: 28
                    textSize: 11
                    label: sources.t.djSrcClearConfirm
                    tapAction: () => { clearDialog.close(); sources.vm.clearAnalysisCache() }
                }
            }
        }
    }
}
