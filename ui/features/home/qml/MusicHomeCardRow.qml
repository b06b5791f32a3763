// A horizontal row of cards: 20 px of inset at both ends, 12 px between cards.
import QtQuick

ListView {
    orientation: ListView.Horizontal
    spacing: 12
    leftMargin: 20
    rightMargin: 20
    boundsBehavior: Flickable.DragAndOvershootBounds
    clip: true
}
