// Loaded once per window by the shell: a toast with "Locate" for every missing file the play
// queue skipped, whatever screen is shown.
import QtQuick
import Kestova.Library

Item {
    id: root
    objectName: "missingSkipListener"
    MissingSkipWatcher { host: root }
}
