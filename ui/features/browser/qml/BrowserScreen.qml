// "/get/browser": the embedded web browser. The frame (tabs, toolbar, the page area, the media
// panel and the download strip) is drawn here; the page itself is the core's page view, placed
// over the page host. BrowserScreenModel decides.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Browser

Item {
    id: screen
    objectName: "browserScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    // Whether this is the router's current page (the router sets it): false from the moment the
    // screen starts to leave, so the page view never lies over the next screen.
    property bool current: true
    readonly property var t: L10n.texts
    // What the screen shows, for the test probe.
    readonly property string status: vm.status
    readonly property string kind: vm.kind
    readonly property string pageUrl: vm.url
    readonly property int tabCount: vm.tabs.length
    readonly property int mediaCount: vm.mediaCount
    readonly property bool panelShown: vm.panelShown
    readonly property int startGroupCount: vm.startGroups.length
    readonly property bool keysReady: Window.active && frame.activeFocus

    BrowserScreenModel {
        id: vm
        host: screen
        onEditRequested: {
            if (vm.desktop) toolbar.editAddress()
            else if (phone.item) phone.item.address.edit()
        }
    }

    KvText {
        objectName: "browserStartFailed"
        visible: vm.status === "failed"
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: KvTheme.colors.textSecondary
        text: vm.desktop ? screen.t.browserStartFailedWebView : screen.t.browserStartFailedDevice
    }

    // Without the desktop shell: the phone layout, which binds no keys of its own.
    Loader {
        id: phone
        anchors.fill: parent
        active: !vm.desktop && vm.status !== "failed" && vm.hasSnapshot
        focus: active
        sourceComponent: PhoneBrowser { screenModel: vm; current: screen.current }
    }

    // The seven keys of the frame; the same names come from the page as signals.
    FocusScope {
        id: frame
        objectName: "browserFrame"
        anchors.fill: parent
        visible: vm.status !== "failed" && vm.hasSnapshot && vm.desktop
        focus: visible
        onVisibleChanged: if (visible) forceActiveFocus()
        Component.onCompleted: if (visible) forceActiveFocus()
        // Another tab became active (a key pressed in the page, say): the page view that had the
        // keyboard went, so the frame takes it, unless it already is inside the frame (the
        // address field of a new tab).
        readonly property string activeKey: vm.kind + ":" + vm.activeTabIndex
        onActiveKeyChanged: {
            const w = screen.Window.window
            let inside = w ? w.activeFocusItem : null
            while (inside && inside !== frame) inside = inside.parent
            if (screen.current && visible && !inside) forceActiveFocus()
        }

        Keys.onPressed: (event) => {
            const ctrl = (event.modifiers & Qt.ControlModifier) !== 0
            const shift = (event.modifiers & Qt.ShiftModifier) !== 0
            let name = ""
            if (event.key === Qt.Key_F5 && !ctrl) name = "F5"
            else if (ctrl && event.key === Qt.Key_L) name = "Ctrl+L"
            else if (ctrl && event.key === Qt.Key_T) name = "Ctrl+T"
            else if (ctrl && event.key === Qt.Key_W) name = "Ctrl+W"
            else if (ctrl && event.key === Qt.Key_H) name = "Ctrl+H"
            else if (ctrl && (event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && shift))) name = "Ctrl+Shift+Tab"
            else if (ctrl && event.key === Qt.Key_Tab) name = "Ctrl+Tab"
            if (name === "") return
            event.accepted = true
            vm.shortcut(name)
        }

        Column {
            anchors.fill: parent

            TabStrip {
                id: strip
                width: parent.width
                tabs: vm.tabs
                activeIndex: vm.activeTabIndex
                onNewTab: vm.newTab()
                onSelect: (id) => vm.selectTab(id)
                onClose: (id) => vm.closeTab(id)
            }
            Toolbar {
                id: toolbar
                width: parent.width
                model: vm
            }
            Row {
                id: body
                width: parent.width
                height: parent.height - strip.height - toolbar.height - (vm.stripShown ? downloadStrip.height : 0)

                Item {
                    id: pageArea
                    objectName: "pageArea"
                    width: body.width - (vm.panelShown ? panelLoader.width : 0)
                    height: body.height

                    // Opening or closing the panel gives a new host: the old one hides the page
                    // view, the new one shows it over its own rectangle.
                    Loader {
                        anchors.fill: parent
                        active: vm.kind === "web"
                        sourceComponent: vm.panelShown ? hostBeside : hostAlone
                    }
                    Component { id: hostAlone; PageHost { objectName: "page-false"; active: screen.current } }
                    Component { id: hostBeside; PageHost { objectName: "page-true"; active: screen.current } }

                    Loader {
                        anchors.fill: parent
                        active: vm.kind === "history"
                        sourceComponent: HistoryTab {
                            section: vm.historySection
                            onSectionChosen: (s) => vm.historySection = s
                            onOpen: (address) => vm.open(address)
                            onShown: vm.hidePage()
                        }
                    }
                    Loader {
                        anchors.fill: parent
                        active: vm.kind !== "web" && vm.kind !== "history"
                        sourceComponent: StartPage {
                            groups: vm.startGroups
                            compact: false
                            onOpen: (address) => vm.open(address)
                            onShown: vm.hidePage()
                        }
                    }
                }
                // A new panel for every page address.
                Loader {
                    id: panelLoader
                    width: 360
                    height: body.height
                    active: vm.panelShown
                    visible: active
                    property string key: vm.url
                    onKeyChanged: if (active) { active = false; active = Qt.binding(() => vm.panelShown) }
                    sourceComponent: MediaPanel {
                        candidates: vm.candidates
                        onClosed: vm.panelOpen = false
                    }
                }
            }
            DownloadStrip {
                id: downloadStrip
                width: parent.width
                visible: vm.stripShown
                count: vm.mediaCount
                onOpenPanel: vm.panelOpen = true
            }
        }
    }
}
