import QtQuick

// The DJ screen at /listen/dj.
Rectangle {
    id: screen
    objectName: "djScreen"
    color: "#0d0f12"
}
