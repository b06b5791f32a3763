// What the kit's buttons share: one accessibility node of the button kind with its label and
// enabled state (inner texts hidden by the buttons), enabled exactly when `tapAction` (a function)
// is given, keyboard focus through Tab only while enabled, Enter and Space run the action like a
// click, the hover flag, and the click cursor while enabled. Hover stops here.
import QtQuick

Item {
    id: root

    // The action: a function, or null for a disabled button.
    property var tapAction: null
    property string accessibleLabel
    readonly property bool active: typeof tapAction === "function"
    readonly property bool hovered: mouse.containsMouse
    readonly property bool focused: activeFocus && active

    enabled: active
    activeFocusOnTab: active

    Accessible.role: Accessible.Button
    Accessible.name: accessibleLabel
    Accessible.focusable: active
    Accessible.onPressAction: root.activate()

    function activate() {
        if (active) tapAction()
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.activate()
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: root.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.activate()
    }
}
