// An 18-pixel check box: accent fill and a dark check mark when ticked, a border otherwise.
import QtQuick
import Kestova.Design

Rectangle {
    id: root
    property bool ticked: false
    property bool active: true
    width: 18
    height: 18
    radius: 4
    color: ticked ? KvTheme.accent : "transparent"
    border.width: ticked ? 0 : 2
    border.color: active ? KvTheme.colors.borderStrong : KvTheme.colors.border
    KvIcon { visible: root.ticked; anchors.centerIn: parent; icon: KvIcons.regular(0xE182); size: 13; color: "#062320" }
}
