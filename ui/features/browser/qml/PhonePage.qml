// Where the page view goes on the phone: a plain white area whose page host places the page view
// over it after every frame that moved it, and takes it away when hidden or gone.
import QtQuick
import Kestova.Browser

Rectangle {
    id: root
    objectName: "phonePage"

    property bool current: true

    color: "white"

    PageHost {
        objectName: "phonePageHost"
        anchors.fill: parent
        active: root.current
    }
}
