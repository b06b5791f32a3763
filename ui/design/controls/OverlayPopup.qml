// A pop-up (a menu, a list of choices) drawn in the window's top layer while `open`, so that no
// card clips it and no later row paints over it or takes its clicks. It stands under
// `anchorItem` (above it when there is no room below), at the anchor's left edge or, with
// `alignRight`, its right edge, and stays inside the window; content taller than the window
// scrolls. A press outside it or Escape closes it (`dismissed`, after which the owner sets `open`
// to false), and the focus goes back to the item that had it before.
// `framed` draws the pop-up's own panel; content that draws its own panel turns it off.
import QtQuick
import Kestova.Design

Item {
    id: popup
    property Item anchorItem: parent
    property bool open: false
    property bool alignRight: false
    property bool framed: true
    property real gap: 4
    property real popupWidth: 180
    property var colors: KvTheme.colors
    default property alias content: holder.data
    readonly property Item panel: box
    signal dismissed()

    property Item _focusBefore: null

    function dismiss() { popup.dismissed() }
    function takeKeyboard() {
        if (open && !box.activeFocus) box.forceActiveFocus()
    }
    function place() {
        const top = layer.parent
        if (!open || !anchorItem || !top || top === popup) return
        const p = anchorItem.mapToItem(top, 0, 0)
        const h = box.height
        const below = p.y + anchorItem.height + gap
        const above = p.y - gap - h
        box.y = below + h <= top.height - 8 || above < 8 ? Math.max(8, Math.min(below, top.height - 8 - h)) : above
        const left = alignRight ? p.x + anchorItem.width - box.width : p.x
        box.x = Math.max(8, Math.min(top.width - 8 - box.width, left))
    }

    onOpenChanged: {
        if (open) {
            const win = popup.Window.window
            _focusBefore = win ? win.activeFocusItem : null
            place()
            // The layer moves into the window and shows once its bindings follow `open`: only
            // then can the panel hold the keyboard (an item that is not shown cannot).
            Qt.callLater(popup.takeKeyboard)
        } else if (_focusBefore) {
            const before = _focusBefore
            _focusBefore = null
            before.forceActiveFocus()
        }
    }

    Item {
        id: layer
        objectName: "overlayLayer"
        parent: popup.open && popup.Window.window ? popup.Window.window.contentItem : popup
        anchors.fill: parent
        visible: popup.open
        z: 500000
        onWidthChanged: popup.place()
        onHeightChanged: popup.place()

        // Outside the panel: a press closes, the wheel scrolls nothing underneath.
        MouseArea {
            anchors.fill: parent
            onPressed: popup.dismiss()
            onWheel: (wheel) => { wheel.accepted = true }
        }

        FocusScope {
            id: box
            objectName: "overlayPanel"
            width: popup.popupWidth
            height: Math.min(holder.childrenRect.height + (popup.framed ? 12 : 0), Math.max(0, layer.height - 16))
            onHeightChanged: popup.place()
            Keys.onEscapePressed: popup.dismiss()

            Rectangle {
                visible: popup.framed
                anchors.fill: parent
                radius: 12
                color: popup.colors.surfaceRaised
                border.color: popup.colors.popupBorder
            }
            // Presses inside the panel stay in it.
            MouseArea { anchors.fill: parent }
            Flickable {
                anchors.fill: parent
                anchors.topMargin: popup.framed ? 6 : 0
                anchors.bottomMargin: popup.framed ? 6 : 0
                contentWidth: width
                contentHeight: holder.childrenRect.height
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                clip: interactive
                Item {
                    id: holder
                    width: parent.width
                    height: childrenRect.height
                }
            }
        }
    }
}
