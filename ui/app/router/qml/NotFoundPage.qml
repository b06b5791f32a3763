// The standard page of a location that matches no route.
import QtQuick

Rectangle {
    id: page
    property string location
    property color textColor: "#F2F2F5"
    objectName: "notFoundPage"
    color: "transparent"

    Column {
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Page not found"
            textFormat: Text.PlainText
            color: page.textColor
            font.pixelSize: 20
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.location
            textFormat: Text.PlainText
            color: page.textColor
            opacity: 0.7
            font.pixelSize: 14
        }
    }
}
