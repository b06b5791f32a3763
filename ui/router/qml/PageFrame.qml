// One page of the router's stack: the screen (or the pending or not-found page) with its entry
// and exit transitions. The screen item may declare `params`, `fixed`, `location` and `current`;
// they are kept current while the page stays. `current` is true while the page is the top of the
// stack and not leaving: it turns false as soon as the page starts its exit, whatever the
// animation still draws (the browser takes its page view away then).
import QtQuick
import Kestova.Router

Item {
    id: frame
    property Item host
    property int index: 0
    property var page: ({})
    property bool leaving: false

    readonly property string location: page.location || ""
    readonly property string path: page.path || ""
    readonly property var params: page.params || ({})
    readonly property var fixed: page.fixed || ({})
    readonly property var shells: page.shells || []
    readonly property string pageKey: page.pageKey || ""
    readonly property string screenKey: page.screenKey || ""
    readonly property string screen: page.screen || ""
    readonly property string component: page.component || ""
    readonly property string kind: page.kind || "screen"
    readonly property bool found: page.found === true
    readonly property bool darkPlayer: page.darkPlayer === true
    readonly property Item screenItem: content.item
    readonly property bool current: !leaving && host !== null && index === host.pages.length - 1

    objectName: "page:" + pageKey
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    z: index
    visible: leaving || (host !== null && index >= host.firstVisible)

    // A page alone on a backdrop of its own background colour (its container's `backdrop`) paints
    // none of its own: a full-page rectangle costs every frame under software OpenGL. It paints
    // one while it comes or goes and while it lies over another page.
    readonly property bool onBackdrop: host !== null && parent !== null && parent.backdrop !== undefined
                                       && Qt.colorEqual(parent.backdrop, host.background)
                                       && index === host.firstVisible && !leaving && opacity === 1 && moving.y === 0
    Rectangle {
        objectName: "pageBackground"
        anchors.fill: parent
        color: frame.host ? frame.host.background : "black"
        visible: frame.kind !== "player" && !frame.onBackdrop
    }

    Item {
        id: moving
        objectName: "pageBody"
        width: frame.width
        height: frame.height
        Loader {
            id: content
            anchors.fill: parent
            onLoaded: frame.pushRouteValues()
        }
    }

    Component {
        id: pendingComponent
        PendingPage {
            path: frame.path
            router: frame.host ? frame.host.router : null
            textColor: frame.host ? frame.host.textColor : "white"
        }
    }
    Component {
        id: notFoundComponent
        NotFoundPage {
            location: frame.location
            textColor: frame.host ? frame.host.textColor : "white"
        }
    }

    readonly property string loadKey: screen + "|" + screenKey + "|" + component + "|" + found
    onLoadKeyChanged: if (!leaving) load()
    onParamsChanged: pushRouteValues()
    onLocationChanged: pushRouteValues()
    onCurrentChanged: pushRouteValues()

    function pushRouteValues() {
        const item = content.item
        if (!item || !frame.found || frame.component === "") return
        if ("params" in item) item.params = frame.params
        if ("fixed" in item) item.fixed = frame.fixed
        if ("location" in item) item.location = frame.location
        if ("current" in item) item.current = frame.current
    }

    function load() {
        content.sourceComponent = null
        content.source = ""
        if (!frame.found) content.sourceComponent = notFoundComponent
        else if (frame.component === "") content.sourceComponent = pendingComponent
        else content.source = frame.component
    }

    readonly property bool reduced: host !== null && host.reducedMotion
    readonly property var standard: [0.2, 0, 0, 1, 1, 1]
    readonly property var standardAccelerate: [0.3, 0, 1, 1, 1, 1]

    // Shell pages: the opacity follows the last 80 % of 200 ms in (ease-out) and of 120 ms out
    // (ease-in); unless motion is reduced they also move by 1 % of their height.
    ParallelAnimation {
        id: enterScreen
        SequentialAnimation {
            PropertyAction { target: frame; property: "opacity"; value: 0 }
            PauseAnimation { duration: 40 }
            NumberAnimation {
                target: frame; property: "opacity"; to: 1; duration: 160
                easing.type: Easing.BezierSpline; easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1, 1]
            }
        }
        NumberAnimation {
            target: moving; property: "y"; from: frame.reduced ? 0 : frame.height * 0.01; to: 0; duration: 200
            easing.type: Easing.BezierSpline; easing.bezierCurve: frame.standard
        }
    }
    ParallelAnimation {
        id: exitScreen
        NumberAnimation {
            target: frame; property: "opacity"; to: 0; duration: 96
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0.0, 1.0, 1.0, 1, 1]
        }
        NumberAnimation {
            target: moving; property: "y"; to: frame.reduced ? 0 : frame.height * 0.01; duration: 120
            easing.type: Easing.BezierSpline; easing.bezierCurve: frame.standard
        }
        onFinished: frame.destroy()
    }
    // The player page: slides up from below (380 ms in, 260 ms out); with reduced motion it fades.
    NumberAnimation {
        id: enterPlayer
        target: frame.reduced ? frame : moving
        property: frame.reduced ? "opacity" : "y"
        from: frame.reduced ? 0 : frame.height; to: frame.reduced ? 1 : 0; duration: 380
        easing.type: Easing.BezierSpline; easing.bezierCurve: frame.standard
    }
    NumberAnimation {
        id: exitPlayer
        target: frame.reduced ? frame : moving
        property: frame.reduced ? "opacity" : "y"
        to: frame.reduced ? 0 : frame.height; duration: 260
        easing.type: Easing.BezierSpline; easing.bezierCurve: frame.standardAccelerate
        onFinished: frame.destroy()
    }

    // Plays the exit, then goes; at once when nothing is shown or the page has no transition.
    function leave() {
        leaving = true
        enterScreen.stop()
        enterPlayer.stop()
        if (!host || !host.animateEntries || !visible || kind === "plain") { frame.destroy(); return }
        if (kind === "player") exitPlayer.start()
        else exitScreen.start()
    }

    Component.onCompleted: {
        load()
        if (!host || !host.animateEntries) return
        if (kind === "screen") enterScreen.start()
        else if (kind === "player") enterPlayer.start()
    }
}
