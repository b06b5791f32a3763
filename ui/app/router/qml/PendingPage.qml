// The page of a route whose screen is not built yet: the route's path on the page background.
import QtQuick
import Kestova.Design

Rectangle {
    id: page
    property string path
    property color textColor: "#F2F2F5"
    objectName: "pendingPage"
    color: "transparent"

    Text {
        anchors.centerIn: parent
        text: page.path
        textFormat: Text.PlainText
        color: page.textColor
        font: KvType.title.font
    }
}
