// The handle at the top of a phone sheet: a centred 36 × 4 bar with round ends.
import QtQuick
import Kestova.Design

Rectangle {
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: 36
    height: 4
    radius: 2
    color: KvTheme.colors.border
}
