// An online failure as a whole page: the kind's icon, title and hint, and its actions.
// `problem` is the model's map {icon, title, hint, actions: [{label, action, primary, icon}]};
// `onAct` receives the chosen action's name.
import QtQuick
import Kestova.Design
import Kestova.Views

EmptyState {
    id: root
    property var problem: ({})
    signal act(string action)

    function glyph(name) {
        return name === "tools" ? KvIcons.regular(0xE5D4)
             : name === "network" ? KvIcons.regular(0xE4F2)
             : name === "slow" ? KvIcons.regular(0xE2B2)
             : name === "music" ? KvIcons.regular(0xE340)
             : name === "failed" ? KvIcons.regular(0xE4E2) : 0
    }

    icon: glyph(problem.icon || "")
    title: problem.title || ""
    message: problem.hint || ""
    actions: {
        var out = []
        var list = problem.actions || []
        for (var i = 0; i < list.length; ++i) {
            var a = list[i]
            out.push({ label: a.label, primary: a.primary, icon: root.glyph(a.icon),
                       onTap: (function(name) { return function() { root.act(name) } })(a.action) })
        }
        return out
    }
}
