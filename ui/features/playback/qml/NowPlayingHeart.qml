// The favourite heart: the outlined glyph when off, the filled one when on. Turning it on pops it
// (1.15 at half of KvMotion.favorite, back to 1 at its end); turning it off, or reduced motion,
// never pops.
import QtQuick
import Kestova.Design

Item {
    id: root

    property bool on: false
    property real size: 24
    property color offColor: KvTheme.colors.textSecondary
    property color litColor: KvTheme.colors.playText
    property real p: 1

    implicitWidth: size
    implicitHeight: size

    function pop() {
        anim.stop()
        root.p = root.on && !KvMotion.reduced ? 0 : 1
        if (root.p < 1) anim.start()
    }
    onOnChanged: pop()
    Component.onCompleted: pop()

    NumberAnimation {
        id: anim
        target: root; property: "p"; to: 1
        duration: KvMotion.favorite
    }

    KvIcon {
        objectName: "heartGlyph"
        anchors.centerIn: parent
        icon: root.on ? 0xE2A8 + KvIcons.fillFlag : 0xE2A8
        size: root.size
        color: root.on ? root.litColor : root.offColor
        scale: 1 + 0.15 * (root.p < 0.5 ? 2 * root.p : 2 * (1 - root.p))
    }
}
