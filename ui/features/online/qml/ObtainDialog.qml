// The format question of an obtain: "Get “title”", one choice per offer, "Always use this
// format", Cancel and Get. open(title, offers, selected) shows it; chosen(id, always) or
// canceled() closes it. Escape, a press on the scrim and Cancel cancel.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: dialog
    property string title
    property var offers: []
    property string selected
    property bool always: false
    readonly property var t: L10n.texts
    signal chosen(string id, bool always)
    signal canceled()
    visible: false
    z: 200

    function open(heading, list, first) {
        title = heading; offers = list; selected = first; always = false
        visible = true; box.forceActiveFocus()
    }
    function finish(ok) {
        visible = false
        if (ok) chosen(selected, always); else canceled()
    }

    Rectangle { anchors.fill: parent; color: KvTheme.colors.scrim; MouseArea { anchors.fill: parent; onClicked: dialog.finish(false) } }
    Rectangle {
        id: box
        objectName: "obtainDialog"
        width: Math.min(440 + 48, parent.width - 32)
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
            spacing: 10
            KvText { width: parent.width; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight; style: KvType.heading; text: dialog.title }
            Repeater {
                model: dialog.offers
                Pressable {
                    id: choice
                    required property var modelData
                    readonly property bool on: dialog.selected === modelData.id
                    width: content.width
                    height: 40
                    radius: 10
                    hoverColor: KvTheme.colors.hover
                    semanticLabel: modelData.text
                    selected: on
                    onTapped: dialog.selected = modelData.id
                    Keys.onSpacePressed: dialog.selected = modelData.id
                    KvIcon {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        icon: choice.on ? KvIcons.fill(0xE184) : KvIcons.regular(0xE18A)
                        size: 20
                        color: choice.on ? KvTheme.colors.accent : KvTheme.colors.textMuted
                    }
                    KvText { x: 40; anchors.verticalCenter: parent.verticalCenter; style: KvType.body; text: choice.modelData.text }
                }
            }
            Pressable {
                width: content.width
                height: 40
                radius: 10
                semanticLabel: dialog.t.onlineAlways
                onTapped: dialog.always = !dialog.always
                KvText { x: 8; anchors.verticalCenter: parent.verticalCenter; style: KvType.body; text: dialog.t.onlineAlways }
                Rectangle {
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40; height: 22; radius: 11
                    color: dialog.always ? KvTheme.colors.accent : KvTheme.colors.border
                    Rectangle { width: 18; height: 18; radius: 9; y: 2; x: dialog.always ? 20 : 2; color: "white" }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                PillButton { label: dialog.t.onlineCancel; filled: false; onTapped: dialog.finish(false) }
                PillButton { objectName: "obtainGet"; label: dialog.t.onlineGet; onTapped: dialog.finish(true) }
            }
        }
    }
}
