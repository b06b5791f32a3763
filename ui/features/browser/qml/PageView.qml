import QtQuick
import QtWebEngine

// One tab's page. What the page does goes to the host, which decides; the view starts hidden.
WebEngineView {
    id: page
    objectName: "pageView"

    required property QtObject host
    required property int tab

    visible: false

    onNavigationRequested: request => page.host.navigationRequested(page.tab, request)
    onNewWindowRequested: request => page.host.newWindowRequested(page.tab, request.requestedUrl)
    onLoadingChanged: info => page.host.loadingChanged(page.tab, info.status, info.url)
    onUrlChanged: page.host.sourceChanged(page.tab)
    onTitleChanged: page.host.titleChanged(page.tab)

    // The browser's keys while the page has the keyboard go to the browser, never to the page
    // (Ctrl+F5, Ctrl+Shift+T and every other key reach the page).
    component BrowserKey: Shortcut {
        property string name
        context: Qt.WindowShortcut
        enabled: page.visible && page.activeFocus
        onActivated: page.host.keyPressed(page.tab, name)
    }
    BrowserKey { name: "F5"; sequences: ["F5", "Shift+F5"] }
    BrowserKey { name: "Ctrl+L"; sequences: ["Ctrl+L"] }
    BrowserKey { name: "Ctrl+T"; sequences: ["Ctrl+T"] }
    BrowserKey { name: "Ctrl+W"; sequences: ["Ctrl+W"] }
    BrowserKey { name: "Ctrl+H"; sequences: ["Ctrl+H"] }
    BrowserKey { name: "Ctrl+Tab"; sequences: ["Ctrl+Tab"] }
    BrowserKey { name: "Ctrl+Shift+Tab"; sequences: ["Ctrl+Shift+Tab", "Ctrl+Backtab"] }

    function scan(script, token) {
        runJavaScript(script, value => page.host.scriptFinished(token, value));
    }
}
