import QtQuick

// The overlay layer of the main window that holds the browser's page views, above the screens.
Item {
    objectName: "pageLayer"
    anchors.fill: parent
    z: 1000
}
