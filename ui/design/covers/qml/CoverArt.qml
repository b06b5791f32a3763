// One cover at any size: the image file, or a coloured placeholder with the product mark.
import QtQuick
import Kestova.Design
import Kestova.Covers

Item {
    id: root

    property real size: 48            // width
    property real radius: 0
    property int seed: 0              // picks the placeholder colour, usually the item's id
    property bool shadow: false
    property Component overlay: null  // centred on top
    property real aspect: 1           // width ÷ height
    property string path: ""
    // Fills the frame, cutting the picture's longer sides (posters and video stills in any frame).
    property bool crop: false
    property kvColors colors: KvTheme.colors  // the tokens of the surrounding view
    // Nothing above fades the cover: where the frame is filled, the shadow under it is not drawn.
    property bool solid: true

    readonly property bool imageShown: image.shown
    readonly property color placeholderColor: CoverTones.placeholder(seed, colors)

    implicitWidth: size
    implicitHeight: size / aspect
    width: implicitWidth
    height: implicitHeight

    // Made only where a shadow is wanted: an invisible painted item is still painted (and this
    // one blurs), which would cost every cover without a shadow its blur.
    Loader {
        active: root.shadow
        sourceComponent: CoverShadow {
            x: -blurRadius * 2
            y: -blurRadius * 2
            width: root.width + blurRadius * 4
            height: root.height + blurRadius * 4 + offsetY
            radius: root.radius
            covered: root.solid && (root.crop || !image.shown)
        }
    }

    Rectangle {
        objectName: "coverPlaceholder"
        anchors.fill: parent
        radius: root.radius
        antialiasing: true
        color: root.placeholderColor
        visible: !image.shown

        KestovaLogo {
            anchors.centerIn: parent
            width: Math.min(root.width, root.height) * 0.42
            height: width
            opacity: root.colors.dark ? 0.32 : 0.4
        }
    }

    CoverImage {
        id: image
        objectName: "coverImage"
        // Drawn only with a picture: an empty painted item still costs its texture in every frame.
        visible: shown
        anchors.fill: parent
        path: root.path
        radius: root.radius
        crop: root.crop
        // A crop decodes wide enough for a 16:9 still to cover a taller frame.
        decodeWidth: Math.round(root.width * Screen.devicePixelRatio * (root.crop ? Math.max(1, (16 / 9) / root.aspect) : 1))
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        antialiasing: true
        color: "#990E0E0E"
        visible: root.overlay !== null && image.shown
    }

    Loader {
        anchors.centerIn: parent
        active: root.overlay !== null
        sourceComponent: root.overlay
    }
}
