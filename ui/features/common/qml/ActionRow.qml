// The actions of a state view or an error card, centred and wrapped: `actions` is a list of
// StateAction objects { label, onTap, primary, icon }.
import QtQuick
import Kestova.Views

Item {
    id: root

    property var actions: []
    property bool compact: false
    property real gap: 10
    property bool centred: true

    implicitHeight: flow.implicitHeight
    implicitWidth: flow.naturalWidth

    Flow {
        id: flow
        property real naturalWidth: {
            var w = 0
            for (var i = 0; i < repeater.count; ++i) {
                var item = repeater.itemAt(i)
                if (item) w += item.implicitWidth + (i > 0 ? root.gap : 0)
            }
            return w
        }
        width: Math.min(naturalWidth, root.width)
        x: root.centred ? (root.width - width) / 2 : 0
        spacing: root.gap
        Repeater {
            id: repeater
            model: root.actions
            StateActionButton {
                required property var modelData
                label: modelData.label
                icon: modelData.icon || 0
                primary: !!modelData.primary
                compact: root.compact
                width: Math.min(implicitWidth, root.width)
                onTapped: {
                    if (typeof modelData.onTap === "function") modelData.onTap()
                }
            }
        }
    }
}
