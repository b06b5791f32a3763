import QtQuick
import Kestova.Design
import Kestova.Playback

Rectangle {
    id: root
    property string scene
    color: KvTheme.colors.background

    LyricsView {
        id: lyrics
        anchors.fill: parent
        anchors.margins: 12
        fontSize: 26
        padLeft: 18
        padTop: 18
        padRight: 18
    }
    Timer {
        interval: 300
        running: root.scene === "dialog"
        onTriggered: {
            lyrics.openSearch()
            searchLater.start()
        }
    }
    Timer {
        id: searchLater
        interval: 200
        onTriggered: {
            var d = root.Window.window.contentItem.children[root.Window.window.contentItem.children.length - 1]
            if (d && d.start) d.start()
        }
    }
}
