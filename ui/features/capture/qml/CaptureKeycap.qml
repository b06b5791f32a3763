// A key cap: a small bordered box with the key's name in the monospaced style.
import QtQuick
import Kestova.Design
import Kestova.Views

Rectangle {
    id: cap
    property string text
    property var colors: KvTheme.colors
    property color textColor: colors.text
    implicitWidth: label.implicitWidth + 12
    implicitHeight: 22
    width: implicitWidth
    height: implicitHeight
    radius: 5
    color: "transparent"
    border.color: cap.colors.borderStrong
    KvText {
        id: label
        anchors.centerIn: parent
        style: KvType.mono
        size: 11.5
        color: cap.textColor
        text: cap.text
    }
}
