// The first-run screen at "/welcome": language and appearance, the folders to watch, the first
// scan. WelcomeModel holds the step and the data; this view lays out the side panel and the steps.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Rectangle {
    id: screen
    objectName: "welcomeScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property bool side: width >= 1100
    color: KvTheme.colors.background

    WelcomeModel { id: welcome }

    // ------------------------------------------------------------------------------ side panel
    Rectangle {
        id: panel
        visible: screen.side
        width: screen.side ? 420 : 0
        height: parent.height
        color: KvTheme.colors.chrome
        Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: KvTheme.colors.divider }
        Column {
            x: 40; y: 48
            width: parent.width - 80
            spacing: 18
            Rectangle {
                width: 56; height: 56; radius: 16
                color: KvTheme.colors.accentSoft
                KvIcon { anchors.centerIn: parent; icon: KvIcons.fill(0xE340); size: 30; color: KvTheme.colors.accent }
            }
            KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.titleLg; text: screen.t.welcomeHeadline }
            KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.body; color: KvTheme.colors.textSecondary; text: screen.t.welcomeSubline }
            Item { width: 1; height: 8 }
            Repeater {
                model: [screen.t.welcomeStepAppearance, screen.t.welcomeStepFolders, screen.t.welcomeStepScan]
                Rectangle {
                    required property string modelData
                    required property int index
                    readonly property int current: Math.min(welcome.step, 2)
                    width: parent.width
                    height: 48
                    radius: 12
                    color: index === current ? KvTheme.colors.surface : "transparent"
                    Rectangle {
                        id: dot
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28; height: 28; radius: 14
                        color: parent.index < parent.current ? KvTheme.colors.accent : "transparent"
                        border.width: parent.index < parent.current ? 0 : 1
                        border.color: parent.index === parent.current ? KvTheme.colors.accent : KvTheme.colors.border
                        KvIcon { anchors.centerIn: parent; visible: parent.parent.index < parent.parent.current; icon: KvIcons.regular(0xE182); size: 16; color: KvTheme.onAccent }
                        KvText { anchors.centerIn: parent; visible: parent.parent.index >= parent.parent.current; style: KvType.labelStrong; text: parent.parent.index + 1 }
                    }
                    KvText {
                        x: dot.x + 40
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.labelStrong
                        color: parent.index > parent.current ? KvTheme.colors.textMuted : KvTheme.colors.text
                        text: parent.modelData
                    }
                }
            }
        }
        KvText {
            x: 40
            width: parent.width - 80
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 32
            wrapMode: Text.Wrap
            style: KvType.caption
            color: KvTheme.colors.textMuted
            text: screen.t.welcomeFootnote
        }
    }

    // ------------------------------------------------------------------------------- the steps
    Item {
        id: area
        x: panel.width
        width: screen.width - panel.width
        height: screen.height

        Pressable {
            objectName: "welcomeSkip"
            anchors.top: parent.top; anchors.topMargin: 16
            anchors.right: parent.right; anchors.rightMargin: 24
            width: skipText.implicitWidth + 20; height: 32; radius: 999
            hoverColor: KvTheme.colors.hover
            semanticLabel: screen.t.welcomeSkip
            onTapped: welcome.finish()
            KvText { id: skipText; anchors.centerIn: parent; style: KvType.labelStrong; color: KvTheme.colors.textSecondary; text: screen.t.welcomeSkip }
        }

        Item {
            id: stage
            x: 56; y: 72
            width: Math.min(760, area.width - 112)
            height: area.height - 72 - 40

            StepView { active: welcome.step === 0; sourceComponent: appearanceStep }
            StepView { active: welcome.step === 1; sourceComponent: foldersStep }
            StepView { active: welcome.step >= 2; sourceComponent: scanStep }
        }
    }

    component StepView: Loader {
        id: stepLoader
        anchors.fill: parent
        visible: opacity > 0
        opacity: active ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: KvMotion.screen } }
    }

    component Footer: Item {
        default property alias content: footerRow.children
        width: parent ? parent.width : 0
        height: 44
        Row { id: footerRow; anchors.fill: parent; spacing: 12; layoutDirection: Qt.LeftToRight }
    }

    Component {
        id: appearanceStep
        Item {
            Column {
                width: parent.width
                spacing: 18
                KvText { style: KvType.display; text: screen.t.welcomeStepAppearance }
                KvText { style: KvType.labelStrong; color: KvTheme.colors.textMuted; text: screen.t.welcomeLanguage }
                Row {
                    spacing: 10
                    Repeater {
                        model: [{ code: "fr", name: "Français" }, { code: "en", name: "English" }, { code: "mg", name: "Malagasy" }]
                        Pressable {
                            id: lang
                            required property var modelData
                            readonly property bool on: welcome.language === modelData.code
                            objectName: "lang-" + modelData.code
                            width: langText.implicitWidth + 32; height: 36; radius: 999
                            selected: on
                            semanticLabel: modelData.name
                            hoverColor: KvTheme.colors.hover
                            onTapped: welcome.setLanguage(modelData.code)
                            Rectangle { anchors.fill: parent; radius: 999; color: lang.on ? KvTheme.colors.accentSoft : "transparent"; border.color: lang.on ? KvTheme.colors.accent : KvTheme.colors.border }
                            KvText { id: langText; anchors.centerIn: parent; style: KvType.labelStrong; color: lang.on ? KvTheme.colors.accentText : KvTheme.colors.text; text: lang.modelData.name }
                        }
                    }
                }
                Item { width: 1; height: 6 }
                KvText { style: KvType.labelStrong; color: KvTheme.colors.textMuted; text: screen.t.welcomeTheme }
                Row {
                    id: cards
                    width: parent.width
                    spacing: 14
                    Repeater {
                        model: [{ v: "dark", l: screen.t.welcomeThemeDark }, { v: "light", l: screen.t.welcomeThemeLight }, { v: "system", l: screen.t.welcomeThemeSystem }]
                        Pressable {
                            id: themeCard
                            required property var modelData
                            readonly property bool on: welcome.theme === modelData.v
                            width: (cards.width - 28) / 3; height: 180; radius: 16
                            selected: on
                            semanticLabel: modelData.l
                            onTapped: welcome.setTheme(modelData.v)
                            Rectangle {
                                anchors.fill: parent; radius: 16
                                color: KvTheme.colors.surface
                                border.width: themeCard.on ? 2 : 1
                                border.color: themeCard.on ? KvTheme.colors.accent : KvTheme.colors.border
                            }
                            Rectangle {
                                x: 14; y: 14; width: parent.width - 28; height: 110; radius: 10; clip: true
                                color: themeCard.modelData.v === "light" ? "#F4F4F7" : "#15151B"
                                Rectangle {
                                    visible: themeCard.modelData.v === "system"
                                    x: parent.width / 2; width: parent.width / 2; height: parent.height
                                    color: "#F4F4F7"
                                }
                                Rectangle { x: 12; y: 14; width: parent.width * 0.4; height: 8; radius: 4; color: KvTheme.colors.accent }
                            }
                            KvText { x: 16; anchors.bottom: parent.bottom; anchors.bottomMargin: 16; style: KvType.labelStrong; text: themeCard.modelData.l }
                        }
                    }
                }
            }
            Footer {
                anchors.bottom: parent.bottom
                Item { width: parent.width - 212; height: 1 }
                PillButton { objectName: "welcomeContinue"; height: 44; minWidth: 200; label: screen.t.welcomeContinue; onTapped: welcome.next() }
            }
        }
    }

    Component {
        id: foldersStep
        Item {
            Flickable {
                width: parent.width
                height: parent.height - 64
                contentHeight: foldersColumn.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: foldersColumn
                    width: parent.width
                    spacing: 16
                    KvText { style: KvType.display; text: screen.t.welcomeFoldersTitle }
                    KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.body; color: KvTheme.colors.textSecondary; text: screen.t.welcomeFoldersSubline }
                    FolderList { objectName: "folderList"; width: parent.width; folders: welcome.folders; model: welcome }
                    Pressable {
                        objectName: "addFolder"
                        width: parent.width; height: 110; radius: 16
                        semanticLabel: screen.t.welcomeAddFolder
                        hoverColor: KvTheme.colors.hover
                        onTapped: welcome.addFolder()
                        Rectangle { anchors.fill: parent; radius: 16; color: "transparent"; border.color: KvTheme.colors.accentLine; border.width: 1 }
                        Column {
                            anchors.centerIn: parent
                            spacing: 6
                            KvIcon { anchors.horizontalCenter: parent.horizontalCenter; icon: KvIcons.regular(0xE258); size: 28; color: KvTheme.colors.accent }
                            KvText { style: KvType.labelStrong; color: KvTheme.colors.accent; text: screen.t.welcomeAddFolder }
                        }
                    }
                }
            }
            Footer {
                anchors.bottom: parent.bottom
                PillButton { id: backButton; objectName: "welcomeBack"; height: 44; filled: false; label: screen.t.welcomeBack; onTapped: welcome.back() }
                KvText {
                    objectName: "foldersSummary"
                    width: parent.width - backButton.width - 200 - 24
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                    style: KvType.bodySm
                    color: KvTheme.colors.textMuted
                    text: welcome.summary
                }
                PillButton { objectName: "welcomeScan"; height: 44; minWidth: 200; label: screen.t.welcomeScanButton; actionable: welcome.canScan; onTapped: welcome.analyse() }
            }
        }
    }

    Component {
        id: scanStep
        Item {
            Column {
                width: parent.width
                spacing: 16
                KvText { style: KvType.display; text: screen.t.welcomeScanTitle }
                KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.body; color: KvTheme.colors.textSecondary; text: screen.t.welcomeScanSubline }
                ScanProgressCard { visible: welcome.hasStatus; width: parent.width; card: welcome.card }
                KvText { visible: welcome.albums.length > 0; style: KvType.heading; text: screen.t.welcomeReadyNow }
                ListView {
                    visible: welcome.albums.length > 0
                    width: parent.width
                    height: 150
                    orientation: ListView.Horizontal
                    spacing: 14
                    clip: true
                    model: welcome.albums
                    delegate: Column {
                        required property var modelData
                        width: 112
                        spacing: 6
                        Rectangle {
                            width: 112; height: 112; radius: 12; clip: true
                            color: Qt.hsla(((modelData.seed % 360) + 360) % 360 / 360, 0.35, 0.35, 1)
                            Image { anchors.fill: parent; visible: modelData.cover.length > 0; source: KvViews.fileUrl(modelData.cover); sourceSize: Qt.size(224, 224); fillMode: Image.PreserveAspectCrop; asynchronous: true }
                        }
                        KvText { width: 112; elide: Text.ElideRight; style: KvType.label; text: modelData.name }
                    }
                }
            }
            Footer {
                anchors.bottom: parent.bottom
                KvText {
                    width: parent.width - 224
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.Wrap
                    style: KvType.caption
                    color: KvTheme.colors.textMuted
                    text: welcome.proberMissing ? screen.t.welcomeNoProber : screen.t.welcomeEco
                }
                PillButton {
                    objectName: "welcomeStart"
                    height: 44; minWidth: 200
                    fill: KvTheme.colors.play
                    ink: KvTheme.colors.onPlay
                    label: screen.t.welcomeStart
                    onTapped: welcome.finish()
                }
            }
        }
    }
}
