// A deck's overview bar, 18 high: the whole track's peaks in 150 bars, the played part dimmed,
// the playhead and the cue marker. A press and every horizontal drag seek through `seekAction`
// (a function taking seconds); without it, or without a duration, the pointer does nothing.
import QtQuick
import Kestova.Dj

Item {
    id: root

    property int deck: 0
    // The analysis peaks (0 to 1); empty without analysis.
    property var peaks: []
    // Seconds, as the deck's engine reports them.
    property real duration: 0
    property real cue: 0
    property DjPlayheads playheads: null
    property var seekAction: null

    readonly property bool seekable: typeof seekAction === "function"

    height: 18
    implicitHeight: 18

    DjOverviewPainter {
        objectName: "djOverviewPainter"
        anchors.fill: parent
        deck: root.deck
        peaks: root.peaks
        duration: root.duration
        cue: root.cue
        playheads: root.playheads
    }

    function seek(x) {
        if (!seekable) return
        const to = DjPro.overviewSeek(x, width, duration)
        if (to !== undefined) seekAction(to)
    }

    MouseArea {
        objectName: "djOverviewSeek"
        anchors.fill: parent
        cursorShape: root.seekable ? Qt.PointingHandCursor : Qt.ArrowCursor
        preventStealing: true
        onPressed: (mouse) => root.seek(mouse.x)
        onPositionChanged: (mouse) => { if (pressed) root.seek(mouse.x) }
    }
}
