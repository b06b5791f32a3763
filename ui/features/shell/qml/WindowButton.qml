// One of the three window buttons: a hover fill (red for close, with a white glyph), no tooltip,
// no press shrink, no keyboard focus, the arrow cursor kept.
import QtQuick
import Kestova.Design
import Kestova.Controls

Pressable {
    id: button
    property int icon: 0
    property string label
    property bool close: false
    property real iconSize: 16
    property color buttonHoverColor: KvTheme.colors.surfaceRaised
    property color iconColor: KvTheme.colors.textMuted

    width: 46
    height: 40
    pressScale: 1
    activeFocusOnTab: false
    cursorShape: Qt.ArrowCursor
    semanticLabel: label
    hoverColor: close ? "#C8423B" : buttonHoverColor

    KvIcon {
        anchors.centerIn: parent
        icon: button.icon
        size: button.iconSize
        color: button.close && button.hovered ? "white" : button.iconColor
    }
}
