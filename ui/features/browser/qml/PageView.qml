import QtQuick
import QtWebEngine

// One tab's page. What the page does goes to the host, which decides; the view starts hidden.
WebEngineView {
    id: page

    required property QtObject host
    required property int tab

    visible: false

    onNavigationRequested: request => page.host.navigationRequested(page.tab, request)
    onNewWindowRequested: request => page.host.newWindowRequested(page.tab, request.requestedUrl)
    onLoadingChanged: info => page.host.loadingChanged(page.tab, info.status, info.url)
    onUrlChanged: page.host.sourceChanged(page.tab)
    onTitleChanged: page.host.titleChanged(page.tab)

    function scan(script, token) {
        runJavaScript(script, value => page.host.scriptFinished(token, value));
    }
}
