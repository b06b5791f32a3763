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
    property kvColors colors: KvTheme.colors  // the tokens of the surrounding view
    readonly property color content: primary ? root.colors.onPlay : root.colors.text

    implicitHeight: 40
    // From the label's own width, so that a narrower pill elides without a layout loop.
    implicitWidth: (glyph.visible ? glyph.width + row.spacing : 0) + labelText.implicitWidth + 36
    radius: 999
    pressScale: 0.97
    semanticLabel: label

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.primary ? root.colors.play : Qt.rgba(root.colors.text.r, root.colors.text.g, root.colors.text.b, 0.06)
        border.width: root.primary ? 0 : 1
        border.color: Qt.rgba(root.colors.text.r, root.colors.text.g, root.colors.text.b, 0.16)
    }
    Row {
        id: row
        anchors.centerIn: parent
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
            id: labelText
            width: Math.min(implicitWidth, root.width - 36 - (glyph.visible ? glyph.width + row.spacing : 0))
            style: KvType.labelStrong
            color: root.content
            elide: Text.ElideRight
            maximumLineCount: 1
            text: root.label
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
