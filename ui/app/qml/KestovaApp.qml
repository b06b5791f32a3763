import QtQuick
import Kestova.Design
import Kestova.Router
import Kestova.Shell
import Kestova.Views
import Kestova.Updates
import Kestova.Capture
import Kestova.Recorder

// The root view of the main app: the router's pages on the theme's background, the shell
// route's pages inside the desktop frame. The background is the window's own colour, which every
// frame starts from: a full-window rectangle of it would cost every frame a pass over the whole
// window (software OpenGL shades even the pixels that later ones cover).
Item {
    id: root
    required property QtObject router

    Binding {
        target: root.Window.window
        when: root.Window.window !== null
        property: "color"
        value: KvTheme.colors.background
    }

    // The recorder's bar takes the whole window while it records; the screenshot overlay and
    // notices lie over every screen.
    RecorderHost {
        anchors.fill: parent
        CaptureHost {
            anchors.fill: parent
            TourHost {
                anchors.fill: parent
                RouterHost {
                    anchors.fill: parent
                    router: root.router
                    reducedMotion: KvMotion.reduced
                    background: KvTheme.colors.background
                    textColor: KvTheme.colors.text
                    shells: ({ DesktopShell: desktopShell, get MobileShell() { return root.mobileShell() } })
                }
            }
        }
    }

    // Folder and file dialogs where the desktop has no file-chooser portal.
    FileDialogHost {}

    // The update flow's restore, its checks and the announcement of a new release.
    UpdateMonitor { router: root.router }

    Component {
        id: desktopShell
        DesktopShell { router: root.router }
    }

    // The phone frame is made from its file only when the route table asks for it, so the
    // desktop app never loads the phone's views.
    property Component _mobileShell: null
    function mobileShell() {
        if (!_mobileShell) _mobileShell = Qt.createComponent("qrc:/Kestova/Shell/MobileShell.qml")
        return _mobileShell
    }
}
