// Stands in for the playback bar until the playback module is linked: the bar's strip with a
// disabled play button.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n

Rectangle {
    objectName: "playbackBarPlaceholder"
    implicitHeight: 88
    height: 88
    color: KvTheme.colors.playerBar

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: KvTheme.colors.divider
    }
    PlayPauseButton {
        anchors.centerIn: parent
        actionable: false
        diameter: 40
        iconSize: 24
    }
}
