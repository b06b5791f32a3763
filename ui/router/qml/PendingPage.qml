// The page of a route whose screen is not built yet, inside the frame: it says so with the
// route's path, and "Back" returns to the page before (or to "/listen").
import QtQuick
import Kestova.Design
import Kestova.L10n

Rectangle {
    id: page
    property string path
    property color textColor: "#F2F2F5"
    property QtObject router
    objectName: "pendingPage"
    color: "transparent"

    function back() {
        if (!page.router) return
        if (page.router.canPop) page.router.pop()
        else page.router.go("/listen")
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(560, page.width - 64)
        spacing: 16
        Text {
            objectName: "pendingText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.texts.fill("screenPendingText", { location: page.path })
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: page.textColor
            font: KvType.title.font
        }
        Rectangle {
            objectName: "pendingBack"
            visible: page.router !== null
            anchors.horizontalCenter: parent.horizontalCenter
            width: backLabel.implicitWidth + 40
            height: 38
            radius: 19
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(page.textColor.r, page.textColor.g, page.textColor.b, 0.3)
            Accessible.role: Accessible.Button
            Accessible.name: backLabel.text
            Text {
                id: backLabel
                anchors.centerIn: parent
                text: L10n.texts.getBack
                textFormat: Text.PlainText
                color: page.textColor
                font: KvType.labelStrong.font
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: page.back()
            }
        }
    }
}
