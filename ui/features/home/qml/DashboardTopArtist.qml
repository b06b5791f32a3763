// The artist of the week: the group's cover under a gradient to the page background, the name
// and the week's minutes. A tap opens the artist page when the library has the group.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views

Pressable {
    id: root
    objectName: "topArtist"
    property var artist: ({})
    property var home: null
    implicitHeight: 300
    radius: 32
    pressScale: 0.98
    actionable: artist.hasGroup === true
    cursorShape: actionable ? Qt.PointingHandCursor : Qt.ArrowCursor
    semanticLabel: L10n.texts.homeArtistOfWeek + ": " + (artist.name || "")
    onTapped: home.openTopArtist()
    Item {
        anchors.fill: parent
        clip: true
        Rectangle { anchors.fill: parent; radius: 32; color: KvTheme.colors.background }
        CoverArt {
            size: root.width
            aspect: root.width / root.height
            radius: 32
            seed: root.artist.seed || 0
            path: root.artist.cover || ""
        }
        Rectangle {
            anchors.fill: parent
            radius: 32
            gradient: Gradient {
                GradientStop { position: 0.35; color: Qt.rgba(KvTheme.colors.background.r, KvTheme.colors.background.g, KvTheme.colors.background.b, 0) }
                GradientStop { position: 1.0; color: KvTheme.colors.background }
            }
        }
    }
    Column {
        x: 24
        width: root.width - 48
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        HomeText { width: parent.width; color: KvTheme.colors.textSecondary; text: L10n.texts.homeArtistOfWeek }
        HomeText { objectName: "topArtistName"; role: "page"; size: 38; width: parent.width; text: root.artist.name || "" }
        HomeText { size: 17; width: parent.width; color: KvTheme.colors.textSecondary; text: root.artist.minutes || "" }
    }
}
