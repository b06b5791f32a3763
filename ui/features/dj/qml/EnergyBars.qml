// A track's energy level as five small squares, the first `level` of them lit (none when the
// level is 0, that is unknown). One accessibility node with its label; the squares are hidden.
import QtQuick
import Kestova.Dj

Row {
    id: root

    property int level: 0
    property string label

    spacing: 2
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    Repeater {
        model: 5
        Rectangle {
            required property int index
            width: 8
            height: 8
            color: root.level >= index + 1 ? DjPro.lightGrey : DjPro.darkerGrey
            Accessible.ignored: true
        }
    }
}
