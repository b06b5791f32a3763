// An online failure as one line inside another list: the kind's icon, the title, the hint and
// the actions as small text buttons (the primary one in the play colour). `problem` is the map
// {icon, title, hint, actions: [{label, action, primary, icon}]}; `act` receives the chosen
// action's name.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: line
    property var problem: ({})
    signal act(string action)
    objectName: "onlineProblemLine"
    width: parent ? parent.width : 400
    implicitHeight: column.implicitHeight + 16
    height: implicitHeight

    function glyph(name) {
        return name === "tools" ? KvIcons.regular(0xE5D4)
             : name === "network" ? KvIcons.regular(0xE4F2)
             : name === "slow" ? KvIcons.regular(0xE2B2)
             : name === "failed" ? KvIcons.regular(0xE4E2) : 0
    }

    KvIcon {
        id: icon
        x: 8; y: 10
        icon: line.glyph(line.problem.icon || "")
        size: 22
        color: KvTheme.colors.textSecondary
    }
    Column {
        id: column
        x: icon.x + 22 + 14
        y: 8
        width: line.width - x - 8
        spacing: 3
        KvText {
            width: parent.width
            style: KvType.labelStrong
            wrapMode: Text.Wrap
            text: line.problem.title || ""
        }
        KvText {
            visible: text.length > 0
            width: parent.width
            style: KvType.caption
            color: KvTheme.colors.textMuted
            wrapMode: Text.Wrap
            text: line.problem.hint || ""
        }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: line.problem.actions || []
                OnlineTextButton {
                    required property var modelData
                    objectName: "problemAction_" + modelData.action
                    label: modelData.label
                    strong: modelData.primary
                    onTapped: line.act(modelData.action)
                }
            }
        }
    }
}
