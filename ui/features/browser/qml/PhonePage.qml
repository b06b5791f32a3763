// Where the page view goes on the phone: a plain white area. After every frame in which it is
// shown it hands its rectangle to the model (which tells the core only when it changed); hidden
// or gone, it takes the page view off screen.
import QtQuick

Rectangle {
    id: root
    objectName: "phonePage"

    property var model: null

    color: "white"

    Connections {
        target: root.Window.window
        function onFrameSwapped() { if (root.model && root.visible) root.model.showPage(root) }
    }
    onVisibleChanged: if (!visible && model) model.hidePage()
    Component.onDestruction: if (model) model.hidePage()
}
