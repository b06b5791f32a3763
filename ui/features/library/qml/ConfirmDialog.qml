// A modal question over a scrim: a title, a text, Cancel and a filled danger button.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Item {
    id: dialog
    property string title
    property string text
    property string cancelLabel
    property string confirmLabel
    signal confirmed()
    signal closed()
    visible: false
    z: 200

    function ask(t, body) { title = t; text = body; visible = true; box.forceActiveFocus() }
    function finish(ok) { visible = false; if (ok) confirmed(); closed() }

    Rectangle { anchors.fill: parent; color: KvTheme.colors.scrim; MouseArea { anchors.fill: parent; onClicked: dialog.finish(false) } }
    Rectangle {
        id: box
        objectName: "confirmDialog"
        width: Math.min(460, parent.width - 48)
        height: content.implicitHeight + 48
        anchors.centerIn: parent
        radius: 18
        color: KvTheme.colors.surfaceRaised
        border.color: KvTheme.colors.popupBorder
        focus: true
        Keys.onEscapePressed: dialog.finish(false)
        MouseArea { anchors.fill: parent }
        Column {
            id: content
            x: 24; y: 24
            width: parent.width - 48
            spacing: 14
            KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.heading; text: dialog.title }
            KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.bodySm; color: KvTheme.colors.textSecondary; text: dialog.text }
            Row {
                anchors.right: parent.right
                spacing: 10
                PillButton { label: dialog.cancelLabel; filled: false; onTapped: dialog.finish(false) }
                PillButton { objectName: "confirmButton"; label: dialog.confirmLabel; fill: KvTheme.colors.danger; ink: "white"; onTapped: dialog.finish(true) }
            }
        }
    }
}
