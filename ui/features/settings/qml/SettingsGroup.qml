// A titled card of settings rows: the title upper-cased in the overline style, then the rows in a
// rounded, bordered card with 1 px dividers between them.
import QtQuick
import Kestova.Design
import Kestova.Views

Column {
    id: group
    property string title
    property var colors: KvTheme.colors
    default property alias rows: inner.children
    width: parent ? parent.width : 600
    spacing: 8

    KvText {
        visible: group.title !== ""
        text: group.title.toUpperCase()
        style: KvType.overline
        color: group.colors.textMuted
    }
    Rectangle {
        width: group.width
        height: inner.height
        radius: 16
        color: group.colors.surface
        border.color: group.colors.border
        clip: true
        Column {
            id: inner
            width: parent.width
        }
        Repeater {  // dividers between visible rows
            model: inner.children.length
            Rectangle {
                required property int index
                readonly property Item row: inner.children[index]
                visible: index > 0 && row && row.visible && row.y > 0
                x: 16; width: parent.width - 32; height: 1
                y: row ? row.y : 0
                color: group.colors.divider
            }
        }
    }
}
