// The chip strip of the music space: Albums, Tracks, Artists, Playlists, Online. The chip of
// `route` is active (tinted, selected, without action); a tap on another replaces the location.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Flickable {
    id: strip
    property string route
    readonly property var t: L10n.texts
    height: 36
    contentWidth: chips.implicitWidth + 40
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    PhoneLibrary { id: lib }

    Row {
        id: chips
        x: 20
        spacing: 8
        Repeater {
            model: [
                { route: "/listen/music/albums", label: strip.t.navAlbums },
                { route: "/listen/music/tracks", label: strip.t.navTracks },
                { route: "/listen/music/artists", label: strip.t.navArtists },
                { route: "/listen/music/playlists", label: strip.t.navPlaylists },
                { route: "/listen/online", label: strip.t.navOnline }
            ]
            Pressable {
                id: chip
                required property var modelData
                readonly property bool active: modelData.route === strip.route
                objectName: "musicChip:" + modelData.route
                width: chipLabel.implicitWidth + 32
                height: 36
                radius: 999
                pressScale: 0.97
                selected: active
                actionable: !active
                cursorShape: active ? Qt.ArrowCursor : Qt.PointingHandCursor
                semanticLabel: modelData.label
                onTapped: lib.go(modelData.route)
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: chip.active ? KvTheme.colors.playSoft : "transparent"
                    border.width: 1
                    border.color: chip.active ? KvTheme.colors.playLine : KvTheme.colors.border
                    Behavior on color { ColorAnimation { duration: 120 } }
                    Behavior on border.color { ColorAnimation { duration: 120 } }
                }
                KvText {
                    id: chipLabel
                    anchors.centerIn: parent
                    style: KvType.label
                    color: chip.active ? KvTheme.colors.playText : KvTheme.colors.textSecondary
                    text: chip.modelData.label
                    Behavior on color { ColorAnimation { duration: 120 } }
                }
            }
        }
    }
}
