// The shortcuts section: search and restore, the conflict banner, the four groups (two columns from
// 1100 px), the help note. A capturing chip takes the keyboard and consumes every key.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n
import Kestova.Settings

Column {
    id: view
    objectName: "shortcutsView"
    readonly property var t: L10n.texts
    width: parent ? parent.width : 700
    spacing: 18

    ShortcutsModel {
        id: shortcuts
        windowWidth: view.Window.window ? view.Window.window.width : 0
    }

    Row {
        width: parent.width
        spacing: 12
        Rectangle {
            width: parent.width - restore.width - 12
            height: 38
            radius: 19
            color: KvTheme.colors.surface
            border.color: searchInput.activeFocus ? KvTheme.colors.accent : KvTheme.colors.border
            KvIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE30C); size: 16; color: KvTheme.colors.textMuted }
            TextInput {
                id: searchInput
                objectName: "shortcutsSearch"
                x: 36; width: parent.width - 48
                anchors.verticalCenter: parent.verticalCenter
                color: KvTheme.colors.text
                font.family: KvType.body.font.family
                font.pointSize: 13.5 * 0.75
                clip: true
                onTextChanged: shortcuts.query = text
                KvText {
                    visible: searchInput.text === ""
                    anchors.verticalCenter: parent.verticalCenter
                    style: KvType.body
                    color: KvTheme.colors.textFaint
                    text: view.t.shortcutSearchHint
                }
            }
        }
        SettingsAction {
            id: restore
            objectName: "restoreDefaults"
            text: view.t.shortcutRestore
            enabled: shortcuts.canRestore
            onActivated: shortcuts.restoreDefaults()
        }
    }

    Rectangle {
        objectName: "conflictBanner"
        visible: shortcuts.conflict !== ""
        width: parent.width
        height: 56
        radius: 14
        color: KvTheme.colors.warningSoft
        border.color: KvTheme.colors.warningLine
        KvIcon { x: 14; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.fill(0xE4E0); size: 20; color: KvTheme.colors.warning }
        KvText {
            x: 44
            width: parent.width - x - buttons.width - 24
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            style: KvType.labelStrong
            text: shortcuts.conflict
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SettingsAction { objectName: "conflictCancel"; text: view.t.shortcutCancel; onActivated: shortcuts.cancelConflict() }
            SettingsAction { objectName: "conflictReplace"; text: view.t.shortcutReplace; filled: true; onActivated: shortcuts.replace() }
        }
    }

    component Group: SettingsGroup {
        id: group
        property var groupData
        objectName: "shortcutGroup"
        visible: groupData !== undefined
        title: groupData ? groupData.title : ""
        Repeater {
            model: group.groupData ? group.groupData.rows : []
            SettingsRow {
                id: row
                required property var modelData
                label: modelData.label
                Rectangle {
                    visible: row.modelData.flagged
                    parent: row
                    anchors.fill: parent
                    z: -1
                    color: KvTheme.colors.warningSoft
                }
                Row {
                    spacing: 6
                    Pressable {
                        id: chip
                        objectName: "chip:" + row.modelData.action
                        width: Math.max(64, chipText.implicitWidth + 24)
                        height: 30
                        radius: 8
                        semanticLabel: row.modelData.label + " : " + row.modelData.keyText
                        onTapped: shortcuts.startCapture(row.modelData.action)
                        focus: row.modelData.capturing
                        onVisibleChanged: if (visible && row.modelData.capturing) forceActiveFocus()
                        Component.onCompleted: if (row.modelData.capturing) forceActiveFocus()
                        Keys.priority: Keys.BeforeItem
                        Keys.onPressed: (event) => {
                            if (shortcuts.capture(event.key, event.modifiers, event.isAutoRepeat)) event.accepted = true
                        }
                        Keys.onReleased: (event) => { if (row.modelData.capturing) event.accepted = true }
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: KvTheme.colors.surfaceRaised
                            border.color: row.modelData.capturing ? KvTheme.colors.accent
                                        : row.modelData.flagged ? KvTheme.colors.warning : KvTheme.colors.borderStrong
                        }
                        KvText {
                            id: chipText
                            anchors.centerIn: parent
                            style: KvType.monoStyle(12.5, 600)
                            color: row.modelData.capturing ? KvTheme.colors.accent
                                 : row.modelData.flagged ? KvTheme.colors.warning
                                 : row.modelData.unbound ? KvTheme.colors.textFaint : KvTheme.colors.text
                            text: row.modelData.capturing ? view.t.shortcutPressKey : row.modelData.keyText
                        }
                    }
                    Item {
                        width: 30; height: 30
                        IconButton {
                            visible: row.modelData.capturing && row.modelData.hasKey
                            anchors.fill: parent
                            icon: 0xE4F6
                            iconSize: 14
                            label: view.t.shortcutRemoveKey
                            onTapped: shortcuts.removeKey(row.modelData.action)
                        }
                    }
                }
            }
        }
    }

    // Two columns from 1100 px: Playback above Video, Navigation above Focus and windows; one
    // column in the order Playback, Navigation, Video, Focus and windows otherwise.
    Item {
        id: groupsBox
        width: parent.width
        height: shortcuts.twoColumns ? Math.max(left.height, right.height) : left.height
        readonly property real columnWidth: shortcuts.twoColumns ? (width - 18) / 2 : width
        readonly property var byTitle: {
            const m = {}
            for (const g of shortcuts.groups) m[g.title] = g
            return m
        }
        Column {
            id: left
            width: groupsBox.columnWidth
            spacing: 18
            Group { width: left.width; groupData: groupsBox.byTitle[view.t.shortcutGroupPlayback] }
            Group { width: left.width; groupData: shortcuts.twoColumns ? undefined : groupsBox.byTitle[view.t.shortcutGroupNavigation] }
            Group { width: left.width; groupData: groupsBox.byTitle[view.t.shortcutGroupVideo] }
            Group { width: left.width; groupData: shortcuts.twoColumns ? undefined : groupsBox.byTitle[view.t.shortcutGroupFocus] }
        }
        Column {
            id: right
            visible: shortcuts.twoColumns
            x: left.width + 18
            width: groupsBox.columnWidth
            spacing: 18
            Group { width: right.width; groupData: shortcuts.twoColumns ? groupsBox.byTitle[view.t.shortcutGroupNavigation] : undefined }
            Group { width: right.width; groupData: shortcuts.twoColumns ? groupsBox.byTitle[view.t.shortcutGroupFocus] : undefined }
        }
    }

    KvText {
        width: parent.width
        wrapMode: Text.Wrap
        style: KvType.caption
        color: KvTheme.colors.textMuted
        text: view.t.shortcutHelp
    }
}
