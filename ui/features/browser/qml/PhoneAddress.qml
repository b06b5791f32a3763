// The phone browser's address bar: a rounded bar 44 px high. Not editing, it shows the icon of
// the page (lock, globe or magnifier), the host in the normal colour and the rest dimmed, or the
// hint; a tap edits. Editing, it is a one-line field; the keyboard's go key submits, and losing
// the focus ends editing. A pill at the right end shows the page's media count.
import QtQuick
import Kestova.Design
import Kestova.L10n

FocusScope {
    id: root
    objectName: "phoneAddress"

    property var model: null
    property bool editing: false
    readonly property var t: L10n.texts
    readonly property alias field: field
    readonly property bool typing: field.activeFocus  // the field has the keyboard

    signal mediaRequested()

    implicitHeight: 44

    // Puts the bar into editing with the page address selected; the field takes the focus after
    // the next frame.
    function edit() {
        field.text = model ? model.editText() : ""
        field.selectAll()
        editing = true
        Qt.callLater(function() { if (root.editing) field.forceActiveFocus() })
    }
    function submit(text) {
        if (model && model.submit(text)) {
            field.focus = false
            editing = false
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: KvTheme.colors.surfaceRaised
        border.width: 1
        border.color: root.editing ? KvTheme.colors.accent : KvTheme.colors.border
    }

    KvIcon {
        id: lead
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        size: 17
        readonly property string kind: root.editing ? "search" : (root.model ? root.model.addressIcon : "search")
        icon: kind === "lock" ? KvIcons.fill(0xE2FA) : kind === "globe" ? KvIcons.regular(0xE288) : KvIcons.regular(0xE30C)
        color: kind === "lock" ? KvTheme.colors.accent : KvTheme.colors.textMuted
    }

    // Not editing: the address, or the hint.
    Item {
        id: shown
        objectName: "phoneAddressShown"
        visible: !root.editing
        anchors.left: lead.right
        anchors.leftMargin: 10
        anchors.right: pill.visible ? pill.left : parent.right
        anchors.rightMargin: 10
        height: parent.height
        readonly property bool hasAddress: !!root.model && root.model.addressHost !== ""
        Accessible.role: Accessible.Button
        Accessible.name: hasAddress ? root.model.url : root.t.browserAddressHint
        Accessible.onPressAction: root.edit()
        Row {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            clip: true
            Text {
                id: hostText
                objectName: "phoneAddressHost"
                width: Math.min(implicitWidth, shown.width)
                text: shown.hasAddress ? root.model.addressHost : root.t.browserAddressHint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: shown.hasAddress ? KvType.mono.font.family : KvType.body.font.family
                font.pixelSize: 14
                color: shown.hasAddress ? KvTheme.colors.text : KvTheme.colors.textMuted
                Accessible.ignored: true
            }
            Text {
                objectName: "phoneAddressRest"
                visible: shown.hasAddress && text !== ""
                width: Math.max(0, shown.width - hostText.width)
                text: shown.hasAddress ? root.model.addressRest : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: KvType.mono.font.family
                font.pixelSize: 14
                color: KvTheme.colors.textFaint
                Accessible.ignored: true
            }
        }
        MouseArea { anchors.fill: parent; onClicked: root.edit() }
    }

    TextInput {
        id: field
        objectName: "browser-address"
        visible: root.editing
        anchors.left: lead.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        color: KvTheme.colors.text
        selectionColor: KvTheme.colors.accentSoft
        selectedTextColor: KvTheme.colors.text
        selectByMouse: true
        font.family: KvType.mono.font.family
        font.pixelSize: 14
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        EnterKey.type: Qt.EnterKeyGo
        Accessible.role: Accessible.EditableText
        Accessible.name: root.t.browserAddressHint
        onAccepted: root.submit(text)
        onActiveFocusChanged: if (!activeFocus && root.editing) root.editing = false
        Text {
            visible: field.text === ""
            anchors.verticalCenter: parent.verticalCenter
            text: root.t.browserAddressHint
            textFormat: Text.PlainText
            font.family: KvType.body.font.family
            font.pixelSize: 14
            color: KvTheme.colors.textMuted
            Accessible.ignored: true
        }
    }

    // The media found on the page.
    Rectangle {
        id: pill
        objectName: "phoneMediaPill"
        visible: !root.editing && !!root.model && root.model.mediaCount > 0
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: pillRow.implicitWidth + 18
        height: 30
        radius: 15
        color: KvTheme.colors.accentSoft
        Accessible.role: Accessible.Button
        Accessible.name: root.model ? root.model.mediaLabel : ""
        Accessible.onPressAction: root.mediaRequested()
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 5
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.fill(0xE740); size: 14; color: KvTheme.colors.accent }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.model ? String(root.model.mediaCount) : ""
                textFormat: Text.PlainText
                font.family: KvType.mono.font.family
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: KvTheme.colors.accent
            }
        }
        MouseArea { anchors.fill: parent; onClicked: root.mediaRequested() }
    }
}
