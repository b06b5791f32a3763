// A card of the alarm screen: a rounded surface around a column.
import QtQuick
import Kestova.Design

Rectangle {
    default property alias content: column.data
    width: parent ? parent.width : 0
    height: column.implicitHeight + 40
    radius: 16
    color: KvTheme.colors.surface
    border.color: KvTheme.colors.border
    Column {
        id: column
        x: 20; y: 20
        width: parent.width - 40
        spacing: 12
    }
}
