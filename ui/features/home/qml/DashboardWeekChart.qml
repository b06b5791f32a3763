// The last seven days of listening: the week's total, then one bar per day rising in turn; a tap
// opens the month recap.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Home

Pressable {
    id: root
    objectName: "weekChart"
    property var week: ({})
    property var home: null
    readonly property var bars: week.bars || []
    implicitHeight: column.implicitHeight + 44
    radius: 32
    pressScale: 0.98
    semanticLabel: L10n.texts.homeSeeMonth
    onTapped: home.push("/listen/recap")
    Rectangle { anchors.fill: parent; radius: 32; color: HomeStyle.tile }
    Column {
        id: column
        x: 24; y: 22
        width: root.width - 48
        Item {
            width: parent.width
            height: 22
            HomeText { anchors.verticalCenter: parent.verticalCenter; color: KvTheme.colors.textSecondary; text: L10n.texts.homeLast7Days }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                HomeText { text: L10n.texts.homeSeeMonth }
                KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE13A); size: 16; color: KvTheme.colors.text }
            }
        }
        HomeText { objectName: "weekTotal"; role: "page"; size: 34; width: parent.width; text: root.week.total || "" }
        Item { visible: root.week.hint === true; width: 1; height: 8 }
        HomeText {
            objectName: "weekHint"
            visible: root.week.hint === true
            width: parent.width
            wrapMode: Text.WordWrap
            color: KvTheme.colors.textMuted
            text: L10n.texts.homeWeekHint
        }
        Item { width: 1; height: 18 }
        Row {
            id: chart
            width: parent.width
            height: 170
            Repeater {
                model: root.bars
                Item {
                    id: day
                    required property var modelData
                    required property int index
                    property real t: KvMotion.reduced ? 1 : 0
                    width: chart.width / 7
                    height: chart.height
                    Component.onCompleted: if (!KvMotion.reduced) rise.start()
                    NumberAnimation {
                        id: rise
                        target: day; property: "t"; from: 0; to: 1; duration: 700 + 60 * day.index
                        easing.type: Easing.Bezier; easing.bezierCurve: [0.34, 1.32, 0.64, 1.0, 1, 1]
                    }
                    readonly property real barHeight: root.home.barHeight(modelData.seconds, modelData.max, t)
                    Rectangle {
                        objectName: "weekBar" + day.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: label.top
                        anchors.bottomMargin: 10
                        width: 34
                        height: day.barHeight
                        radius: Math.min(12, height / 2)
                        color: Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b,
                                       day.modelData.seconds <= 0 ? 0.18 : day.modelData.today ? 1 : 0.38)
                    }
                    KvText {
                        id: label
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        style: KvType.label
                        size: 14
                        color: day.modelData.today ? KvTheme.colors.text : KvTheme.colors.textSecondary
                        text: day.modelData.label
                    }
                }
            }
        }
    }
}
