import QtQuick

// The overlay layer of the main window that holds the browser's page views, above the screens.
Item {
    objectName: "pageLayer"
    // How many page views are on screen (the views' host keeps it).
    property int shownViews: 0
    anchors.fill: parent
    z: 1000
}
