import QtQuick
import Kestova.Design
import Kestova.Views
import Kestova.Library
import Kestova.L10n

Item {
    id: section
    property QtObject model
    readonly property var t: L10n.texts
    readonly property var d: model.data
    width: parent ? parent.width : 600
    height: group.height

    SettingsGroup {
        id: group
        SettingsRow {
            id: folderRow
            label: section.t.settingsDataFolder
            description: section.t.settingsDataFolderDescription
            height: Math.max(implicitPath.y + implicitPath.height + 14, 56)
            KvText {
                id: implicitPath
                visible: section.d.dataDir !== ""
                // Under the row's texts, not in its trailing slot.
                parent: folderRow
                x: 18; y: 66  // below the label and its description
                width: parent.width - 200
                maximumLineCount: 2
                wrapMode: Text.WrapAnywhere
                elide: Text.ElideRight
                style: KvType.monoStyle(11.5, 500)
                color: KvTheme.colors.textSecondary
                text: section.d.dataDir
            }
            SettingsAction { visible: section.d.dataDir !== ""; text: section.t.settingsOpenFolder; onActivated: section.model.openExternal(section.d.dataDir) }
        }
        SettingsRow {
            label: section.t.settingsPlayHistory
            description: section.t.settingsPlayHistoryDescription
            SettingsAction {
                objectName: "clearHistoryAction"
                text: section.t.settingsClearHistory
                enabled: section.d.historyKnown && !section.d.historyEmpty
                onActivated: confirm.open()
            }
        }
    }
    // The history screen's own question, over the whole window.
    ConfirmClearHistory {
        id: confirm
        objectName: "settingsClearHistoryQuestion"
        parent: section.Window.contentItem
        anchors.fill: parent
        onConfirmed: section.model.clearHistory()
    }
}
