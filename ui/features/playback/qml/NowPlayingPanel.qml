// The side panel of the now-playing screen: a translucent card with the lyrics, queue and sound
// tabs. Each tab's view is loaded by its resource address, so a view that is not in this build
// leaves its tab empty. A change of tab cross-fades the views over 160 ms.
import QtQuick
import Kestova.Design
import Kestova.L10n

Rectangle {
    id: root

    property string tab: "lyrics"
    property var colors: KvTheme.colors
    signal tabPicked(string tab)

    radius: 32
    color: "#8C0D141B"
    border.width: 1
    border.color: Qt.rgba(root.colors.text.r, root.colors.text.g, root.colors.text.b, 0.06)

    NowPlayingSegmented {
        id: tabs
        objectName: "nowTabs"
        x: 12; y: 12
        width: parent.width - 24
        colors: root.colors
        values: ["lyrics", "queue", "sound"]
        labels: [L10n.texts.nowLyrics, L10n.texts.nowQueue, L10n.texts.nowSound]
        selected: root.tab
        onPicked: (value) => root.tabPicked(value)
    }

    Item {
        id: views
        x: 12
        y: tabs.y + tabs.height
        width: parent.width - 24
        height: parent.height - y - 12

        TabView {
            name: "lyrics"
            source: "qrc:/Kestova/Playback/LyricsView.qml"
            anchors.leftMargin: 18; anchors.topMargin: 18; anchors.rightMargin: 18; anchors.bottomMargin: 0
            settings: ({ fontSize: 26 })
        }
        TabView {
            name: "queue"
            source: "qrc:/Kestova/Playback/QueueView.qml"
            anchors.leftMargin: 4; anchors.rightMargin: 4; anchors.topMargin: 12; anchors.bottomMargin: 12
            settings: ({ rowHeight: 50 })
        }
        TabView {
            name: "sound"
            source: "qrc:/Kestova/Playback/SoundView.qml"
            anchors.leftMargin: 12; anchors.rightMargin: 12; anchors.topMargin: 14; anchors.bottomMargin: 14
        }
    }

    component TabView: Loader {
        id: view
        property string name
        property var settings: ({})
        readonly property bool shown: root.tab === name
        objectName: name + "Slot"
        anchors.fill: parent
        active: shown || opacity > 0
        asynchronous: false
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation {
                duration: KvMotion.d(160)
                easing.type: view.shown ? Easing.Bezier : Easing.Linear
                easing.bezierCurve: KvMotion.standard
            }
        }
        onLoaded: {
            try {
                // Every tab draws with the panel's colour set (the dark player's, in "/now").
                if ("colors" in item) item.colors = Qt.binding(() => root.colors)
                for (var key in settings) if (key in item) item[key] = settings[key]
            } catch (e) { console.warn("now playing panel: " + e) }
        }
    }
}
