import QtQuick
import Kestova.Design

// The database-problem screen: why the library was not opened, and one way out. Always dark (the
// stored theme is in the database that did not open).
Rectangle {
    id: root
    required property string title
    required property string text
    required property string closeText
    // The glyph above the title.
    property int glyph: KvIcons.database

    // Close ends the process with exit code 1; the core has no running service to stop.
    function pressClose() { Qt.exit(1) }

    readonly property var palette: KvTheme.darkColors
    color: palette.background

    Column {
        anchors.centerIn: parent
        width: Math.min(560, root.width - 64)

        Text {
            text: String.fromCodePoint(root.glyph)
            font.family: KvIcons.regularFamily
            font.pixelSize: 40
            color: root.palette.warning
        }
        Item { width: 1; height: 16 }
        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: KvType.family
            font.weight: KvType.title.weight
            font.pixelSize: 22
            color: root.palette.text
        }
        Item { width: 1; height: 12 }
        TextEdit {
            objectName: "explanation"
            width: parent.width
            text: root.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.family: KvType.family
            font.weight: KvType.body.weight
            font.pixelSize: KvType.body.size
            color: root.palette.textSecondary
            selectionColor: KvTheme.accent
        }
        Item { width: 1; height: 24 }
        Rectangle {
            objectName: "closeButton"
            width: closeLabel.implicitWidth + 40
            height: 40
            radius: 20
            color: closeArea.pressed ? Qt.darker(KvTheme.accent, 1.15) : KvTheme.accent
            activeFocusOnTab: true
            focus: true
            Keys.onReturnPressed: root.pressClose()
            Keys.onSpacePressed: root.pressClose()
            Accessible.role: Accessible.Button
            Accessible.name: root.closeText
            Text {
                id: closeLabel
                anchors.centerIn: parent
                text: root.closeText
                textFormat: Text.PlainText
                font.family: KvType.family
                font.weight: KvType.labelStrong.weight
                font.pixelSize: KvType.labelStrong.size
                color: KvTheme.onAccent
            }
            MouseArea {
                id: closeArea
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.pressClose()
            }
        }
    }
}
