// The phone frame: the screen above a bottom tab bar, and the mini player on top of the tab bar
// while the queue has a current entry. The DJ screen stands alone on `chrome`; the browser is kept
// clear of the top and side insets and has neither tab bar nor mini player. The router's host
// gives it the location and puts the screens into `content`.
import QtQuick
import Kestova.Design
import Kestova.Playback
import Kestova.Shell

FocusScope {
    id: shell
    objectName: "mobileShell"

    property string location   // path of the current location
    property string uri        // the whole location
    property QtObject router
    // The system's insets (none on the desktop).
    property real topInset: 0
    property real leftInset: 0
    property real rightInset: 0
    property real bottomInset: 0
    readonly property Item content: shellContent
    readonly property alias model: mobileModel

    focus: true

    PlaybackBarModel { id: playbackModel }
    MobileShellModel {
        id: mobileModel
        location: shell.location
        bottomInset: shell.bottomInset
        mini: playbackModel.hasEntry
    }
    readonly property bool tabbed: mobileModel.frame === "tabbed"

    Rectangle {
        anchors.fill: parent
        color: mobileModel.frame === "bare" ? KvTheme.colors.chrome : KvTheme.colors.background
    }

    Item {
        id: shellContent
        objectName: "shellContent"
        clip: true
        readonly property bool inset: mobileModel.frame !== "bare"
        readonly property real fullHeight: shell.height - y - (shell.tabbed ? mobileModel.screenBottom : 0)
        // The device-media gate replaces the library's pages with its access pages, or keeps room
        // for its banner below them.
        readonly property bool gateShown: gate.item !== null && gate.item.view !== "content"
        visible: !gateShown
        x: inset ? shell.leftInset : 0
        y: inset ? shell.topInset : 0
        width: shell.width - x - (inset ? shell.rightInset : 0)
        height: fullHeight - (gate.item ? gate.item.bannerHeight : 0)
    }

    // The phone's own media: active on "/listen" and every location under "/listen/music". Where
    // the platform offers no device media it shows nothing and leaves the content as it is.
    Loader {
        id: gate
        x: shellContent.x
        y: shellContent.y
        width: shellContent.width
        height: shellContent.fullHeight
        source: ShellResources.url("qrc:/Kestova/DeviceMedia/DeviceMediaGate.qml")
        active: source.toString() !== ""
        onLoaded: item.active = Qt.binding(() => item.model.gates(shell.location))
    }

    MobileMiniPlayer {
        id: miniPlayer
        visible: shell.tabbed
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: mobileModel.miniBottom
        height: mobileModel.miniHeight
        playback: playbackModel
        shellModel: mobileModel
        opacity: mobileModel.mini ? 1 : 0
        Behavior on anchors.bottomMargin {
            NumberAnimation {
                duration: KvMotion.album
                easing.type: Easing.Bezier
                easing.bezierCurve: mobileModel.springCurve.concat([1, 1])
            }
        }
        Behavior on opacity { NumberAnimation { duration: KvMotion.d(160) } }
    }

    MobileTabBar {
        id: tabBar
        visible: shell.tabbed
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: mobileModel.barHeight
        model: mobileModel
        bottomInset: shell.bottomInset
        miniVisible: mobileModel.mini
    }

    // One toast host per window, above everything: also above the browser's page views, which
    // lie over the window's content.
    Loader {
        parent: shell.Window.window ? shell.Window.window.contentItem : shell
        anchors.fill: parent
        z: 900000  // above the dialogs' layers too: a notice raised from a dialog is read over it
        source: ShellResources.url("qrc:/Kestova/Views/ToastHost.qml")
        active: source.toString() !== ""
        onLoaded: {
            if ("toastBottom" in item) item.toastBottom = Qt.binding(() => mobileModel.toastBottom)
        }
    }

    // The format question of "Get" (online tracks), in the window's top layer.
    Loader {
        parent: shell.Window.window ? shell.Window.window.contentItem : shell
        anchors.fill: parent
        z: 1001
        source: ShellResources.url("qrc:/Kestova/Online/OnlineObtainHost.qml")
        active: source.toString() !== ""
    }

    // Tells, on any screen, when the play queue skipped a missing file.
    Loader {
        source: ShellResources.url("qrc:/Kestova/Library/MissingSkipListener.qml")
        active: source.toString() !== ""
    }
}
