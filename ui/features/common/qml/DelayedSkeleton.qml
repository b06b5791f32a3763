// Shows its content 300 ms after it was created, so fast loads never flash a placeholder; then
// pulses it (1400 ms, 1.0 to 0.55 and back) while it is on screen, unless motion is reduced. Hidden
// from assistive technology; it never hides again. A hidden skeleton runs no animation, so it draws
// no frames.
import QtQuick
import Kestova.Design

Item {
    id: root

    default property alias content: holder.data
    property bool shown: false

    Accessible.ignored: true

    Timer {
        interval: 300
        running: !root.shown
        onTriggered: root.shown = true
    }
    Item {
        id: holder
        anchors.fill: parent
        visible: root.shown
        opacity: 1
        SequentialAnimation on opacity {
            objectName: "skeletonPulse"
            running: holder.visible && !KvMotion.reduced
            loops: Animation.Infinite
            NumberAnimation { from: 1.0; to: 0.55; duration: 700; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 0.55; to: 1.0; duration: 700; easing.type: Easing.InOutQuad }
        }
    }
}
