// The table's search field: one line with a search icon and a hint, on a filled dark box whose
// border lightens while the field has the keyboard focus. The field keeps its own text and calls
// `edited` with the whole text at every change the user makes (no delay).
import QtQuick
import Kestova.Design
import Kestova.Dj

Rectangle {
    id: root

    property string hint
    property string initialText
    readonly property alias text: input.text
    signal edited(string text)

    implicitWidth: 280
    implicitHeight: 24
    height: 24
    radius: 3
    color: DjPro.nearBlack
    border.width: 1
    border.color: input.activeFocus ? DjPro.lightGrey : DjPro.darkerGrey

    KvIcon {
        id: icon
        x: 7
        anchors.verticalCenter: parent.verticalCenter
        icon: KvIcons.regular(0xE30C)
        size: 13
        color: DjPro.dimGrey
        Accessible.ignored: true
    }
    TextInput {
        id: input
        objectName: "djSearchInput"
        anchors.left: icon.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        readonly property djTextStyle djStyle: DjPro.text(12)
        font: djStyle.font
        color: djStyle.color
        selectionColor: DjPro.darkGrey
        selectedTextColor: DjPro.white
        clip: true
        selectByMouse: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: root.hint
        Component.onCompleted: text = root.initialText
        onTextEdited: root.edited(text)
    }
    DjText {
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        visible: input.text === ""
        djStyle: DjPro.text(12, { c: DjPro.dimGrey })
        text: root.hint
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
