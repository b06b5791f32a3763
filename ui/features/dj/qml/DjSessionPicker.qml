// The session menu of the DJ screen's top bar: a 210 × 24 menu button with the current party's
// name; its menu opens another saved party, starts a new one, renames this one or forgets
// another one. Opening and starting ask first while music plays (the decks stop); the flows that
// open or start a party stop when the screen was left meanwhile, a confirmed rename or forget is
// applied all the same.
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
    tooltip: vm.texts.tooltip || ""
    semanticLabel: vm.name
    onTapped: menu.open = !menu.open

    DjSessionPickerModel { id: vm }

    // Cleared when the picker leaves the screen: the flows look at it before each question.
    readonly property var _token: ({ shown: true })
    Component.onDestruction: _token.shown = false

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
                                picker.chosen(row.modelData.value)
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

    // --- the flows ---------------------------------------------------------------------------

    function _ask(component, properties, done) {
        const win = picker.Window.window
        const d = component.createObject(win ? win.contentItem : picker, properties)
        d.closed.connect((value) => { d.destroy(); done(value) })
        d.open()
    }
    // Gives true at once when nothing plays; otherwise asks and gives true only for "Continue".
    function stopFirst(question, done) {
        if (!vm.playing) { done(true); return }
        _ask(playingDialog, { headline: question }, (value) => done(value === true))
    }

    function chosen(value) {
        const token = picker._token
        const c = vm.controller
        if (!c) return
        if (value.startsWith("open:")) {
            const id = value.slice(5)
            if (!token.shown) return
            stopFirst(vm.openQuestion(id), (ok) => { if (ok) c.openSession(id) })
        } else if (value === "new") {
            if (!token.shown) return
            _ask(nameDialog, { caption: vm.texts.newCaption, headline: vm.texts.nameHeadline, initialText: "" }, (name) => {
                if (name === undefined || !token.shown) return
                stopFirst(vm.startQuestion(name), (ok) => { if (ok) c.startSession(name) })
            })
        } else if (value === "rename") {
            if (!token.shown) return
            _ask(nameDialog, { caption: vm.texts.renameCaption, headline: vm.texts.nameHeadline, initialText: vm.sessionName }, (name) => {
                if (name !== undefined) c.nameSession(name)
            })
        } else if (value.startsWith("delete:")) {
            const id = value.slice(7)
            if (!token.shown) return
            _ask(forgetDialog, { headline: vm.forgetHeadline(id) }, (ok) => { if (ok === true) c.forgetSession(id) })
        }
    }

    Component {
        id: nameDialog
        NameDialog { texts: vm.texts }
    }
    Component {
        id: playingDialog
        DjDialog {
            id: d
            caption: vm.texts.playingCaption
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
            caption: vm.texts.forgetCaption
            body: vm.texts.forgetBody
            initialFocus: forgetCancel
            actions: [
                DjFlatButton { id: forgetCancel; objectName: "djForgetCancel"; label: vm.texts.cancel; secondary: true; tapAction: () => f.close(false) },
                DjFlatButton { objectName: "djForgetConfirm"; label: vm.texts.forgetConfirm; textColor: DjPro.red; tapAction: () => f.close(true) }
            ]
        }
    }
}
