// A labelled menu of the rules dialog: the current choice; a tap opens the choices below it, in
// the window's top layer (the dialog's panel does not clip them).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.Library

Item {
    id: root
    property string label
    property string value
    property var choices: []
    signal chosen(string act)

    implicitHeight: 40

    KvText {
        anchors.left: parent.left; anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
    }
    Pressable {
        id: box
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 200; height: 34; radius: 10
        hoverColor: KvTheme.colors.hover
        semanticLabel: root.label + ": " + root.value
        onTapped: popup.open = true
        Rectangle { anchors.fill: parent; radius: 10; color: "transparent"; border.width: 1; border.color: KvTheme.colors.border }
        KvText {
            x: 12; width: parent.width - 36
            anchors.verticalCenter: parent.verticalCenter
            text: root.value; elide: Text.ElideRight
        }
        KvIcon {
            anchors.right: parent.right; anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            icon: KvIcons.regular(0xE136); size: 14; color: KvTheme.colors.textMuted
        }
    }
    OverlayPopup {
        id: popup
        objectName: "choiceList"
        anchorItem: box
        framed: false
        popupWidth: box.width
        onDismissed: open = false
        MenuBox {
            visible: true
            width: parent.width
            entries: root.choices
            onChosen: (act) => { popup.open = false; root.chosen(act) }
        }
    }
}
