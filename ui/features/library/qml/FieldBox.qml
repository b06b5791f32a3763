// A one-line text box without the Controls module: a hint while empty, a border that shows
// focus, a change and an error. `leadingInset` leaves room at the start for a glyph.
import QtQuick
import Kestova.Design
import Kestova.Views

Rectangle {
    id: root
    property alias text: input.text
    property string hint
    property bool changed: false
    property bool invalid: false
    property bool numeric: false
    property real leadingInset: 0
    property alias input: input
    signal edited(string text)
    signal accepted()

    implicitHeight: 36
    radius: 10
    color: KvTheme.colors.surface
    border.width: input.activeFocus || changed || invalid ? 2 : 1
    border.color: invalid ? KvTheme.colors.danger
                : changed ? KvTheme.accent
                : input.activeFocus ? KvTheme.colors.accent : KvTheme.colors.border

    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: 12 + root.leadingInset
        anchors.rightMargin: 12
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        selectByMouse: true
        color: KvTheme.colors.text
        selectionColor: KvTheme.colors.accentSoft
        font.family: KvType.body.font.family
        font.pixelSize: 14
        inputMethodHints: root.numeric ? Qt.ImhDigitsOnly : Qt.ImhNone
        onTextEdited: root.edited(text)
        onAccepted: root.accepted()
    }
    KvText {
        anchors.left: parent.left
        anchors.leftMargin: 12 + root.leadingInset
        anchors.verticalCenter: parent.verticalCenter
        visible: input.text.length === 0
        style: KvType.body
        color: KvTheme.colors.textFaint
        text: root.hint
    }
}
