// A download's picture: a 16:9 tile with the local image file at `path`, decoded at twice the
// tile's width, or a music note (audio) or video mark when there is none or it cannot be read.
import QtQuick
import Kestova.Design
import Kestova.Views

Rectangle {
    id: thumb
    property string path
    property bool audio: false
    readonly property bool showsImage: path.length > 0 && image.status === Image.Ready

    implicitWidth: 72
    width: implicitWidth
    height: Math.round(width * 9 / 16)
    radius: 12
    color: KvTheme.colors.surface
    border.width: 1
    border.color: KvTheme.colors.border
    clip: true

    Image {
        id: image
        objectName: "thumbImage"
        anchors.fill: parent
        anchors.margins: 1
        visible: thumb.showsImage
        // Each part of the path encoded, so that "#", "?" or "%" in a name stay part of it.
        source: KvViews.fileUrl(thumb.path)
        // Decoded small: never the file's full size.
        sourceSize.width: Math.round(thumb.width * 2)
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        cache: false
        smooth: true
    }
    KvIcon {
        objectName: "thumbPlaceholder"
        anchors.centerIn: parent
        visible: !thumb.showsImage
        icon: KvIcons.regular(thumb.audio ? 0xE33C : 0xE4DA)
        size: Math.max(8, thumb.width / 4)
        color: KvTheme.colors.textFaint
    }
}
