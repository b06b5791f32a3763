// A one-line text field in the tools' style: a hint while empty, `edited` with each change.
import QtQuick
import Kestova.ToolsStyle

Rectangle {
    id: field
    property alias text: input.text
    property string hint
    property bool mono: false
    property alias validator: input.validator
    signal edited(string value)

    height: 36
    radius: 5
    color: "#18191B"
    border.color: input.activeFocus ? Tk.accent : "#333438"
    TextInput {
        id: input
        anchors { left: parent.left; leftMargin: 10; right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
        color: "#ECEDEE"
        font.family: field.mono ? "JetBrains Mono" : Tk.text(13).font.family
        font.pixelSize: 13
        clip: true
        selectByMouse: true
        onTextEdited: field.edited(text)
        Text {
            visible: input.text === ""
            text: field.hint
            color: "#62656B"
            font: input.font
            textFormat: Text.PlainText
        }
    }
}
