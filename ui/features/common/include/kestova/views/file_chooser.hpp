// The app's own file-open chooser (FileChooser.qml draws it): one folder's sub-folders and the
// files that match the name filters, with the selection rules of a desktop file dialog. A click
// selects one row; with `multiple`, Ctrl+click adds or removes a file and Shift+click selects the
// files from the last clicked row to this one (Ctrl+Shift adds that range); the arrow keys move
// the current row (Shift extends the range). Folders are entered, never chosen with files.
//
// The listing skips hidden entries, broken links and anything that is neither a folder nor a
// regular file (pipes, devices); folders come first, then files, each by name without regard to
// case; a file matches a filter's patterns without regard to case ("CLIP.MP4" for "*.mp4").
//
// UI thread only; the folder is listed when it is set (a folder that cannot be read lists empty)
// and again by `refresh`, which each opening of the chooser calls: an opening starts with nothing
// selected and the folder as it is now.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <set>
#include <vector>

namespace kestova::views {

class FileChooserModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The folder listed, an absolute local path.
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    // Filters as "Label (*.mp3 *.flac)"; the first one applies. None: every file.
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    // The first filter's label, without its patterns ("Label").
    Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY nameFiltersChanged)
    Q_PROPERTY(bool multiple READ multiple WRITE setMultiple NOTIFY multipleChanged)
    Q_PROPERTY(int current READ current NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // Open would enter the one selected folder or choose the selected files.
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY selectionChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    // The chooser's own words in the app's language: "open", "cancel", "parentFolder", "folder".

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsDirRole, SelectedRole, SizeRole };

    explicit FileChooserModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString folder() const { return folder_; }
    void setFolder(const QString& folder);
    QStringList nameFilters() const { return filters_; }
    void setNameFilters(const QStringList& filters);
    QString filterLabel() const;
    bool multiple() const { return multiple_; }
    void setMultiple(bool on);
    int current() const { return current_; }
    int selectedCount() const { return static_cast<int>(selected_.size()); }
    bool canOpen() const;
    bool canGoUp() const;

    // A click on a row with the keyboard modifiers held (Qt::KeyboardModifiers as an int).
    Q_INVOKABLE void press(int row, int modifiers);
    // A double click or Enter on a row: a folder is entered (false), a file is chosen (true).
    Q_INVOKABLE bool activate(int row);
    // Open: the one selected folder is entered (false); selected files are chosen (true).
    Q_INVOKABLE bool open();
    // The arrow keys: the current row moves by `delta`; Shift extends the selection.
    Q_INVOKABLE void step(int delta, int modifiers);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void up();
    // Lists the folder again: no row selected, no current row, no typed path.
    Q_INVOKABLE void refresh();
    // A typed path, absolute or relative to the folder: a folder is entered (false); a file that
    // passes the filter is chosen alone (true); anything else changes nothing (false).
    Q_INVOKABLE bool go(const QString& typed);
    // The chosen files' paths, in the order of the list.
    Q_INVOKABLE QStringList chosen() const;

signals:
    void folderChanged();
    void nameFiltersChanged();
    void multipleChanged();
    void selectionChanged();

private:
    struct Entry {
        QString name;
        QString path;
        bool dir = false;
        qint64 size = 0;
    };
    void list();
    bool matches(const QString& name) const;
    void select(std::set<int> rows, int current, int anchor);
    bool isFile(int row) const { return row >= 0 && row < static_cast<int>(entries_.size()) && !entries_[row].dir; }

    QString folder_;
    QStringList filters_;
    QStringList globs_;
    bool multiple_ = false;
    std::vector<Entry> entries_;
    QString typed_;  // a file chosen by its typed path that the list does not show
    std::set<int> selected_;
    int current_ = -1;
    int anchor_ = -1;
};

}  // namespace kestova::views
