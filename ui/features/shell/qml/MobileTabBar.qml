// The phone frame's bottom bar: four equal tabs on the dock colour. Its top corners round unless
// the mini player sits on it (the bar then continues the player's rounded top); it reaches down
// over the system's bottom inset while its tabs stay above it.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Shell

Item {
    id: bar
    objectName: "mobileTabBar"

    property QtObject model
    property real bottomInset: 0
    property bool miniVisible: false

    readonly property color dockColor: KvTheme.colors.dark ? KvTheme.colors.chrome
        : Qt.tint(KvTheme.colors.background, Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g,
                                                       KvTheme.colors.text.b, 0.045))
    function token(name) {
        switch (name) {
        case "playText": return KvTheme.colors.playText
        case "playSoft": return KvTheme.colors.playSoft
        case "accentBright": return KvTheme.colors.accentBright
        case "accentSoft": return KvTheme.colors.accentSoft
        }
        return KvTheme.colors.textMuted
    }
    property real cornerRadius: miniVisible ? 0 : 28
    Behavior on cornerRadius {
        NumberAnimation { duration: KvMotion.album; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard }
    }

    // Rounded on top only: the rounded box runs on below the bottom edge, clipped.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + bar.cornerRadius
            radius: bar.cornerRadius
            color: bar.dockColor
        }
    }
    // Taps on the bar's free parts stay in it.
    MouseArea { anchors.fill: parent }

    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: bar.bottomInset + 6
        height: 66
        Repeater {
            model: bar.model ? bar.model.tabs : []
            delegate: Pressable {
                id: tab
                required property var modelData
                required property int index
                readonly property bool isActive: modelData.active === true
                readonly property color ink: isActive ? bar.token(modelData.ink) : KvTheme.colors.textMuted
                readonly property string label: L10n.texts[modelData.labelKey] || ""
                objectName: "tab:" + modelData.route
                width: bar.width / 4
                height: 66
                radius: 14
                pressScale: 0.97
                selected: isActive
                actionable: modelData.tappable === true
                semanticLabel: label
                onTapped: {
                    try {
                        bar.model.tapTab(index)
                    } catch (e) {
                        console.warn("tab bar: tap failed:", e)
                    }
                }

                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56
                        height: 30
                        radius: 15
                        color: tab.isActive ? bar.token(tab.modelData.pill) : "transparent"
                        Behavior on color {
                            ColorAnimation { duration: KvMotion.state; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard }
                        }
                        KvIcon {
                            anchors.centerIn: parent
                            size: 22
                            icon: KvIcons.regular(tab.modelData.glyph)
                            alternate: KvIcons.fill(tab.modelData.glyph)
                            showAlternate: tab.isActive
                            color: tab.ink
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.label
                        textFormat: Text.PlainText
                        font.family: KvType.family
                        font.pointSize: 11.5 * 0.75
                        font.weight: KvType.captionStrong.weight
                        color: tab.ink
                    }
                }
            }
        }
    }
}
