// A small capsule of text over a picture's corner (a duration, "4K", a count). Plain text.
import QtQuick
import Kestova.Design

Rectangle {
    id: pill
    property string text

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: "#CC0E0E0E"

    KvText {
        id: label
        anchors.centerIn: parent
        style: KvType.mono
        size: 11
        heightFactor: 1.25
        color: "#F5F7FA"
        text: pill.text
    }
}
