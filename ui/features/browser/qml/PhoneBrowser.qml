// The phone layout of the browser: the address bar with the tab counter and "More options" on top,
// a 3 px loading line, the page (or the start page, or the history tab), the download button over
// a page with media, and the bottom bar. Its sheets (tabs, formats, menu) and the download button
// live in the window's overlay, above the page view. The system back action never pops the route:
// it goes one page back when it can, else to "/get".
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Browser

FocusScope {
    id: root
    objectName: "phoneBrowser"

    property real bottomInset: 0
    // False once the screen is no longer the router's current page: the page view goes away.
    property bool current: true
    // The browser screen's model: the start page's sites, opening an address, hiding the page view.
    property var screenModel: null
    readonly property alias model: browser
    readonly property alias address: address
    readonly property alias sheet: sheet
    readonly property var t: L10n.texts
    property var menuRows: []  // the menu as it was when it opened

    focus: true
    Keys.onBackPressed: (event) => { event.accepted = true; browser.back() }

    PhoneBrowserModel {
        id: browser
        onToast: (message) => KvToasts.show(root, message)
        onEditRequested: address.edit()
    }

    function newTab() {
        browser.newTab()
    }
    function openTabs() {
        sheet.open(tabsSheet, 0)
    }
    function openFormats() {
        sheet.open(formatsSheet, Math.round((root.Window.window ? root.Window.window.height : root.height) * 0.8))
    }
    function openMenu() {
        menuRows = browser.menuRows()
        sheet.open(menuSheet, 0)
    }
    function choose(row) {
        sheet.close()
        switch (row.name) {
        case "newTab": root.newTab(); break
        case "favorite": browser.toggleFavorite(row.url, row.title); break
        case "history": browser.openHistory("history"); break
        case "reload": browser.nav("reload"); break
        }
    }

    Rectangle { anchors.fill: parent; color: KvTheme.colors.background }

    // Top bar: address, tab counter, more options.
    Item {
        id: top
        width: parent.width
        height: 56
        PhoneAddress {
            id: address
            model: browser
            x: 10
            width: parent.width - x - counter.width - more.width - 6
            anchors.verticalCenter: parent.verticalCenter
            onMediaRequested: root.openFormats()
        }
        Pressable {
            id: counter
            objectName: "phoneTabCounter"
            anchors.right: more.left
            anchors.verticalCenter: parent.verticalCenter
            width: 44; height: 44
            radius: 22
            hoverColor: KvTheme.colors.hover
            semanticLabel: browser.tabsLabel
            onTapped: root.openTabs()
            Rectangle {
                anchors.centerIn: parent
                width: 22; height: 22; radius: 5
                color: "transparent"
                border.width: 2
                border.color: KvTheme.colors.text
                Text {
                    anchors.centerIn: parent
                    text: String(browser.tabCount)
                    textFormat: Text.PlainText
                    font.family: KvType.mono.font.family
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    color: KvTheme.colors.text
                    Accessible.ignored: true
                }
            }
        }
        IconButton {
            id: more
            objectName: "phoneMore"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 44; height: 44
            icon: KvIcons.regular(0xE208)
            iconSize: 22
            iconColor: KvTheme.colors.text
            label: root.t.phoneMoreOptions
            onTapped: root.openMenu()
        }
    }

    // The loading line.
    Rectangle {
        id: line
        objectName: "phoneLoadingLine"
        anchors.top: top.bottom
        width: parent.width
        height: 3
        color: KvTheme.colors.divider
        clip: true
        Rectangle {
            visible: browser.loading
            width: parent.width * 0.3
            height: parent.height
            color: KvTheme.colors.accent
            NumberAnimation on x {
                running: browser.loading
                from: -root.width * 0.3; to: root.width
                duration: 1200; loops: Animation.Infinite
            }
        }
    }

    Item {
        id: pageArea
        objectName: "phonePageArea"
        anchors.top: line.bottom
        anchors.bottom: bar.top
        width: parent.width

        Loader {
            anchors.fill: parent
            sourceComponent: browser.web ? pageView : browser.kind === "history" ? historyView : startView
        }
    }

    PhoneBottomBar {
        id: bar
        model: browser
        anchors.bottom: parent.bottom
        width: parent.width
        height: implicitHeight
        bottomInset: root.bottomInset
        onFavoritesRequested: browser.openHistory("favorites")
    }

    Component { id: pageView; PhonePage { current: root.current } }
    Component {
        id: startView
        StartPage {
            groups: root.screenModel ? root.screenModel.startGroups : []
            compact: true
            onOpen: (address) => { if (root.screenModel) root.screenModel.open(address) }
            onShown: if (root.screenModel) root.screenModel.hidePage()
        }
    }
    Component {
        id: historyView
        HistoryTab {
            section: browser.section
            onSectionChosen: (s) => browser.section = s
            onOpen: (address) => { if (root.screenModel) root.screenModel.open(address) }
            onShown: if (root.screenModel) root.screenModel.hidePage()
        }
    }

    // Over the page view: the download button and the sheets.
    Item {
        id: overlay
        objectName: "phoneBrowserOverlay"
        parent: root.Window.window ? root.Window.window.contentItem : root
        anchors.fill: parent
        z: 1001
        visible: root.visible

        DownloadFab {
            id: fab
            visible: browser.web && browser.mediaCount > 0
            readonly property point origin: {
                // Follows the page area: the frame moves only with the window.
                void (pageArea.width + pageArea.height + overlay.width + overlay.height)
                return pageArea.mapToItem(overlay, 0, 0)
            }
            x: origin.x + (pageArea.width - width) / 2
            y: origin.y + pageArea.height - height - 16
            width: Math.min(implicitWidth, pageArea.width - 32)
            count: browser.mediaCount
            busy: browser.busy
            label: browser.downloadLabel
            onTapped: root.openFormats()
            onLongPressed: browser.quickDownload()
        }

        PhoneSheet {
            id: sheet
            anchors.fill: parent
            bottomInset: root.bottomInset
            onClosed: root.forceActiveFocus()  // the back key works again
        }
    }

    Component {
        id: tabsSheet
        PhoneTabs {
            model: browser
            maxHeight: sheet.height * 0.85 - 24
            onNewTabRequested: { sheet.close(); root.newTab() }
            onDone: sheet.close()
        }
    }
    Component {
        id: formatsSheet
        PhoneFormats {
            model: browser
            candidates: browser.candidates
            onDone: sheet.close()
        }
    }
    Component {
        id: menuSheet
        PhoneMenu { rows: root.menuRows; onChosen: (row) => root.choose(row) }
    }
}
