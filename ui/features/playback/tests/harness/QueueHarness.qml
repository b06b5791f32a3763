import QtQuick
import Kestova.Design
import Kestova.Playback

Rectangle {
    color: KvTheme.colors.background
    Rectangle {
        anchors.fill: parent
        anchors.margins: 12
        radius: 18
        color: KvTheme.colors.surface
        QueueView { anchors.fill: parent; rowHeight: 50 }
    }
}
