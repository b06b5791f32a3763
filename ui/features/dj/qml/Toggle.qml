// The browser's on/off pill: the label in bold small capitals, light while on. It keeps no state:
// a click only runs `tapped`, and the caller's next value of `on` shows the change. One
// accessibility node, a toggle button named after the label.
import QtQuick
import Kestova.Dj

Item {
    id: root

    property string label
    property bool on: false
    signal tapped()

    implicitWidth: Math.ceil(caption.implicitWidth) + 20
    implicitHeight: 24
    width: implicitWidth
    height: 24
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.checkable: true
    Accessible.checked: on
    Accessible.name: label
    Accessible.onPressAction: root.tapped()
    Accessible.onToggleAction: root.tapped()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.tapped()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: root.on ? DjPro.darkerGrey : DjPro.veryDarkGrey
        border.width: 1
        border.color: root.on || root.activeFocus ? DjPro.lightGrey : DjPro.darkerGrey
    }
    DjText {
        id: caption
        anchors.centerIn: parent
        djStyle: DjPro.text(10.5, { weight: 700, tracking: 0.04, c: root.on ? DjPro.white : DjPro.lightGrey })
        text: root.label
        Accessible.ignored: true
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
