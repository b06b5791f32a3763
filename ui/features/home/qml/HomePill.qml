// The home's pill button: 40 pixels high, an optional icon, then the label on one line. Primary:
// filled with the play colour; secondary: a faint fill and border in the text colour.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property string label
    property int icon: 0
    property bool primary: true
    readonly property color content: primary ? KvTheme.colors.onPlay : KvTheme.colors.text

    implicitHeight: 40
    implicitWidth: row.implicitWidth + 36
    radius: 999
    pressScale: 0.97
    semanticLabel: label

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.primary ? KvTheme.colors.play : Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b, 0.06)
        border.width: root.primary ? 0 : 1
        border.color: Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b, 0.16)
    }
    Row {
        id: row
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 36)
        spacing: 8
        KvIcon {
            id: glyph
            visible: root.icon !== 0
            icon: root.icon
            size: 18
            color: root.content
            anchors.verticalCenter: parent.verticalCenter
        }
        KvText {
            width: Math.min(implicitWidth, row.width - (glyph.visible ? glyph.width + row.spacing : 0))
            style: KvType.labelStrong
            color: root.content
            elide: Text.ElideRight
            maximumLineCount: 1
            text: root.label
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
