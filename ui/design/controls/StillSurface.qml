// A surface whose content is drawn once into a layer that each frame only copies, while `still`;
// while not (during a scroll, say) the content is drawn directly, as without it. Under software
// OpenGL a frame costs by the triangles and pixels it draws: text and rounded corners cost much,
// one copied rectangle little, so a screen with something moving on it (the playing media) is
// cheaper to redraw when what does not move is a layer.
//
// The layer is painted with `color`, the colour the surface lies on, before its content: text
// blended onto a transparent layer comes out lighter at its edges than on the screen.
import QtQuick
import Kestova.Design

Item {
    id: root
    property color color: KvTheme.colors.background
    property bool still: true
    default property alias content: holder.data

    layer.enabled: still

    Rectangle {
        anchors.fill: parent
        color: root.color
        visible: root.still
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
