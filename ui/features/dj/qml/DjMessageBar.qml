// The message bar: a dark amber band with the current notice, its tag (PAUSE, AUTO DJ or DJ), the
// resume button while the party or Auto DJ waits, and the close button. A new notice changes the
// band's accessible name, which screen readers announce (the band is an alert).
import QtQuick
import Kestova.Dj

Rectangle {
    id: band
    objectName: "djMessageBar"

    property DjScreenModel vm
    // The message text, already in the interface language.
    property string message: vm ? vm.messageText : ""

    height: 28
    color: "#2b2616"
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#4a3f1f" }

    DjText {
        id: tag
        objectName: "djMessageTag"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        djStyle: DjPro.cap(DjPro.amber, 10)
        text: band.vm ? band.vm.messageTag : ""
    }
    DjText {
        objectName: "djMessageText"
        anchors.left: tag.right
        anchors.leftMargin: 12
        anchors.right: actions.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        djStyle: DjPro.text(12, { c: "#e0e0e0" })
        text: band.message
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        DjFlatButton {
            objectName: "djMessageAction"
            visible: band.vm !== null && band.vm.messageAction !== ""
            anchors.verticalCenter: parent.verticalCenter
            height: 22
            textSize: 10
            label: band.vm ? band.vm.messageActionLabel : ""
            tapAction: () => band.vm.messageAct()
        }
        DjMiniButton {
            objectName: "djMessageClose"
            anchors.verticalCenter: parent.verticalCenter
            icon: 0xE4F6
            tooltip: band.vm ? band.vm.texts.closeMessage || "" : ""
            tapAction: () => band.vm.dismissMessage()
        }
    }
}
