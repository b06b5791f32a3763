// The track browser's table: a toolbar (search, the three filters, the count), the column heads
// and one TrackRow per listed track, built as rows come into view. The browser gives the source
// tracks, the search text and the filters, and takes every change back through replaceQuery and
// replaceFilters; loads and BPM corrections go to the screen through load and correctBpm.
import QtQuick
import QtQuick.Controls.Basic as Basic
import Kestova.L10n
import Kestova.Dj

Item {
    id: trackTable

    // Inputs from the browser.
    property var tracks: undefined
    property string query
    property bool closeTempoOnly: false
    property bool unplayedOnly: false
    property bool analysedOnly: false
    signal replaceQuery(string text)
    signal replaceFilters(bool closeTempo, bool unplayed, bool analysed)
    // The screen's operations.
    signal load(int deck, var track)
    signal correctBpm(var track)

    readonly property var widths: vm.columnWidths(width)
    readonly property var texts: L10n.texts
    readonly property alias tableModel: vm

    objectName: "djTrackTable"
    clip: true

    function enqueue(track) { vm.enqueue(track) }
    function openMenu(row, track, at) { menu.openAt(at.x, at.y, vm.menuItems(row), track) }
    function act(value, track) {
        switch (value) {
        case "A": trackTable.load(0, track); break
        case "B": trackTable.load(1, track); break
        case "queue": vm.enqueue(track); break
        case "bpm": trackTable.correctBpm(track); break
        case "reanalyse": vm.reanalyse(track); break
        case "exclude": vm.exclude(track); break
        case "artist": vm.excludeArtist(track); break
        }
    }

    DjTrackTable {
        id: vm
        tracks: trackTable.tracks
        query: trackTable.query
        closeTempoOnly: trackTable.closeTempoOnly
        unplayedOnly: trackTable.unplayedOnly
        analysedOnly: trackTable.analysedOnly
    }

    Rectangle {
        anchors.fill: parent
        color: DjPro.veryDarkGrey
    }

    // Toolbar
    Item {
        id: toolbar
        width: parent.width
        height: 34
        Row {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            DjSearchField {
                objectName: "djSearch"
                // 280 wide; a narrow table gives it less so that the count keeps its place.
                width: Math.max(120, Math.min(280, toolbar.width - 8 - 3 * 6 - closeTempo.width - notPlayed.width
                                                     - analysed.width - trackCount.implicitWidth - 20))
                hint: trackTable.texts.djTableSearchHint
                initialText: trackTable.query
                onEdited: (text) => trackTable.replaceQuery(text)
            }
            Toggle {
                id: closeTempo
                objectName: "djFilterCloseTempo"
                label: trackTable.texts.djTableCloseTempo
                on: trackTable.closeTempoOnly
                onTapped: trackTable.replaceFilters(!trackTable.closeTempoOnly, trackTable.unplayedOnly, trackTable.analysedOnly)
            }
            Toggle {
                id: notPlayed
                objectName: "djFilterNotPlayed"
                label: trackTable.texts.djTableNotPlayed
                on: trackTable.unplayedOnly
                onTapped: trackTable.replaceFilters(trackTable.closeTempoOnly, !trackTable.unplayedOnly, trackTable.analysedOnly)
            }
            Toggle {
                id: analysed
                objectName: "djFilterAnalysed"
                label: trackTable.texts.djTableAnalysed
                on: trackTable.analysedOnly
                onTapped: trackTable.replaceFilters(trackTable.closeTempoOnly, trackTable.unplayedOnly, !trackTable.analysedOnly)
            }
        }
        DjText {
            id: trackCount
            objectName: "djTrackCount"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            djStyle: DjPro.mono(10)
            text: vm.countText
        }
    }

    // Column heads: labels only, no sorting.
    Rectangle {
        id: header
        y: toolbar.height
        width: parent.width
        height: 24
        color: "#1f1f1f"
        Row {
            anchors.fill: parent
            Repeater {
                model: [
                    { text: "", right: true },
                    { text: trackTable.texts.djTableColTitle, right: false },
                    { text: trackTable.texts.djTableColArtist, right: false },
                    { text: trackTable.texts.djTableColBpm, right: true },
                    { text: trackTable.texts.djTableColAnalysis, right: false },
                    { text: trackTable.texts.djTableColEnergy, right: false },
                    { text: trackTable.texts.djTableColLength, right: true },
                    { text: trackTable.texts.djTableColState, right: false },
                    { text: trackTable.texts.djTableColLoad, right: true }
                ]
                DjText {
                    required property var modelData
                    required property int index
                    // The same paddings as the rows' cells, so that heads stand over their columns.
                    readonly property var pads: [[0, 6], [4, 6], [0, 6], [0, 8], [4, 0], [0, 0], [0, 0], [10, 4], [0, 6]]
                    width: trackTable.widths[index]
                    height: header.height
                    leftPadding: pads[index][0]
                    rightPadding: pads[index][1]
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: modelData.right ? Text.AlignRight : Text.AlignLeft
                    djStyle: DjPro.cap()
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 5
                    maximumLineCount: 1
                    text: modelData.text
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "djTrackList"
        y: header.y + header.height
        width: parent.width
        height: parent.height - y
        clip: true
        visible: vm.count > 0
        model: vm.rows
        // Pointer drags belong to the rows (a row is dragged onto a deck or the queue); the wheel,
        // the keys (with the focus, taken through Tab) and the scroll bar scroll.
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        delegate: DjTrackRow {
            table: trackTable
        }
        function scrollTo(y) {
            contentY = Math.max(0, Math.min(Math.max(0, contentHeight - height), y))
        }
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => {
                const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 84
                list.scrollTo(list.contentY - step)
            }
        }
        // One row, a page (less one row, which stays in view) or to either end.
        Keys.onPressed: (event) => {
            if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier) return
            const page = Math.max(28, list.height - 28)
            switch (event.key) {
            case Qt.Key_Up: list.scrollTo(list.contentY - 28); break
            case Qt.Key_Down: list.scrollTo(list.contentY + 28); break
            case Qt.Key_PageUp: list.scrollTo(list.contentY - page); break
            case Qt.Key_PageDown: list.scrollTo(list.contentY + page); break
            case Qt.Key_Home: list.scrollTo(0); break
            case Qt.Key_End: list.scrollTo(list.contentHeight); break
            default: return
            }
            event.accepted = true
        }
        Basic.ScrollBar.vertical: DjScrollBar { objectName: "djTrackScrollBar" }
    }
    // The keyboard focus on the list: a thin outline.
    Rectangle {
        visible: list.visible && list.activeFocus
        x: list.x
        y: list.y
        width: list.width
        height: list.height
        color: "transparent"
        border.color: DjPro.dimGrey
    }

    DjText {
        objectName: "djTableEmpty"
        visible: vm.count === 0
        anchors.horizontalCenter: list.horizontalCenter
        y: list.y + (list.height - height) / 2
        width: Math.min(implicitWidth, list.width - 24)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        djStyle: DjPro.text(12)
        text: vm.emptyText
    }

    TrackMenu {
        id: menu
        onChosen: (value, track) => trackTable.act(value, track)
    }
}
