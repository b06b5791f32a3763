// The screenshot tool of the media tools workspace: a header with the shortcuts' note over the
// screenshot settings.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.ToolsStyle
import Kestova.Capture

Item {
    id: screen
    objectName: "screenshotToolScreen"
    readonly property var t: L10n.texts

    // The tools' dark page, whatever the app's theme.
    Rectangle { anchors.fill: parent; color: KvTheme.toolsDarkColors.background }

    Item {
        id: header
        width: parent.width
        height: 52
        Row {
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: 0xE69A; size: 18; color: "#ECEDEE" }
            TkText { anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(14, { weight: 600 }); text: screen.t.toolsScreenshot }
            Item { width: 8; height: 1 }
            TkText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, screen.width - 260)
                tk: Tk.text(12.5, { c: "#8A8D93" })
                elide: Text.ElideRight
                maximumLineCount: 1
                text: screen.t.capSetSubtitle
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#2B2D31" }
    }
    Flickable {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: view.height + 16 + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        CaptureSettingsView {
            id: view
            colors: KvTheme.toolsDarkColors
            x: 24
            y: 16
            width: Math.min(820, screen.width - 48)
        }
    }
}
