// The track row's menu, laid over the window at a point of the table: one item per choice
// ({value, text}, 32 high) on the mixer's dark menu background. Choosing an item closes the menu
// and reports its value; a press outside or Escape closes it without a value.
import QtQuick
import Kestova.Controls
import Kestova.Dj

Item {
    id: menu

    property var items: []
    property var track: null
    signal chosen(string value, var track)

    function openAt(x, y, items, track) {
        point.x = x
        point.y = y
        menu.items = items
        menu.track = track
        popup.open = true
    }
    function close() { popup.open = false }

    // The anchor: a 1 by 1 rectangle at the pointer.
    Item {
        id: point
        width: 1
        height: 1
    }

    OverlayPopup {
        id: popup
        objectName: "djTrackMenu"
        anchorItem: point
        framed: false
        gap: 0
        popupWidth: Math.max(200, column.widest + 28)
        onDismissed: open = false

        Rectangle {
            width: popup.popupWidth
            height: column.height + 8
            radius: 3
            color: DjPro.veryDarkGrey
            border.width: 1
            border.color: DjPro.darkerGrey

            Column {
                id: column
                property real widest: 0
                x: 4
                y: 4
                width: parent.width - 8
                Repeater {
                    model: menu.items
                    Rectangle {
                        id: item
                        required property var modelData
                        objectName: "djTrackMenu_" + modelData.value
                        width: column.width
                        height: 32
                        radius: 2
                        color: itemMouse.containsMouse || activeFocus ? DjPro.darkerGrey : "transparent"
                        activeFocusOnTab: true
                        Accessible.role: Accessible.MenuItem
                        Accessible.name: modelData.text
                        Accessible.onPressAction: menu._choose(modelData.value)
                        Keys.onReturnPressed: menu._choose(modelData.value)
                        Keys.onEnterPressed: menu._choose(modelData.value)
                        Keys.onSpacePressed: menu._choose(modelData.value)
                        Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus()
                        Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus()
                        DjText {
                            id: label
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            djStyle: DjPro.text(12)
                            text: item.modelData.text
                            Accessible.ignored: true
                            Component.onCompleted: column.widest = Math.max(column.widest, implicitWidth)
                        }
                        MouseArea {
                            id: itemMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: menu._choose(item.modelData.value)
                        }
                    }
                }
            }
        }
    }

    function _choose(value) {
        const t = track
        popup.open = false
        menu.chosen(value, t)
    }
}
