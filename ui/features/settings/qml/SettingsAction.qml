// A pill button; half opacity and inert when not enabled.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: action
    property string text
    property bool filled: false
    property var colors: KvTheme.colors
    signal activated()
    width: caption.implicitWidth + 32
    height: 34
    radius: 17
    semanticLabel: text
    opacity: enabled ? 1 : 0.5
    onTapped: action.activated()
    Rectangle {
        anchors.fill: parent
        radius: 17
        color: action.filled ? action.colors.accent : "transparent"
        border.color: action.filled ? "transparent" : action.colors.borderStrong
    }
    KvText {
        id: caption
        anchors.centerIn: parent
        style: KvType.label
        size: 13
        text: action.text
        color: action.filled ? KvTheme.onAccent : action.colors.text
    }
}
