// The window's format question of "Get" (obtainOnline), laid over the window's content.
import QtQuick
import Kestova.Online

ObtainDialogHost {
    id: host
    objectName: "obtainHost"
    onAsked: (title, offers, selected) => dialog.open(title, offers, selected)
    ObtainDialog {
        id: dialog
        anchors.fill: parent
        onChosen: (id, always) => host.answer(id, always)
        onCanceled: host.dismiss()
    }
}
