// Minimise, maximise or restore, and close, for the bars that draw their own top (the DJ screen,
// the tools workspace) and for the title bar. Labels come from the current texts.
import QtQuick
import Kestova.Design
import Kestova.L10n

Row {
    id: controls
    property QtObject windowLayer
    property real buttonWidth: 46
    property real buttonHeight: 40
    property color hoverColor: KvTheme.colors.surfaceRaised
    property color iconColor: KvTheme.colors.textMuted

    readonly property bool maximized: windowLayer !== null && windowLayer.maximized

    WindowButton {
        objectName: "windowMinimize"
        width: controls.buttonWidth; height: controls.buttonHeight
        icon: KvIcons.regular(0xE32A)
        iconSize: 16
        label: L10n.texts.windowMinimize
        buttonHoverColor: controls.hoverColor
        iconColor: controls.iconColor
        onTapped: if (controls.windowLayer) controls.windowLayer.minimize()
    }
    WindowButton {
        objectName: "windowMaximize"
        width: controls.buttonWidth; height: controls.buttonHeight
        icon: KvIcons.regular(controls.maximized ? 0xE1CE : 0xE45E)
        iconSize: 13
        label: controls.maximized ? L10n.texts.windowRestore : L10n.texts.windowMaximize
        buttonHoverColor: controls.hoverColor
        iconColor: controls.iconColor
        onTapped: if (controls.windowLayer) controls.windowLayer.toggleMaximize()
    }
    WindowButton {
        objectName: "windowClose"
        width: controls.buttonWidth; height: controls.buttonHeight
        icon: KvIcons.regular(0xE4F6)
        iconSize: 16
        close: true
        label: L10n.texts.windowClose
        iconColor: controls.iconColor
        onTapped: if (controls.windowLayer) controls.windowLayer.requestClose()
    }
}
