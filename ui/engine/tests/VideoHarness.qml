import QtQuick
import Kestova.Engine

// A small window that plays a video in the engine's video item, with a caption under it.
Rectangle {
    width: 640
    height: 400
    color: "#202020"

    VideoView {
        id: video
        objectName: "video"
        anchors.fill: parent
        anchors.bottomMargin: 40
    }
    Text {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        height: 40
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        color: "white"
        text: video.keepingAwake ? "playing, display kept awake" : "not keeping the display awake"
    }
}
