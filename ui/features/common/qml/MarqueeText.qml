// One line of text that scrolls when it does not fit: it rests 1.8 s at its start, scrolls one
// cycle of its width plus 48 px at 32 px a second, snaps back and rests again. With reduced motion,
// or when it fits, it is cut with an ellipsis. The edges fade into `fadeColor` (the colour behind
// the text; transparent = no fade): the right edge over its last 10 %, the left over 5 % while the
// text moves. Assistive technology reads the text once.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: root

    property string text
    property var style: KvType.title
    property color color: KvTheme.colors.text
    property color fadeColor: "transparent"

    readonly property real overflow: measure.implicitWidth - width
    readonly property bool scrolls: overflow > 0 && !KvMotion.reduced && visible
    property real t: 0

    implicitHeight: measure.implicitHeight
    implicitWidth: measure.implicitWidth
    clip: true

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    KvText { id: measure; visible: false; style: root.style; text: root.text; Accessible.ignored: true }

    KvText {
        visible: !root.scrolls
        width: root.width
        style: root.style
        color: root.color
        text: root.text
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }
    Row {
        visible: root.scrolls
        x: -root.t * (measure.implicitWidth + 48)
        Accessible.ignored: true
        KvText { style: root.style; color: root.color; text: root.text }
        Item { width: 48; height: 1 }
        KvText { style: root.style; color: root.color; text: root.text }
    }
    Rectangle {  // left edge, only while moving
        visible: root.scrolls && root.t > 0 && root.t < 1 && root.fadeColor.a > 0
        width: root.width * 0.05; height: root.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.fadeColor }
            GradientStop { position: 1; color: Qt.rgba(root.fadeColor.r, root.fadeColor.g, root.fadeColor.b, 0) }
        }
    }
    Rectangle {  // right edge
        visible: root.scrolls && root.fadeColor.a > 0
        x: root.width * 0.9; width: root.width * 0.1; height: root.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(root.fadeColor.r, root.fadeColor.g, root.fadeColor.b, 0) }
            GradientStop { position: 1; color: root.fadeColor }
        }
    }

    function restart() {
        scroll.stop()
        root.t = 0
        if (root.scrolls) pause.restart()
        else pause.stop()
    }
    onTextChanged: restart()
    onScrollsChanged: restart()

    Timer {
        id: pause
        interval: 1800
        onTriggered: if (root.scrolls) scroll.start()
    }
    NumberAnimation {
        id: scroll
        target: root
        property: "t"
        from: 0; to: 1
        duration: KvViews.marqueeCycleMs(measure.implicitWidth)
        onFinished: root.restart()
    }
    Component.onCompleted: restart()
}
