// A cover as a soft, heavily blurred background, under a veil; a plain surface when the user asked
// for reduced transparency (the cover is then never decoded).
import QtQuick
import Kestova.Design
import Kestova.Covers

Item {
    id: root

    property int seed: 0
    property string path: ""
    property color veil: "#260E0E0E"
    property bool reduceTransparency: false  // the appearance setting
    property kvColors colors: KvTheme.colors  // the tokens of the surrounding view

    clip: true

    Rectangle {
        anchors.fill: parent
        visible: root.reduceTransparency
        color: root.colors.surface
    }

    Loader {
        anchors.fill: parent
        active: !root.reduceTransparency
        sourceComponent: Item {
            CoverBlur {
                objectName: "coverBlur"
                anchors.fill: parent
                path: root.path
                placeholder: CoverTones.placeholder(root.seed, root.colors)
                sigma: 60
            }
            Rectangle {
                anchors.fill: parent
                color: root.veil
            }
        }
    }
}
