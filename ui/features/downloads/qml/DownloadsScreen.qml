// "/get/downloads?tab=": the downloads list (active, done and failed segments).
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Downloads

Item {
    id: screen
    objectName: "downloadsScreen"
    property var params: ({})
    property string location
    readonly property var t: L10n.texts
}
