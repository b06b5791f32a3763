/*
 * Lists one folder for a picker, subfolders first and then the files that pass the name patterns,
 * and tracks which rows are picked. The selection is held as row numbers, so a re-listing drops it
 * together with the current row, the anchor and a typed path. Presses, arrow steps and select-all
 * work out a set of rows and hand it to one routine that stores it and signals the difference. A
 * typed path stands in for the rows when its file is not listed. Opening a folder navigates and
 * answers false; opening a file answers true.
 */
#include "kestova/views/file_chooser.hpp"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <string>

#include "kestova/l10n/l10n.hpp"
#include "kestova/l10n/l10n_qml.hpp"


namespace kestova::views {

FileChooserModel::FileChooserModel(QObject* parent) : QAbstractListModel(parent) {}

int FileChooserModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant FileChooserModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(entries_.size())) return {};
    const Entry& e = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case NameRole: return e.name;
        case PathRole: return e.path;
        case IsDirRole: return e.dir;
        case SelectedRole: return selected_.count(index.row()) > 0;
        case SizeRole: {
            if (e.dir) return QString();
            // In the app's own units ("2 KB", "2 Ko"), as every other size it shows.
            const std::string text = l10n::format_bytes(e.size, l10n::L10nQml::instance()->current().localeName());
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        default: return {};
    }
}

QHash<int, QByteArray> FileChooserModel::roleNames() const {
    return {{NameRole, "name"}, {PathRole, "path"}, {IsDirRole, "isDir"}, {SelectedRole, "selected"}, {SizeRole, "size"}};
}

void FileChooserModel::setFolder(const QString& folder) {
    // `folder` may refer to a path inside entries_, which list() empties, so it must not be read
    // after that call.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (clean == folder_) return;
    folder_ = clean;
    list();
    emit folderChanged();
}

void FileChooserModel::setNameFilters(const QStringList& filters) {
    if (filters == filters_) return;
    filters_ = filters;
    globs_.clear();
    if (!filters_.isEmpty()) {
        // "Label (*.mp3 *.flac)": the patterns between the last parentheses; a bare list too.
        const QString& first = filters_.front();
        const qsizetype open = first.lastIndexOf(QLatin1Char('(')), close = first.lastIndexOf(QLatin1Char(')'));
        // Only the first filter counts. For "Audio (*.mp3 *.flac)" open is 6 and close 19, so the
        // 12 characters from 7 on are split into "*.mp3" and "*.flac".
        const QString patterns = open >= 0 && close > open ? first.mid(open + 1, close - open - 1) : first;
        globs_ = patterns.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
    }
    emit nameFiltersChanged();
    if (!folder_.isEmpty()) list();
}

QString FileChooserModel::filterLabel() const {
    if (filters_.isEmpty()) return {};
    const QString& first = filters_.front();
    const qsizetype open = first.lastIndexOf(QLatin1String(" ("));
    return open > 0 ? first.left(open) : first;
}

void FileChooserModel::setMultiple(bool on) {
    if (on == multiple_) return;
    multiple_ = on;
    emit multipleChanged();
    if (!on && selected_.size() > 1) select({current_}, current_, current_);
}

// The pattern has to cover the whole name, whatever its case: "*.mp3" takes "Song.MP3" but not
// "song.mp3.part". Without patterns every name passes.
bool FileChooserModel::matches(const QString& name) const {
    if (globs_.isEmpty()) return true;
    for (const QString& glob : globs_) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(glob),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(name).hasMatch()) return true;
    }
    return false;
}

void FileChooserModel::list() {
    beginResetModel();
    entries_.clear();
    selected_.clear();
    typed_.clear();
    // These are row numbers of the old listing and would point at other entries in the new one.
    current_ = anchor_ = -1;
    // Without QDir::System: pipes, sockets, devices and broken links are left out.
    const QFileInfoList found =
        QDir(folder_).entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    std::vector<Entry> dirs, files;
    for (const QFileInfo& info : found) {
        if (info.isDir()) {
            dirs.push_back({info.fileName(), info.absoluteFilePath(), true, 0});
        } else if (info.isFile() && matches(info.fileName())) {
            files.push_back({info.fileName(), info.absoluteFilePath(), false, info.size()});
        }
    }
    const auto byName = [](const Entry& a, const Entry& b) {
        const int c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        // Names that differ only in case fall back to the exact comparison, which keeps their
        // order the same from one listing to the next.
        return c != 0 ? c < 0 : a.name < b.name;
    };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    entries_ = std::move(dirs);
    entries_.insert(entries_.end(), files.begin(), files.end());
    endResetModel();
    emit selectionChanged();
}

// Clears typed_, so a caller that wants a typed path must set it after this call. The new rows are
// stored before the signals go out, so a view that reads data() in response sees the new state;
// dataChanged goes only to rows whose state differs.
void FileChooserModel::select(std::set<int> rows, int current, int anchor) {
    typed_.clear();
    const std::set<int> before = selected_;
    selected_ = std::move(rows);
    current_ = current;
    anchor_ = anchor;
    for (int row : before)
        if (!selected_.count(row)) emit dataChanged(index(row), index(row), {SelectedRole});
    for (int row : selected_)
        if (!before.count(row)) emit dataChanged(index(row), index(row), {SelectedRole});
    emit selectionChanged();
}

void FileChooserModel::press(int row, int modifiers) {
    if (row < 0 || row >= rowCount()) return;
    const bool ctrl = multiple_ && (modifiers & Qt::ControlModifier);
    // Without an anchor there is no start for a range, and Shift then acts as a plain press.
    const bool shift = multiple_ && (modifiers & Qt::ShiftModifier) && anchor_ >= 0;
    if (!isFile(row) || (!ctrl && !shift)) {
        select({row}, row, row);
        return;
    }
    // Folders never join files in one selection.
    std::set<int> rows;
    if (ctrl)
        for (int r : selected_)
            if (isFile(r)) rows.insert(r);
    if (shift) {
        // Shift alone starts from an empty set, Ctrl+Shift adds to the files already picked. The
        // anchor stays put: with anchor 2, a Shift press on 5 takes the files in 2 to 5, and one
        // on 3 afterwards shrinks that to 2 to 3.
        for (int r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r)
            if (isFile(r)) rows.insert(r);
        select(std::move(rows), row, anchor_);
        return;
    }
    if (rows.count(row)) rows.erase(row);
    else rows.insert(row);
    select(std::move(rows), row, row);
}

// True means a file was selected and can be taken; false also covers a folder that was entered.
bool FileChooserModel::activate(int row) {
    if (row < 0 || row >= rowCount()) return false;
    if (entries_[static_cast<std::size_t>(row)].dir) {
        setFolder(entries_[static_cast<std::size_t>(row)].path);
        return false;
    }
    select({row}, row, row);
    return true;
}

bool FileChooserModel::open() {
    if (selected_.size() == 1 && !isFile(*selected_.begin())) return activate(*selected_.begin());
    return !chosen().isEmpty();
}

bool FileChooserModel::canOpen() const {
    if (!typed_.isEmpty()) return true;
    if (selected_.size() == 1) return true;
    return std::any_of(selected_.begin(), selected_.end(), [this](int r) { return isFile(r); });
}

void FileChooserModel::step(int delta, int modifiers) {
    if (rowCount() == 0) return;
    // With no current row, a step down starts at the first row and a step up at the last;
    // otherwise the ends hold, so -1 from row 0 stays at 0.
    const int row = std::clamp(current_ < 0 ? (delta > 0 ? 0 : rowCount() - 1) : current_ + delta, 0, rowCount() - 1);
    if (multiple_ && (modifiers & Qt::ShiftModifier) && anchor_ >= 0 && isFile(row)) {
        std::set<int> rows;
        for (int r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r)
            if (isFile(r)) rows.insert(r);
        select(std::move(rows), row, anchor_);
        return;
    }
    select({row}, row, row);
}

void FileChooserModel::selectAll() {
    if (!multiple_) return;
    std::set<int> rows;
    for (int r = 0; r < rowCount(); ++r)
        if (isFile(r)) rows.insert(r);
    // In a listing without files the selection stays as it was.
    if (rows.empty()) return;
    select(std::move(rows), current_, anchor_);
}

void FileChooserModel::refresh() {
    if (!folder_.isEmpty()) list();
}

bool FileChooserModel::canGoUp() const { return !folder_.isEmpty() && !QDir(folder_).isRoot(); }

void FileChooserModel::up() {
    if (!canGoUp()) return;
    // A copy, because setFolder() overwrites folder_.
    const QString from = folder_;
    setFolder(QFileInfo(folder_).absolutePath());
    // The folder left is the current row, as in a desktop dialog.
    for (int r = 0; r < rowCount(); ++r)
        if (entries_[static_cast<std::size_t>(r)].path == from) {
            select({r}, r, r);
            break;
        }
}

bool FileChooserModel::go(const QString& typed) {
    QString text = typed.trimmed();
    if (text.isEmpty()) return false;
    // "~/Music" becomes the home path plus "/Music"; a form such as "~name" is left as an ordinary
    // relative name.
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) text = QDir::homePath() + text.mid(1);
    const QFileInfo info(QDir(folder_).absoluteFilePath(text));
    if (info.isDir()) {
        setFolder(info.absoluteFilePath());
        return false;
    }
    // A file that the name patterns exclude is refused even when it exists.
    if (!info.isFile() || !matches(info.fileName())) return false;
    setFolder(info.absolutePath());
    // Typed text such as "../a.mp3" keeps its dots in the absolute path, while the rows' paths
    // have none, so it is cleaned before the comparison.
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    for (int r = 0; r < rowCount(); ++r)
        if (entries_[static_cast<std::size_t>(r)].path == path) {
            select({r}, r, r);
            return true;
        }
    // The file exists but has no row, for example because it is hidden. select() has to come first
    // since it clears typed_, and the second selectionChanged is needed because the first went out
    // before the path was set.
    select({}, -1, -1);
    typed_ = path;
    emit selectionChanged();
    return true;
}

QStringList FileChooserModel::chosen() const {
    if (!typed_.isEmpty()) return {typed_};
    QStringList out;
    // The set is ordered, so paths come out in row order, not in the order of the clicks.
    for (int r : selected_)
        if (isFile(r)) out << entries_[static_cast<std::size_t>(r)].path;
    return out;
}

}  // namespace kestova::views
