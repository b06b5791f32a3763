// Route "/get/analysis" (query "url" and "tab"), or embedded with `url`, `tab` and `done`: the
// analysis of one link with its waiting view, then the offers, a web playlist, the media tools
// prompt or the no-media view. GetAnalysisModel decides.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views
import Kestova.Downloads

Item {
    id: screen
    objectName: "getAnalysisScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    // Embedded use: the link, the first tab and the completion (a function); the route leaves them.
    property string url: params.url !== undefined ? params.url : ""
    property string tab: params.tab !== undefined ? params.tab : "video"
    property var done: null

    readonly property bool compact: width < 600

    GetAnalysisModel {
        id: vm
        host: screen
        url: screen.url
        tab: screen.tab
        embedded: typeof screen.done === "function"
        onDone: if (typeof screen.done === "function") screen.done()
    }

    Loader {
        id: outcome
        objectName: "analysisOutcome"
        anchors.fill: parent
        sourceComponent: vm.view === "result" ? resultView
                       : vm.view === "playlist" ? playlistView
                       : scrolled
    }

    Component {
        id: scrolled
        Scroll {
            showBack: !vm.embedded
            Loader {
                width: parent ? parent.width : 0
                // A new attempt makes a new waiting view with its clock at zero.
                property int attempt: vm.attempt
                onAttemptChanged: if (vm.view === "waiting") { active = false; active = true }
                sourceComponent: vm.view === "waiting" ? waitingView
                               : vm.view === "tools" ? toolsView
                               : noMediaView
            }
        }
    }
    // The waiting view is at most 640 wide and the tools card 560, at the top left of the page.
    Component { id: waitingView; Item { implicitHeight: waiting.implicitHeight; Waiting { id: waiting; width: Math.min(parent.width, 640); analysis: vm } } }
    Component { id: noMediaView; NoMedia { reason: vm.reason; explanation: vm.explanation; onRetry: vm.retry() } }
    Component { id: toolsView; Item { implicitHeight: tools.height; ToolsPrompt { id: tools; width: Math.min(parent.width, 560); analysis: vm } } }
    Component { id: resultView; AnalysisResult { analysis: vm; compact: screen.compact } }
    Component { id: playlistView; PlaylistResult { analysis: vm; compact: screen.compact } }
}
