// The app-wide search field of the title bar: typing opens the search screen 200 ms after the
// last key, Enter at once; Escape or the clear button go back to where the search started.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Shell

FocusScope {
    id: field
    objectName: "searchField"
    property string location
    property QtObject router
    // Where the keyboard focus goes when the search is left.
    property Item focusHome
    readonly property alias input: input
    readonly property alias controller: controller

    implicitWidth: 420
    implicitHeight: 30

    SearchFieldController {
        id: controller
        router: field.router
        location: field.location
        onClearRequested: input.text = ""  // set by the program: no textEdited, no navigation
        onFocusReleased: {
            if (field.focusHome) field.focusHome.forceActiveFocus()
            else input.focus = false
        }
    }

    Keys.onEscapePressed: controller.escape()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: KvTheme.colors.surface
        border.width: 1
        border.color: input.activeFocus ? KvTheme.accent : KvTheme.colors.border
    }

    // Presses on the box outside the text stay with the field instead of moving the window.
    MouseArea {
        anchors.fill: parent
        onPressed: input.forceActiveFocus(Qt.MouseFocusReason)
    }

    KvIcon {
        id: magnifier
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        icon: KvIcons.regular(0xE30C)
        size: 16
        color: KvTheme.colors.textFaint
    }

    TextInput {
        id: input
        objectName: "searchInput"
        anchors.left: magnifier.right
        anchors.leftMargin: 8
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        selectByMouse: true
        font.family: KvType.family
        font.pointSize: 12.5 * 0.75  // 12.5 px: QFont keeps pixel sizes whole
        font.weight: KvType.caption.weight
        color: KvTheme.colors.text
        selectionColor: KvTheme.colors.accentSoft
        selectedTextColor: KvTheme.colors.text
        inputMethodHints: Qt.ImhNoPredictiveText
        cursorDelegate: Rectangle {
            width: 2
            height: 14
            color: KvTheme.accent
            visible: input.cursorVisible
        }
        onTextEdited: controller.edited(text)
        onAccepted: controller.submit()
        Keys.onEscapePressed: controller.escape()

        Text {
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: input.text.length === 0
            text: L10n.texts.searchHint
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: input.font
            color: KvTheme.colors.textFaint
        }
    }

    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: input.text.length > 0 ? 4 : 6
        anchors.verticalCenter: parent.verticalCenter
        width: input.text.length > 0 ? 22 : hint.width
        height: 22

        Pressable {
            objectName: "searchClear"
            visible: input.text.length > 0
            anchors.fill: parent
            radius: 999
            hoverColor: KvTheme.colors.hover
            semanticLabel: L10n.texts.searchClear
            tooltip: L10n.texts.searchClear
            onTapped: controller.escape()
            Keys.onEscapePressed: controller.escape()
            KvIcon {
                anchors.centerIn: parent
                icon: KvIcons.regular(0xE4F6)
                size: 14
                color: KvTheme.colors.textMuted
            }
        }

        Rectangle {
            id: hint
            visible: input.text.length === 0
            anchors.verticalCenter: parent.verticalCenter
            width: hintText.implicitWidth + 10
            height: 18
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: KvTheme.colors.borderStrong
            Text {
                id: hintText
                anchors.centerIn: parent
                text: L10n.texts.searchKeyHint
                textFormat: Text.PlainText
                font.family: KvType.monoFamily
                font.pixelSize: 11
                font.weight: Font.Medium
                color: KvTheme.colors.textFaint
            }
        }
    }
}
