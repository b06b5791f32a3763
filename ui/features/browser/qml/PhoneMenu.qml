// The menu sheet: "New tab", the favourite switch, "History" and "Reload", built from the page
// shown when it opened. A disabled row is drawn at 40 % and ignores taps; an enabled row closes
// the sheet first and then runs its action.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n

Column {
    id: root
    objectName: "phoneMenu"

    property var rows: []
    readonly property var t: L10n.texts

    signal chosen(var row)

    bottomPadding: 12

    Repeater {
        model: root.rows
        Pressable {
            id: entry
            required property var modelData
            objectName: "phoneMenu_" + modelData.name
            readonly property string text: {
                switch (modelData.name) {
                case "newTab": return root.t.browserNewTab
                case "favorite": return modelData.favorite ? root.t.browserRemoveFavorite : root.t.browserAddFavorite
                case "history": return root.t.browserHistory
                }
                return root.t.browserReload
            }
            width: root.width
            height: 52
            actionable: modelData.enabled
            opacity: modelData.enabled ? 1 : 0.4
            semanticLabel: text
            onTapped: root.chosen(modelData)
            Row {
                x: 22
                anchors.verticalCenter: parent.verticalCenter
                spacing: 18
                KvIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 22
                    color: entry.modelData.name === "favorite" && entry.modelData.favorite ? KvTheme.colors.accent : KvTheme.colors.text
                    icon: {
                        switch (entry.modelData.name) {
                        case "newTab": return KvIcons.regular(0xE3D4)
                        case "favorite": return entry.modelData.favorite ? KvIcons.fill(0xE46A) : KvIcons.regular(0xE46A)
                        case "history": return KvIcons.regular(0xE1A0)
                        }
                        return KvIcons.regular(0xE036)
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.text
                    textFormat: Text.PlainText
                    font.family: KvType.body.font.family
                    font.pixelSize: 16
                    color: KvTheme.colors.text
                    Accessible.ignored: true
                }
            }
        }
    }
}
