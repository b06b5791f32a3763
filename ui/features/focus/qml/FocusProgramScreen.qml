// "/listen/focus/program?name=…": one programme's items on a screen of their own (narrow windows).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Focus

Item {
    id: screen
    objectName: "focusProgramScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            x: 16
            y: 8
            width: parent.width - 32
            spacing: 12
            BackPill { objectName: "focusProgramBack"; label: screen.t.navFocus; onTapped: items.leave() }
            ProgramItems { id: items; width: parent.width; name: screen.params.name || "" }
        }
    }
}
