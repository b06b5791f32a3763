// The address field: the page's address (host strong, the rest dimmer) with a padlock for a
// secure page, or, while editing or without a page, a text field. The media pill opens the panel.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Rectangle {
    id: field
    property var model
    property bool editing: false
    readonly property var t: L10n.texts
    readonly property string url: model.addressUrl
    readonly property bool typing: editing || url === ""

    // The field takes the page's address when editing starts (and follows it while nobody
    // edits); while the user types, a page that changes its own address leaves the text alone.
    onUrlChanged: if (!editing) input.text = field.url

    function edit() {
        editing = true
        input.text = field.url
        input.selectAll()
        input.forceActiveFocus()
    }

    height: 38
    radius: 19
    color: KvTheme.colors.surfaceRaised
    border.width: 1
    border.color: editing ? KvTheme.colors.accent : KvTheme.colors.border

    KvIcon {
        id: mark
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        size: 16
        icon: field.typing ? KvIcons.regular(0xE30C) : (field.model.addressSecure ? KvIcons.regular(0xE308) : KvIcons.regular(0xE2CE))
    }

    TextInput {
        id: input
        objectName: "browser-address"
        visible: field.typing
        anchors.left: mark.right
        anchors.leftMargin: 8
        anchors.right: pill.visible ? pill.left : parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        color: KvTheme.colors.text
        selectionColor: KvTheme.colors.accentSoft
        selectedTextColor: KvTheme.colors.text
        font.family: KvType.body.font.family
        font.pixelSize: 14
        selectByMouse: true
        onActiveFocusChanged: if (!activeFocus && field.editing) { field.editing = false; text = field.url }
        onAccepted: {
            if (field.model.submit(text)) {
                field.editing = false
                focus = false
                field.parent.forceActiveFocus()
            }
        }
        Keys.onEscapePressed: { field.editing = false; focus = false }
        KvText {
            visible: input.text === "" && !input.activeFocus
            anchors.verticalCenter: parent.verticalCenter
            color: KvTheme.colors.textMuted
            text: field.t.browserAddressHint
        }
        TapHandler { enabled: !field.editing; onTapped: field.edit() }
    }

    Pressable {
        objectName: "addressText"
        visible: !field.typing
        anchors.left: mark.right
        anchors.leftMargin: 8
        anchors.right: pill.visible ? pill.left : parent.right
        anchors.rightMargin: 10
        height: parent.height
        semanticLabel: field.url
        onTapped: field.edit()
        Row {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            clip: true
            KvText {
                id: hostText
                style: KvType.monoStyle(13, 600)
                maximumLineCount: 1
                text: field.model.addressHost
            }
            KvText {
                width: Math.max(0, parent.width - hostText.width)
                style: KvType.monoStyle(13, 400)
                color: KvTheme.colors.textMuted
                maximumLineCount: 1
                elide: Text.ElideRight
                text: field.model.addressRest === "" ? "" : " " + field.model.addressRest
            }
        }
    }

    Pressable {
        id: pill
        objectName: "mediaPill"
        visible: field.model.mediaCount > 0
        anchors.right: parent.right
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        width: pillText.implicitWidth + 36
        height: 28
        radius: 14
        semanticLabel: field.t.fill("browserDownloadFound", { count: field.model.mediaCount })
        onTapped: field.model.togglePanel()
        Rectangle { anchors.fill: parent; radius: 14; color: KvTheme.accent }
        Row {
            anchors.centerIn: parent
            spacing: 4
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE20C); size: 14; color: KvTheme.onAccent }
            KvText {
                id: pillText
                anchors.verticalCenter: parent.verticalCenter
                style: KvType.captionStrong
                color: KvTheme.onAccent
                text: field.t.plural("", field.t.browserMediaOne, field.t.browserMediaOther, field.model.mediaCount)
            }
        }
    }
}
