// The updates section: the installed version, the release that is available, downloading or
// ready with its notes and progress, what an installation interrupts, and the channel and
// automatic-download preferences.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.Updates

Item {
    id: section
    property QtObject model  // the settings screen's model (unused here)
    readonly property var v: updates.view
    width: parent ? parent.width : 600
    height: column.height

    UpdatesSettingsModel { id: updates }

    // A pill button of the release card: 60 % opacity and inert when not enabled.
    component CardButton: Pressable {
        id: button
        property string text
        property bool filled: false
        width: caption.implicitWidth + 36
        height: 36
        radius: 18
        semanticLabel: text
        opacity: enabled ? 1 : 0.6
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: button.filled ? KvTheme.colors.accent : "transparent"
            border.color: button.filled ? "transparent" : KvTheme.colors.borderStrong
        }
        KvText {
            id: caption
            anchors.centerIn: parent
            style: KvType.labelStrong
            size: 13
            text: button.text
            color: button.filled ? KvTheme.onAccent : KvTheme.colors.text
        }
    }

    Column {
        id: column
        width: section.width
        spacing: 18

        SettingsGroup {
            objectName: "updatesDevBuild"
            visible: section.v.devBuild === true
            SettingsRow { label: section.v.devTitle || ""; description: section.v.devDescription || "" }
        }

        // The release card.
        Rectangle {
            id: card
            objectName: "updatesReleaseCard"
            visible: section.v.hasRelease === true
            width: parent.width
            height: cardColumn.height + 40
            radius: 16
            color: KvTheme.colors.surface
            border.color: KvTheme.colors.border
            Accessible.role: Accessible.Grouping
            Accessible.name: section.v.cardLabel || ""

            Column {
                id: cardColumn
                x: 20; y: 20
                width: card.width - 40
                spacing: 14

                Item {
                    width: parent.width
                    height: Math.max(header.height, badge.height)
                    Rectangle {
                        id: headerIcon
                        width: 40; height: 40; radius: 12
                        color: KvTheme.colors.accentSoft
                        KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE028); size: 20; color: KvTheme.colors.accent }
                    }
                    Column {
                        id: header
                        x: 54
                        width: parent.width - 54 - badge.width - 12
                        spacing: 3
                        KvText { objectName: "updatesCardTitle"; width: parent.width; wrapMode: Text.Wrap; style: KvType.title; size: 18; text: section.v.cardTitle || "" }
                        KvText { objectName: "updatesInfoLine"; width: parent.width; wrapMode: Text.Wrap; style: KvType.caption; size: 12.5; color: KvTheme.colors.textMuted; text: section.v.infoLine || "" }
                    }
                    Rectangle {
                        id: badge
                        objectName: "updatesBadge"
                        anchors.right: parent.right
                        width: badgeText.implicitWidth + 20; height: 24; radius: 12
                        color: section.v.badgeAccent ? KvTheme.colors.accent : KvTheme.colors.accentSoft
                        KvText { id: badgeText; anchors.centerIn: parent; style: KvType.labelStrong; size: 12; color: section.v.badgeAccent ? KvTheme.onAccent : KvTheme.colors.accent; text: section.v.badge || "" }
                    }
                }

                Column {
                    width: parent.width
                    spacing: 4
                    visible: notesRepeater.count > 0
                    Repeater {
                        id: notesRepeater
                        model: section.v.notes || []
                        KvText { required property string modelData; width: cardColumn.width; wrapMode: Text.Wrap; style: KvType.body; color: KvTheme.colors.textSecondary; text: "•  " + modelData }
                    }
                }

                // The download's progress.
                Column {
                    width: parent.width
                    spacing: 6
                    visible: section.v.showProgress === true
                    Rectangle {
                        id: track
                        objectName: "updatesProgress"
                        width: parent.width; height: 6; radius: 3
                        color: KvTheme.colors.divider
                        clip: true
                        Accessible.role: Accessible.ProgressBar
                        Accessible.name: section.v.progressLabel || ""
                        readonly property bool indeterminate: (section.v.progress || 0) < 0
                        Rectangle {
                            height: parent.height; radius: 3
                            color: KvTheme.colors.accent
                            width: track.indeterminate ? track.width / 3 : track.width * (section.v.progress || 0)
                            NumberAnimation on x {
                                running: track.indeterminate && track.visible
                                from: -track.width / 3; to: track.width
                                duration: 1400; loops: Animation.Infinite
                            }
                        }
                    }
                    KvText { width: parent.width; style: KvType.caption; size: 12.5; color: KvTheme.colors.textMuted; text: section.v.progressLine || "" }
                }

                KvText {
                    visible: (section.v.partialLine || "") !== ""
                    width: parent.width; wrapMode: Text.Wrap; style: KvType.caption; size: 12.5; color: KvTheme.colors.textMuted
                    text: section.v.partialLine || ""
                }

                Column {
                    width: parent.width
                    spacing: 6
                    visible: section.v.showVerified === true
                    Row {
                        spacing: 8
                        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE40C); size: 16; color: KvTheme.colors.accent }
                        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.label; text: section.v.verifiedText || "" }
                    }
                    Repeater {
                        model: section.v.warnings || []
                        Row {
                            required property string modelData
                            spacing: 8
                            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE4E2); size: 16; color: KvTheme.colors.warning }
                            KvText { width: cardColumn.width - 24; wrapMode: Text.Wrap; style: KvType.caption; size: 12.5; color: KvTheme.colors.textSecondary; text: modelData }
                        }
                    }
                }

                KvText {
                    objectName: "updatesCardError"
                    visible: (section.v.errorText || "") !== ""
                    width: parent.width; wrapMode: Text.Wrap; style: KvType.body; color: KvTheme.colors.warning
                    text: section.v.errorText || ""
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }

                Flow {
                    width: parent.width
                    spacing: 10
                    CardButton {
                        objectName: "updatesPrimary"
                        visible: (section.v.primaryLabel || "") !== ""
                        filled: true
                        text: section.v.primaryLabel || ""
                        enabled: section.v.primaryEnabled === true
                        onTapped: section.v.primaryAction === "install" ? updates.install() : updates.download()
                    }
                    CardButton {
                        objectName: "updatesCancel"
                        visible: section.v.showCancel === true
                        text: section.v.cancelLabel || ""
                        onTapped: updates.cancel()
                    }
                    CardButton {
                        objectName: "updatesLater"
                        visible: section.v.showLater === true
                        text: section.v.laterLabel || ""
                        enabled: section.v.laterEnabled === true
                        onTapped: KvToasts.show(section, section.v.laterToast)
                    }
                }

                KvText {
                    width: parent.width; wrapMode: Text.Wrap; style: KvType.caption; size: 12; color: KvTheme.colors.textMuted
                    text: section.v.footer || ""
                }
            }
        }

        SettingsGroup {
            visible: section.v.devBuild !== true
            SettingsRow {
                objectName: "updatesCheckRow"
                visible: section.v.showCheckRow === true
                label: section.v.checkTitle || ""
                description: section.v.checkDescription || ""
                SettingsAction {
                    objectName: "updatesCheck"
                    text: section.v.checkButton || ""
                    enabled: section.v.checkEnabled === true
                    onActivated: updates.check()
                }
            }
            SettingsRow {
                label: section.v.channelTitle || ""
                description: section.v.channelDescription || ""
                SettingsMenu {
                    objectName: "updatesChannelMenu"
                    label: section.v.channelTitle || ""
                    choices: [{ value: "stable", text: section.v.stableLabel || "" }, { value: "beta", text: section.v.betaLabel || "" }]
                    value: section.v.channel || "stable"
                    onChosen: (v) => updates.setChannel(v)
                }
            }
            SettingsRow {
                label: section.v.autoTitle || ""
                description: section.v.autoDescription || ""
                KvSwitch {
                    objectName: "updatesAutoSwitch"
                    checked: section.v.autoDownload === true
                    onToggled: (on) => updates.setAutoDownload(on)
                }
            }
        }
    }
}
