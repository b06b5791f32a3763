// One tile of the cinema grids and rows from its view-model map {kind, index, title, subtitle,
// picture, seed, progress, badge, dimmed}: posters for films and series, landscape pictures for the
// videos to continue and personal videos (those with a play button). Series have no menu.
import QtQuick
import Kestova.Views

VideoTile {
    id: tile
    property var modelData: ({})
    property bool landscape: false
    signal activated(string kind, int index)
    signal menu(string kind, int index, point screenPosition)

    objectName: visible ? "cinemaTile_" + modelData.kind : ""
    aspectRatio: landscape ? 16 / 9 : 2 / 3
    tileRadius: modelData.kind === "resume" ? 14 : 12
    title: modelData.title || ""
    subtitle: modelData.subtitle || ""
    picture: modelData.picture || ""
    seed: modelData.seed || 0
    progress: modelData.progress || 0
    badge: modelData.badge || ""
    dimmed: modelData.dimmed || false
    showPlay: modelData.kind === "resume"
    menuEnabled: modelData.kind !== "series"
    cropPicture: true
    onTapped: tile.activated(modelData.kind, modelData.index)
    onMenuRequested: (p) => tile.menu(modelData.kind, modelData.index, p)
}
