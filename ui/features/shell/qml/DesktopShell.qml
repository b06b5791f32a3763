// The frame around every screen of the desktop app. The router's host gives it the location and
// puts the screens into `content`; that one "shell content" item is moved between frames, never
// rebuilt, so a screen keeps its scroll positions and typed text when the frame changes
// (standard frame, compact window, full-screen video, DJ screen, tools workspace).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.State
import Kestova.Shell

FocusScope {
    id: shell
    objectName: "desktopShell"

    property string location   // path of the current location
    property string uri        // the whole location
    property QtObject router
    readonly property Item content: shellContent
    readonly property alias frame: frame

    focus: true

    ProviderWatch { id: mini; provider: "miniPlayer" }
    ProviderWatch { id: dj; provider: "djAudioOwner" }
    ProviderWatch { id: collapsedWatch; provider: "sidebarCollapsed" }
    ProviderWatch { id: fullscreenWatch; provider: "videoFullscreen" }

    ShellFrame {
        id: frame
        uri: shell.uri
        windowWidth: shell.width
        collapsedFlag: collapsedWatch.hasValue ? collapsedWatch.value : undefined
        compact: mini.hasValue && !!mini.value && mini.value.compact === true
        djOwnsAudio: dj.hasValue && dj.value !== null && dj.value !== undefined
        videoFullscreen: fullscreenWatch.hasValue && fullscreenWatch.value === true
        window: shell.Window.window
    }

    WindowLayer {
        id: windowLayer
        window: shell.Window.window
    }

    // Global shortcuts: key presses that no focused view inside handled bubble up to here and are
    // looked up in the keymap.
    GlobalShortcuts {
        id: shortcuts
        windowWidth: shell.width
    }
    // A press outside the focused text field takes the focus back here.
    TextFocusGuard { home: shell }
    Keys.onPressed: (event) => {
        try {
            const answer = shortcuts.handle(event.key, event.modifiers, event.isAutoRepeat,
                                            shell.Window.activeFocusItem)
            if (answer === "") return
            if (answer === "search" && titleBar.searchInput)
                titleBar.searchInput.forceActiveFocus(Qt.ShortcutFocusReason)
            event.accepted = true
        } catch (e) {
            console.warn("shortcut failed:", e)
        }
    }

    // The standard frame lies on the window's own colour, the theme's background (KestovaApp):
    // it paints no second one under its bars and screens.
    Rectangle {
        id: background
        anchors.fill: parent
        visible: frame.kind !== "standard"
        color: frame.kind === "compact" || frame.kind === "dj" ? KvTheme.colors.chrome
             : frame.kind === "fullscreenVideo" ? KvTheme.colors.videoBackground
             : frame.kind === "tools" ? KvTheme.toolsDarkColors.background
             : KvTheme.colors.background
    }

    // The one screen holder, moved into the slot of the current frame.
    Item {
        id: shellContent
        objectName: "shellContent"
        anchors.fill: parent
        clip: true
        // The colour the screens lie on: the window's own in the standard frame (a page alone on
        // it paints no background of its own); unknown in the others.
        readonly property color backdrop: frame.kind === "standard" ? KvTheme.colors.background : "transparent"
    }
    readonly property Item slot: frame.kind === "standard" ? screenSlot
                               : frame.kind === "compact" ? compactStage
                               : frame.kind === "tools" ? tools.contentSlot
                               : bareSlot
    onSlotChanged: shellContent.parent = slot
    Component.onCompleted: shellContent.parent = slot

    // Full-screen video and the DJ screen: the screen alone fills the window.
    Item {
        id: bareSlot
        anchors.fill: parent
        visible: frame.kind === "fullscreenVideo" || frame.kind === "dj"
    }

    // Compact mini-player window: the screen stays mounted, offstage, laid out at 1280 x 800.
    Item {
        id: compactStage
        objectName: "compactStage"
        width: 1280
        height: 800
        anchors.centerIn: parent
        visible: false
    }
    Loader {
        anchors.fill: parent
        active: frame.kind === "compact"
        source: active ? ShellResources.url("qrc:/Kestova/Playback/MiniPlayer.qml") : ""
    }

    ToolsWorkspace {
        id: tools
        anchors.fill: parent
        visible: frame.kind === "tools"
        location: shell.location
        windowLayer: windowLayer
        router: shell.router
    }

    // The standard frame: title bar, then the sidebar beside the screen, then the bottom bar.
    Item {
        id: standard
        objectName: "standardFrame"
        anchors.fill: parent
        visible: frame.kind === "standard"

        TitleBar {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            sidebarWidth: frame.sidebarWidth
            location: shell.location
            showSearch: frame.showSearch
            router: shell.router
            windowLayer: windowLayer
            // The title bar and the sidebar rarely change: each is drawn once into a layer that
            // every frame only copies, so the frames of the playing media cost less to draw.
            layer.enabled: true
        }

        Sidebar {
            id: sidebar
            visible: frame.showSidebar
            anchors.top: titleBar.bottom
            anchors.bottom: bottomBar.top
            anchors.left: parent.left
            width: frame.sidebarWidth
            location: shell.location
            collapsed: frame.sidebarCollapsed
            router: shell.router
            layer.enabled: true
        }

        Item {
            id: screenSlot
            objectName: "screenSlot"
            anchors.top: titleBar.bottom
            anchors.bottom: bottomBar.top
            anchors.left: sidebar.visible ? sidebar.right : parent.left
            anchors.right: parent.right
            clip: true
        }

        Item {
            id: bottomBar
            objectName: "bottomBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            readonly property string tourSpot: frame.bottomBar === "playback" ? "playbar" : ""
            TourTarget.spot: tourSpot
            readonly property string url: frame.bottomBar === "djSession" ? ShellResources.url("qrc:/Kestova/Dj/DjSessionBar.qml")
                                        : frame.bottomBar === "playback" ? ShellResources.url("qrc:/Kestova/Playback/PlaybackBar.qml")
                                        : ""
            readonly property Item bar: barLoader.item ? barLoader.item : placeholderLoader.item
            height: !bar ? 0 : bar.height > 0 ? bar.height : bar.implicitHeight > 0 ? bar.implicitHeight : 88

            Loader {
                id: barLoader
                width: parent.width
                anchors.bottom: parent.bottom
                source: bottomBar.url
                onStatusChanged: if (status === Loader.Error) console.warn("shell: the bottom bar failed to load")
                onLoaded: if ("windowWidth" in item) item.windowWidth = Qt.binding(() => shell.width)
            }
            Loader {
                id: placeholderLoader
                width: parent.width
                anchors.bottom: parent.bottom
                active: frame.bottomBar === "playback" && bottomBar.url === ""
                sourceComponent: PlaybackBarPlaceholder {}
            }
        }
    }

    // Edge handles that resize the borderless window (not while maximised).
    ResizeHandles {
        anchors.fill: parent
        windowLayer: windowLayer
        enabled: !windowLayer.maximized && frame.kind !== "fullscreenVideo"
    }

    // One toast host per window, above everything: also above the browser's page views, which
    // lie over the window's content.
    Loader {
        id: toasts
        parent: shell.Window.window ? shell.Window.window.contentItem : shell
        anchors.fill: parent
        z: 900000  // above the dialogs' layers too: a notice raised from a dialog is read over it
        source: ShellResources.url("qrc:/Kestova/Views/ToastHost.qml")
        active: source.toString() !== ""
        onLoaded: {
            // `bottom` is Item's own anchor line: the host names its distance `toastBottom`.
            if ("toastBottom" in item) item.toastBottom = Qt.binding(() => frame.toastBottom)
            if ("maxWidth" in item) item.maxWidth = Qt.binding(() => frame.toastWidth)
            // Each space's accent: the Get colour in the Get space, the play colour elsewhere.
            if ("accent" in item) {
                item.accent = Qt.binding(() => ShellResources.isGetSpace(shell.location) ? KvTheme.colors.accent : KvTheme.colors.play)
                item.accentSoft = Qt.binding(() => ShellResources.isGetSpace(shell.location) ? KvTheme.colors.accentSoft : KvTheme.colors.playSoft)
            }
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
