// Edge and corner handles of the borderless window: a press starts the system's resize from
// that edge, so the window manager does the rest.
import QtQuick

Item {
    id: handles
    property QtObject windowLayer
    readonly property int thickness: 5
    readonly property int corner: 12

    component Handle: MouseArea {
        property int edges: 0
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        onPressed: (mouse) => {
            try {
                if (!handles.windowLayer || !handles.windowLayer.startResize(edges)) mouse.accepted = false
            } catch (e) {
                console.warn("window resize failed:", e)
            }
        }
    }

    Handle { objectName: "resizeLeft"; edges: Qt.LeftEdge; cursorShape: Qt.SizeHorCursor
             x: 0; y: handles.corner; width: handles.thickness; height: parent.height - 2 * handles.corner }
    Handle { objectName: "resizeRight"; edges: Qt.RightEdge; cursorShape: Qt.SizeHorCursor
             x: parent.width - width; y: handles.corner; width: handles.thickness; height: parent.height - 2 * handles.corner }
    Handle { objectName: "resizeTop"; edges: Qt.TopEdge; cursorShape: Qt.SizeVerCursor
             x: handles.corner; y: 0; width: parent.width - 2 * handles.corner; height: handles.thickness }
    Handle { objectName: "resizeBottom"; edges: Qt.BottomEdge; cursorShape: Qt.SizeVerCursor
             x: handles.corner; y: parent.height - height; width: parent.width - 2 * handles.corner; height: handles.thickness }
    Handle { objectName: "resizeTopLeft"; edges: Qt.TopEdge | Qt.LeftEdge; cursorShape: Qt.SizeFDiagCursor
             x: 0; y: 0; width: handles.corner; height: handles.thickness }
    Handle { edges: Qt.TopEdge | Qt.LeftEdge; cursorShape: Qt.SizeFDiagCursor
             x: 0; y: 0; width: handles.thickness; height: handles.corner }
    Handle { objectName: "resizeTopRight"; edges: Qt.TopEdge | Qt.RightEdge; cursorShape: Qt.SizeBDiagCursor
             x: parent.width - width; y: 0; width: handles.corner; height: handles.thickness }
    Handle { edges: Qt.TopEdge | Qt.RightEdge; cursorShape: Qt.SizeBDiagCursor
             x: parent.width - width; y: 0; width: handles.thickness; height: handles.corner }
    Handle { objectName: "resizeBottomLeft"; edges: Qt.BottomEdge | Qt.LeftEdge; cursorShape: Qt.SizeBDiagCursor
             x: 0; y: parent.height - height; width: handles.corner; height: handles.thickness }
    Handle { edges: Qt.BottomEdge | Qt.LeftEdge; cursorShape: Qt.SizeBDiagCursor
             x: 0; y: parent.height - height; width: handles.thickness; height: handles.corner }
    Handle { objectName: "resizeBottomRight"; edges: Qt.BottomEdge | Qt.RightEdge; cursorShape: Qt.SizeFDiagCursor
             x: parent.width - width; y: parent.height - height; width: handles.corner; height: handles.thickness }
    Handle { edges: Qt.BottomEdge | Qt.RightEdge; cursorShape: Qt.SizeFDiagCursor
             x: parent.width - width; y: parent.height - height; width: handles.thickness; height: handles.corner }
}
