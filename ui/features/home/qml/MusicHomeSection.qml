// A section of the music home page: the title in the section style, at its right the optional
// "Add all to the queue" and "See all" buttons, then the content; 30 px above it.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Column {
    id: root
    property string title
    property bool canAddAll: false
    property bool canSeeAll: true
    property real inset: 20
    default property alias content: holder.data
    signal addAll()
    signal seeAll()
    topPadding: 30
    spacing: 8

    Item {
        x: root.inset
        width: root.width - 2 * root.inset
        height: 44
        HomeText {
            role: "section"
            anchors.left: parent.left
            anchors.right: buttons.left
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            IconButton {
                visible: root.canAddAll
                objectName: "addAll"
                width: 44; height: 44
                iconSize: 24
                pressScale: 0.85
                iconColor: KvTheme.colors.textSecondary
                icon: KvIcons.regular(0xE2F8)
                label: L10n.texts.homeAddAll
                onTapped: root.addAll()
            }
            IconButton {
                visible: root.canSeeAll
                objectName: "seeAll"
                width: 44; height: 44
                iconSize: 24
                pressScale: 0.85
                iconColor: KvTheme.colors.textSecondary
                icon: KvIcons.regular(0xE06C)
                label: L10n.texts.homeSeeAll
                onTapped: root.seeAll()
            }
        }
    }
    Item {
        id: holder
        width: root.width
        height: childrenRect.height
    }
}
