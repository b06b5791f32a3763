import QtQuick
import Kestova.Design
import Kestova.Views
import Kestova.Library
import Kestova.L10n

Column {
    id: section
    property QtObject model
    readonly property var t: L10n.texts
    readonly property var lib: model.library
    readonly property var folders: lib.folders || []
    width: parent ? parent.width : 600
    spacing: 12

    KvText { text: section.t.settingsFollowedFolders.toUpperCase(); style: KvType.overline; color: KvTheme.colors.textMuted }
    KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.caption; color: KvTheme.colors.textMuted; text: section.t.settingsFoldersCaption }
    KvText { visible: section.folders.length === 0; style: KvType.body; color: KvTheme.colors.textSecondary; text: section.t.settingsNoFolders }
    FolderList { visible: section.folders.length > 0; width: parent.width; folders: section.folders; model: section.model }
    Row {
        spacing: 10
        SettingsAction { objectName: "addFolderAction"; text: section.t.settingsAddFolder; onActivated: section.model.addFolder() }
        SettingsAction { objectName: "scanNowAction"; text: section.t.settingsScanNow; enabled: section.folders.length > 0; onActivated: section.model.scanNow() }
    }
    ScanProgressCard { visible: section.lib.card !== undefined; width: parent.width; card: section.lib.card || ({}) }
    Item { width: 1; height: 8 }
    SettingsGroup {
        title: section.t.settingsLibraryHealth
        SettingsRow {
            label: section.t.settingsMissingFiles
            description: section.lib.missingText || ""
            SettingsAction { text: section.t.settingsShow; onActivated: section.model.go("/listen/library/missing") }
        }
        SettingsRow {
            label: section.t.settingsDuplicates
            description: section.lib.duplicatesText || ""
            SettingsAction { text: section.t.settingsShow; onActivated: section.model.go("/listen/library/duplicates") }
        }
    }
}
