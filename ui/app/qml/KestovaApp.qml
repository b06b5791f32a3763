import QtQuick
import Kestova.Design
import Kestova.Router

// The root view of the main app: the router's pages on the theme's background.
Rectangle {
    id: root
    required property QtObject router

    color: KvTheme.colors.background

    RouterHost {
        anchors.fill: parent
        router: root.router
        reducedMotion: KvMotion.reduced
        background: KvTheme.colors.background
        textColor: KvTheme.colors.text
    }
}
