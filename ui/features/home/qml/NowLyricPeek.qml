// The now panel's lyric peek: the current lyric line in a heading style (or "…" before the first
// line) over the next line, small and muted. The pair cross-fades whenever the line changes. The
// view model (LyricPeekModel) decides what shows; without lyrics the peek takes no room.
import QtQuick
import Kestova.Design
import Kestova.Home

Item {
    id: peek
    objectName: "lyricPeek"
    readonly property alias model: lyrics
    visible: lyrics.shown
    implicitHeight: visible ? Math.max(front.implicitHeight, back.implicitHeight) + 24 : 0

    LyricPeekModel {
        id: lyrics
        onLineChanged: peek.turn()
    }

    // The pair that shows now and the one that leaves; they swap roles at every change.
    property Item shownPair: front
    function turn() {
        const leaving = shownPair
        const coming = shownPair === front ? back : front
        coming.line = lyrics.line
        coming.next = lyrics.next
        shownPair = coming
        fade.stop()
        fadeIn.target = coming
        fadeOut.target = leaving
        if (KvMotion.reduced || !peek.visible) {
            coming.opacity = 1
            leaving.opacity = 0
            return
        }
        fade.start()
    }
    Component.onCompleted: turn()

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: KvTheme.colors.hover
    }
    ParallelAnimation {
        id: fade
        NumberAnimation { id: fadeIn; property: "opacity"; to: 1; duration: KvMotion.screen }
        NumberAnimation { id: fadeOut; property: "opacity"; to: 0; duration: KvMotion.screen }
    }

    component Pair: Column {
        id: pair
        objectName: peek.shownPair === pair ? "lyricPair" : "lyricPairLeaving"
        property string line
        property string next
        x: 14
        y: 12
        width: peek.width - 28
        spacing: 4
        opacity: 0
        KvText {
            width: parent.width
            style: KvType.heading
            wrapMode: Text.WordWrap
            text: parent.line
        }
        KvText {
            visible: text.length > 0
            width: parent.width
            style: KvType.bodySm
            color: KvTheme.colors.textMuted
            wrapMode: Text.WordWrap
            text: parent.next
        }
    }
    Pair { id: front }
    Pair { id: back }
}
