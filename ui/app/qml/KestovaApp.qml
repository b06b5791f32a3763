import QtQuick
import Kestova.Design
import Kestova.Router
import Kestova.Shell

// The root view of the main app: the router's pages on the theme's background, the shell
// route's pages inside the desktop frame.
Rectangle {
    id: root
    required property QtObject router

    color: KvTheme.colors.background

    TourHost {
        anchors.fill: parent
        RouterHost {
            anchors.fill: parent
            router: root.router
            reducedMotion: KvMotion.reduced
            background: KvTheme.colors.background
            textColor: KvTheme.colors.text
            shells: ({ DesktopShell: desktopShell, MobileShell: mobileShell })
        }
    }

    Component {
        id: desktopShell
        DesktopShell { router: root.router }
    }

    Component {
        id: mobileShell
        MobileShell { router: root.router }
    }
}
