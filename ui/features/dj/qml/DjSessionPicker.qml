// The session menu of the DJ screen's top bar: a 210 × 24 menu button with the current party's
// name; its menu opens another saved party, starts a new one, renames this one or forgets
// another one. Its model runs the flows (opening and starting ask first while music plays, Cancel
// and Escape keep everything); the view shows the dialog the model names.
import QtQuick
import Kestova.Controls
import Kestova.Design
import Kestova.Dj

Pressable {
    id: picker
    objectName: "djSessionPicker"

    width: 210
    height: 24
    radius: 3
    hoverColor: "#262626"
    // No tooltip over the open menu: it would cover the first entry.
    tooltip: menu.open ? "" : (vm.texts.tooltip || "")
    semanticLabel: vm.name
    onTapped: {
        picker._hideTip()
        menu.open = !menu.open
    }

    DjSessionPickerModel { id: vm }

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: "#1c1c1c"
        border.color: picker.focused ? "#a8a8a8" : "#333333"
    }
    DjText {
        objectName: "djSessionName"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.right: arrow.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        djStyle: DjPro.text(11.5, { weight: 600 })
        text: vm.name
    }
    KvIcon {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: 7
        anchors.verticalCenter: parent.verticalCenter
        icon: 0xE136
        size: 11
        color: "#a8a8a8"
    }

    OverlayPopup {
        id: menu
        anchorItem: picker
        popupWidth: 280
        framed: false
        onDismissed: open = false

        Rectangle {
            width: 280
            height: menuColumn.height + 8
            radius: 4
            color: "#1c1c1c"
            border.color: "#333333"
            Column {
                id: menuColumn
                y: 4
                width: parent.width
                Repeater {
                    model: vm.entries
                    delegate: Item {
                        id: row
                        required property var modelData
                        required property int index
                        width: menuColumn.width
                        height: modelData.divider ? 9 : 28
                        Rectangle {
                            visible: row.modelData.divider
                            anchors.centerIn: parent
                            width: parent.width - 12
                            height: 1
                            color: "#333333"
                        }
                        Pressable {
                            objectName: "djSessionEntry_" + row.index
                            visible: !row.modelData.divider
                            anchors.fill: parent
                            actionable: row.modelData.enabled
                            hoverColor: "#262626"
                            semanticLabel: row.modelData.label
                            onTapped: {
                                menu.open = false
                                vm.choose(row.modelData.value)
                            }
                            KvIcon {
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.modelData.checked
                                icon: 0xE182
                                size: 12
                                color: "#e0e0e0"
                            }
                            DjText {
                                x: 30
                                width: parent.width - 40
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                djStyle: DjPro.text(12, { c: !row.modelData.enabled ? "#6e6e6e" : row.modelData.grey ? "#8c8c8c" : "#e0e0e0" })
                                text: row.modelData.label
                            }
                        }
                    }
                }
            }
        }
    }

    // --- the flows: the model says which dialog asks, the dialog's value goes back to it ---------

    Connections {
        target: vm
        function onFlowChanged() {
            const kind = vm.dialog
            if (kind === "") return
            const component = kind === "name" ? nameDialog : kind === "playing" ? playingDialog : forgetDialog
            // Owned by the picker, shown in the window's top layer: it goes with the picker.
            const d = component.createObject(picker, {
                caption: vm.dialogCaption, headline: vm.dialogHeadline, initialText: vm.dialogText })
            d.closed.connect((value) => { d.destroy(); vm.answer(value) })
            d.open()
        }
    }

    Component {
        id: nameDialog
        DjNameDialog { texts: vm.texts }
    }
    Component {
        id: playingDialog
        DjDialog {
            id: d
            property string initialText
            body: vm.texts.playingBody
            initialFocus: goOn
            actions: [
                DjFlatButton { objectName: "djPlayingCancel"; label: vm.texts.cancel; secondary: true; tapAction: () => d.close(false) },
                DjFlatButton { id: goOn; objectName: "djPlayingContinue"; label: vm.texts.playingContinue; tapAction: () => d.close(true) }
            ]
        }
    }
    Component {
        id: forgetDialog
        DjDialog {
            id: f
            property string initialText
            body: vm.texts.forgetBody
            initialFocus: forgetCancel
            actions: [
                DjFlatButton { id: forgetCancel; objectName: "djForgetCancel"; label: vm.texts.cancel; secondary: true; tapAction: () => f.close(false) },
                DjFlatButton { objectName: "djForgetConfirm"; label: vm.texts.forgetConfirm; textColor: DjPro.red; tapAction: () => f.close(true) }
            ]
        }
    }
}
