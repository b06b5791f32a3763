// The phone browser's bottom bar: five buttons of equal width, 60 px high above the bottom inset,
// a divider on top. A button without an action is drawn disabled and ignores taps.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n

Rectangle {
    id: root
    objectName: "phoneBottomBar"

    property var model: null
    property real bottomInset: 0
    readonly property var t: L10n.texts

    signal favoritesRequested()

    implicitHeight: 60 + bottomInset
    color: KvTheme.colors.surface

    Rectangle { width: parent.width; height: 1; color: KvTheme.colors.divider }

    Row {
        y: 1
        width: parent.width
        height: 59
        Repeater {
            model: [
                { name: "back", glyph: 0xE138, label: root.t.browserBack },
                { name: "forward", glyph: 0xE13A, label: root.t.browserForward },
                { name: "home", glyph: 0xE2C2, label: root.t.browserStartPage },
                { name: "favorites", glyph: 0xE46A, label: root.t.browserFavorites },
                { name: "app", glyph: 0xE08A, label: root.t.phoneBrowserBackToApp }
            ]
            IconButton {
                required property var modelData
                objectName: "phoneBar_" + modelData.name
                width: root.width / 5
                height: parent.height
                radius: 0
                icon: KvIcons.regular(modelData.glyph)
                iconSize: 22
                label: modelData.label
                iconColor: modelData.name === "app" ? KvTheme.colors.accent : KvTheme.colors.text
                actionable: {
                    if (!root.model) return false
                    switch (modelData.name) {
                    case "back": return root.model.canBack
                    case "forward": return root.model.canForward
                    case "home": return root.model.canHome
                    }
                    return true
                }
                onTapped: {
                    switch (modelData.name) {
                    case "back": root.model.nav("back"); break
                    case "forward": root.model.nav("forward"); break
                    case "home": root.model.nav("home"); break
                    case "favorites": root.favoritesRequested(); break
                    case "app": root.model.leave(); break
                    }
                }
            }
        }
    }
}
