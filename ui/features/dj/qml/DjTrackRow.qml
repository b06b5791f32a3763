// One row of the track table, 28 high: number, title, artist, tempo, analysis word, energy, length,
// place in the party and the buttons A, B and +. The row can be dragged (not a missing track): the
// drag chip follows the pointer with the offset the grabbed point had (within the chip's size), and
// carries the track. A
// right press or a long press asks the table for the menu at the pointer; a left click does
// nothing. Everything shown comes from the table's model; the row only keeps `hovered`.
import QtQuick
import Kestova.L10n
import Kestova.Dj

Item {
    id: row

    // From the table's model.
    required property int index
    required property int number
    required property bool odd
    required property var track
    required property string title
    required property string artist
    required property string bpm
    required property string word
    required property color wordColor
    required property string rowState
    required property color rowStateColor
    required property int energy
    required property string energyLabel
    required property real lengthMs
    required property bool missing
    required property string label
    required property var actions

    // The table: its column widths, its model and its operations.
    required property Item table

    readonly property bool hovered: hover.hovered
    readonly property var widths: table.widths
    readonly property var texts: L10n.texts

    objectName: "djTrackRow_" + index
    width: ListView.view ? ListView.view.width : implicitWidth
    height: 28

    // The row's node for assistive technology: its label and its actions (the buttons keep
    // their own nodes).
    DjAccessibleRow {
        objectName: "djRowNode"
        anchors.fill: parent
        Accessible.role: Accessible.ListItem
        Accessible.name: row.label
        name: row.label
        actions: row.actions
        onTriggered: (value) => row.table.act(value, row.track)
    }

    Rectangle {
        anchors.fill: parent
        color: row.hovered ? DjPro.darkerGrey : row.odd ? "#1a1a1a" : DjPro.veryDarkGrey
    }

    Row {
        anchors.fill: parent
        DjText {
            width: row.widths[0] - 6
            height: row.height
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignRight
            djStyle: DjPro.mono(9.5, { c: DjPro.dimGrey })
            text: row.number
            Accessible.ignored: true
        }
        Item { width: 6; height: 1 }
        DjText {
            width: row.widths[1]
            height: row.height
            leftPadding: 4
            rightPadding: 6
            verticalAlignment: Text.AlignVCenter
            djStyle: DjPro.text(12, { weight: 700, c: DjPro.white })
            text: row.title
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
        DjText {
            width: row.widths[2]
            height: row.height
            rightPadding: 6
            verticalAlignment: Text.AlignVCenter
            djStyle: DjPro.text(12, { c: DjPro.lightGrey })
            text: row.artist
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
        DjText {
            width: row.widths[3] - 8
            height: row.height
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignRight
            djStyle: DjPro.mono(11)
            text: row.bpm
            Accessible.ignored: true
        }
        Item { width: 8; height: 1 }
        DjText {
            width: row.widths[4]
            height: row.height
            leftPadding: 4
            verticalAlignment: Text.AlignVCenter
            djStyle: DjPro.text(11, { weight: 600, c: row.wordColor })
            text: row.word
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Item {
            width: row.widths[5]
            height: row.height
            EnergyBars {
                anchors.verticalCenter: parent.verticalCenter
                level: row.energy
                label: row.energyLabel
            }
        }
        DjText {
            width: row.widths[6]
            height: row.height
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignRight
            djStyle: DjPro.mono(11, { c: DjPro.lightGrey })
            text: row.lengthMs >= 0 ? DjPro.djTime(row.lengthMs / 1000) : "—"
            Accessible.ignored: true
        }
        DjText {
            width: row.widths[7]
            height: row.height
            leftPadding: 10
            rightPadding: 4
            verticalAlignment: Text.AlignVCenter
            djStyle: DjPro.text(10.5, { weight: 700, c: row.rowStateColor })
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 6
            text: row.rowState
            maximumLineCount: 1
            Accessible.ignored: true
        }
        Item {
            width: row.widths[8]
            height: row.height
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                DjMiniButton {
                    objectName: "djLoadA"
                    text: "A"
                    color: DjPro.light(0)
                    tooltip: row.texts.djTableLoadOnA
                    tapAction: row.missing ? null : function() { row.table.load(0, row.track) }
                }
                DjMiniButton {
                    objectName: "djLoadB"
                    text: "B"
                    color: DjPro.light(1)
                    tooltip: row.texts.djTableLoadOnB
                    tapAction: row.missing ? null : function() { row.table.load(1, row.track) }
                }
                DjMiniButton {
                    objectName: "djEnqueue"
                    text: "+"
                    tooltip: row.texts.djTableAddToQueue
                    tapAction: function() { row.table.enqueue(row.track) }
                }
            }
        }
    }

    HoverHandler { id: hover }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed) row.table.openMenu(row.index, row.track, row.mapToItem(row.table, point.position.x, point.position.y))
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onLongPressed: row.table.openMenu(row.index, row.track, row.mapToItem(row.table, point.position.x, point.position.y))
    }

    TrackDrag {
        objectName: "djRowDrag"
        track: row.track
    }
}
