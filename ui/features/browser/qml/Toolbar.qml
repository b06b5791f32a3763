// Back, forward, reload or stop, start page, the address field, the favourite star, favourites
// and history. A button without its action is drawn faint and takes no tap.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Rectangle {
    id: bar
    property var model
    readonly property var t: L10n.texts
    function editAddress() { address.edit() }

    implicitHeight: 52
    color: KvTheme.colors.surface

    component ToolButton: IconButton {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: 34
        height: 34
        iconColor: KvTheme.colors.textSecondary
        opacity: actionable ? 1 : 0.35
    }

    Row {
        id: left
        x: 10
        height: parent.height
        spacing: 2
        ToolButton { objectName: "backButton"; icon: KvIcons.regular(0xE058); label: bar.t.browserBack; actionable: bar.model.canGoBack; onTapped: bar.model.nav("back") }
        ToolButton { objectName: "forwardButton"; icon: KvIcons.regular(0xE06C); label: bar.t.browserForward; actionable: bar.model.canGoForward; onTapped: bar.model.nav("forward") }
        ToolButton {
            objectName: "reloadButton"
            icon: bar.model.loading ? KvIcons.regular(0xE4F6) : KvIcons.regular(0xE036)
            label: bar.model.loading ? bar.t.browserStop : bar.t.browserReload
            actionable: bar.model.loading || bar.model.isWeb
            onTapped: bar.model.nav(bar.model.loading ? "stop" : "reload")
        }
        ToolButton { objectName: "homeButton"; icon: KvIcons.regular(0xE2C2); label: bar.t.browserStartPage; actionable: bar.model.isWeb; onTapped: bar.model.nav("home") }
    }
    AddressField {
        id: address
        anchors.left: left.right
        anchors.leftMargin: 8
        anchors.right: right.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        model: bar.model
    }
    Row {
        id: right
        anchors.right: parent.right
        anchors.rightMargin: 10
        height: parent.height
        spacing: 2
        ToolButton {
            objectName: "favoriteButton"
            icon: bar.model.isFavorite ? KvIcons.fill(0xE46A) : KvIcons.regular(0xE46A)
            iconColor: bar.model.isFavorite ? KvTheme.colors.accent : KvTheme.colors.textSecondary
            label: bar.model.isFavorite ? bar.t.browserRemoveFavorite : bar.t.browserAddFavorite
            actionable: bar.model.isWeb
            onTapped: bar.model.toggleFavorite()
        }
        ToolButton { objectName: "favoritesButton"; icon: KvIcons.regular(0xE5F0); label: bar.t.browserFavorites; onTapped: bar.model.openHistory("favorites") }
        ToolButton { objectName: "historyButton"; icon: KvIcons.regular(0xE1A0); label: bar.t.browserHistory; onTapped: bar.model.openHistory("history") }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: KvTheme.colors.divider }
}
