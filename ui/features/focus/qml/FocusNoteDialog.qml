// The note of one bookmark: up to 200 characters on 2 to 4 lines; Save (or submitting the
// field) hands the text on, empty included, and Cancel changes nothing.
import QtQuick
import QtQuick.Controls
import Kestova.Design
import Kestova.Controls
import Kestova.L10n

Popup {
    id: dialog
    readonly property var t: L10n.texts
    property real at: 0
    property string clock
    signal saved(real at, string text)
    function openFor(second, clockText, note) {
        at = second
        clock = clockText
        field.text = note || ""
        open()
        field.forceActiveFocus()
    }
    function save() {
        dialog.saved(at, field.text)
        close()
    }
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 24
    background: Rectangle { radius: 20; color: KvTheme.colors.surfaceRaised; border.color: KvTheme.colors.popupBorder }
    Overlay.modal: Rectangle { color: KvTheme.colors.scrim }

    contentItem: Column {
        spacing: 14
        Text {
            text: dialog.t.fcNoteAt + dialog.clock
            textFormat: Text.PlainText
            font: KvType.heading.font
            color: KvTheme.colors.text
        }
        Rectangle {
            width: 420
            height: Math.min(4, Math.max(2, field.lineCount)) * field.font.pixelSize * 1.5 + 20
            radius: 10
            color: KvTheme.colors.surface
            border.width: 1
            border.color: field.activeFocus ? KvTheme.colors.accent : KvTheme.colors.border
            TextArea {
                id: field
                objectName: "focusNoteField"
                anchors.fill: parent
                anchors.margins: 2
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                placeholderText: dialog.t.fcAddNote
                font: KvType.body.font
                color: KvTheme.colors.text
                background: null
                onTextChanged: if (length > 200) remove(200, length)
                Keys.onReturnPressed: (event) => {
                    if (event.modifiers & Qt.ShiftModifier) event.accepted = false
                    else dialog.save()
                }
            }
        }
        Item {
            width: 420
            height: 36
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: field.length + " / 200"
                textFormat: Text.PlainText
                font: KvType.caption.font
                color: KvTheme.colors.textMuted
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Repeater {
                    model: [{ key: "cancel", label: dialog.t.fcCancel }, { key: "save", label: dialog.t.fcSave }]
                    delegate: Pressable {
                        required property var modelData
                        objectName: "focusNote_" + modelData.key
                        width: Math.max(88, buttonText.implicitWidth + 32)
                        height: 36
                        radius: 18
                        semanticLabel: modelData.label
                        onTapped: modelData.key === "save" ? dialog.save() : dialog.close()
                        Rectangle { anchors.fill: parent; radius: 18; color: modelData.key === "save" ? KvTheme.colors.accent : "transparent" }
                        Text {
                            id: buttonText
                            anchors.centerIn: parent
                            text: modelData.label
                            textFormat: Text.PlainText
                            font: KvType.labelStrong.font
                            color: modelData.key === "save" ? KvTheme.onAccent : KvTheme.colors.text
                        }
                    }
                }
            }
        }
    }
}
