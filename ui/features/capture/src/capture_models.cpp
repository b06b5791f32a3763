/*
 * Backs the QML side of captures: an image provider, a host that turns capture results into
 * toasts, the overlay and the settings page. Pictures reach QML through one process-wide store
 * behind a mutex, addressed by the session or thumb id in the image URL. A model attaches to its
 * state container once QML has completed it, then reads or watches providers and signals its
 * properties. User actions go the other way, to the capture controller or the settings notifier,
 * mostly as detached coroutines whose outcome returns through state and events.
 */
#include "kestova/capture/capture_models.hpp"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlEngine>

#include <map>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/views/file_dialogs.hpp"
#include "kestova/views/toasts.hpp"

namespace kestova::capture {

namespace {

const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString text(l10n::Text t) { return current_text(t); }
QString filled(l10n::Text t, std::initializer_list<std::pair<const char*, QString>> values) { return current_text(t, values); }

struct Pictures {
    QMutex lock;
    int sessionId = 0;
    QImage session;
    std::map<int, QByteArray> thumbs;  // the last few notices' PNG bytes
};
// Allocated once and not freed, so an image request that comes during program exit still finds a
// live mutex.
Pictures& pictures() {
    static auto* p = new Pictures;
    return *p;
}

void open_file(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace

QString current_text(l10n::Text t) {
    const std::string_view s = l10n::L10nQml::instance()->current().text(t);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString current_text(l10n::Text t, std::initializer_list<std::pair<const char*, QString>> values) {
    // The converted strings stay here until fill() has returned, for the pairs may only view them.
    // All are stored before the first pair is built, because a growing vector would move them.
    // Both loops walk the values in the same order, which is what lets owned[i] match its name.
    std::vector<std::string> owned;
    owned.reserve(values.size());
    for (const auto& v : values) owned.push_back(v.second.toStdString());
    std::vector<l10n::TextValue> pairs;
    size_t i = 0;
    for (const auto& v : values) pairs.emplace_back(v.first, owned[i++]);
    return QString::fromStdString(
        l10n::fill(l10n::L10nQml::instance()->current().text(t), std::span<const l10n::TextValue>(pairs)));
}

void pick_folder_then(FolderPicker pick, QString start, QObject* guard, std::function<void(QString)> then) {
    // The lambda captures nothing and takes everything as parameters. Parameters are moved into
    // the coroutine frame and survive the co_await, while captures would die with this temporary
    // lambda at the end of the statement.
    [](FolderPicker pick, QString start, QPointer<QObject> guard, std::function<void(QString)> then) -> QCoro::Task<void> {
        std::optional<QString> chosen;
        try {
            chosen = co_await pick(start);
        } catch (...) {
        }
        // A picker that threw leaves chosen empty and so ends like a cancelled dialog. The guard
        // is looked at after the await, since its object may have been destroyed while the dialog
        // was open.
        if (guard && chosen && !chosen->isEmpty()) then(*chosen);
    }(std::move(pick), std::move(start), QPointer<QObject>(guard), std::move(then));
}

const state::Provider<FolderPicker> captureFolderPickerProvider =
    state::Provider<FolderPicker>([](state::Ref) -> FolderPicker {
        return [](QString start) -> QCoro::Task<std::optional<QString>> {
            views::DialogRequest request;
            request.kind = views::DialogRequest::Kind::folder;
            if (!start.isEmpty()) request.folder = QUrl::fromLocalFile(start);
            const std::optional<QStringList> picked = co_await views::FileDialogBroker::instance().ask(request);
            // A cancelled dialog, an empty list and an empty first path all come back as no
            // choice, so callers have a single case to handle.
            if (!picked || picked->isEmpty() || picked->first().isEmpty()) co_return std::nullopt;
            co_return picked->first();
        };
    }).named("captureFolderPicker");

// Answers ids of the form "session/7" and "thumb/3". A session id other than the current one gives
// a null image, so an old URL can't show a newer picture. The lock is needed because Qt Quick may
// ask for images from a loader thread while the models store new ones.
QImage CaptureImageProvider::requestImage(const QString& id, QSize* size, const QSize& requested) {
    Pictures& p = pictures();
    QMutexLocker locker(&p.lock);
    QImage out;
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() == 2 && parts[0] == QLatin1String("session") && parts[1].toInt() == p.sessionId) {
        out = p.session;
    } else if (parts.size() == 2 && parts[0] == QLatin1String("thumb")) {
        auto it = p.thumbs.find(parts[1].toInt());
        if (it != p.thumbs.end()) out = QImage::fromData(it->second, "PNG");
    }
    // The size reported is that of the stored picture, taken before a thumb is scaled.
    if (size) *size = out.size();
    // Only thumbs are scaled; a session picture keeps its full pixels whatever size QML asks for.
    // Expanding fills the requested box and may exceed it: 1920 x 1080 asked for at 160 x 160
    // becomes 284 x 160, and cropping is left to the item.
    if (!out.isNull() && requested.isValid() && !requested.isEmpty() && parts[0] == QLatin1String("thumb"))
        out = out.scaled(requested, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return out;
}

// Id and picture change under one lock, so a request can't match the new id and get the old
// picture.
void CaptureImageProvider::setSession(int id, QImage image) {
    Pictures& p = pictures();
    QMutexLocker locker(&p.lock);
    p.sessionId = id;
    p.session = std::move(image);
}

// Keeps four thumbs. The map is sorted by id and toast() counts upwards, so begin() is the oldest:
// adding 5 to 1 to 4 drops 1, whose URL then yields a null image.
void CaptureImageProvider::addThumb(int id, QByteArray png) {
    Pictures& p = pictures();
    QMutexLocker locker(&p.lock);
    p.thumbs[id] = std::move(png);
    while (p.thumbs.size() > 4) p.thumbs.erase(p.thumbs.begin());
}

// --- plumbing

void CaptureViewModel::componentComplete() {
    // Until this is set, setContainer() just stores its pointer. The first attach thus waits for
    // QML to finish setting the properties.
    complete_ = true;
    if (state::Container* c = effective()) attach(*c);
}

void CaptureViewModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit containerChanged();
    if (complete_ && c) attach(*c);
}

// A container set explicitly wins over the one attached to the QML engine. The result is null when
// there is neither, and callers have to check for that.
state::Container* CaptureViewModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// --- host

CaptureHostModel::CaptureHostModel(QObject* parent) : CaptureViewModel(parent) {}

// The event listener holds its own share of alive_, so it can still read the flag after this
// object is gone and then leaves toast() alone.
CaptureHostModel::~CaptureHostModel() {
    *alive_ = false;
    events_.cancel();
}

void CaptureHostModel::attach(state::Container& c) {
    // The engine takes ownership of the provider. It is added once per engine, and a further host
    // can share it because the pictures live in the static store and not in the provider.
    if (QQmlEngine* engine = qmlEngine(this); engine && !engine->imageProvider(QStringLiteral("kvcapture")))
        engine->addImageProvider(QStringLiteral("kvcapture"), new CaptureImageProvider);
    watch_ = c.watch(captureProvider, [this](const CaptureState& s) {
        const bool open = s != nullptr;
        if (open) {
            // A fresh id makes a fresh URL for each session; with a constant one, QML's pixmap
            // cache could go on showing the previous picture.
            ++sessionId_;
            CaptureImageProvider::setSession(sessionId_, s->image);
        } else {
            CaptureImageProvider::setSession(0, QImage());
        }
        // Signals on opening, on closing and when one session replaces another, as that brings a
        // new picture. Only closed to closed stays silent.
        if (open != open_ || open) {
            open_ = open;
            emit sessionChanged();
        }
    });
    events_.cancel();
    events_ = c.notifier(captureProvider).events();
    events_.listen([this, alive = alive_](const CaptureEvent& e) {
        if (*alive) toast(e);
    });
}

void CaptureHostModel::toast(const CaptureEvent& event) {
    state::Container* c = effective();
    if (!c) return;
    views::Toast t;
    // An event that isn't done carries no usable result, so it gives the failure notice and
    // nothing below is read.
    if (!event.done) {
        t.message = text(l10n::Text::capFailed);
        views::show_kv_toast(parent() ? parent() : this, std::move(t));
        return;
    }
    const CaptureResult result = event.result;
    if (result.path) {
        t.message = QFileInfo(*result.path).fileName();
        if (result.pngFallback) t.message += text(l10n::Text::capPngFallback);
        t.actionLabel = text(l10n::Text::capOpen);
        t.action = [path = *result.path] { open_file(path); };
    } else {
        t.message = text(l10n::Text::capCopied);
        t.actionLabel = text(l10n::Text::capSave);
        // The toast may outlive this host, so its action holds a guarded pointer and its own copy
        // of the PNG bytes. Saving therefore doesn't depend on the capture session still being
        // open.
        QPointer<CaptureHostModel> self(this);
        t.action = [self, png = result.png] {
            if (!self) return;
            state::Container* c = self->effective();
            if (!c) return;
            // Read at the click and not at the capture, so settings changed while the toast was
            // showing apply to this save.
            const CaptureSettings settings = c->read(captureSettingsProvider).value;
            CaptureController* ctl = &c->notifier(captureProvider);
            [](QPointer<CaptureHostModel> self, CaptureController* ctl, CaptureSettings s, QByteArray png) -> QCoro::Task<void> {
                CaptureEvent later;
                try {
                    later.result = co_await ctl->saveCapture(s, png);
                    later.done = true;
                } catch (...) {
                    // Clears whatever was filled in before the throw, so the toast below takes the
                    // failure branch. A save that succeeds goes through toast() too and is
                    // announced like a direct one.
                    later = CaptureEvent{};
                }
                if (self) self->toast(later);
            }(self, ctl, settings, png);
        };
    }
    if (c->read(captureSettingsProvider).value.preview && !result.png.isEmpty()) {
        ++thumbs_;
        CaptureImageProvider::addThumb(thumbs_, result.png);
        t.image = QStringLiteral("image://kvcapture/thumb/%1").arg(thumbs_);
    }
    views::show_kv_toast(parent() ? parent() : this, std::move(t));
}

// --- overlay

CaptureOverlayModel::~CaptureOverlayModel() { *alive_ = false; }

// Reads the session once and doesn't watch it. The URL uses the id last put in the store, so this
// counts on the host's watch having stored the present picture first.
void CaptureOverlayModel::attach(state::Container& c) {
    CaptureState s = c.read(captureProvider);
    zone_.setSession(s);
    canFilm_ = static_cast<bool>(c.notifier(captureProvider).onFilm);
    pictureUrl_ = s ? QStringLiteral("image://kvcapture/session/%1").arg(pictures().sessionId) : QString();
    emit sessionChanged();
    emit zoneChanged();
}

// Null without a container; the user actions below then do nothing.
CaptureController* CaptureOverlayModel::controller() const {
    state::Container* c = effective();
    return c ? &c->notifier(captureProvider) : nullptr;
}

// The width also sets the scale between overlay and picture, so a new width changes the zone's
// pixel size even if its rectangle stays put. That is why zoneChanged is emitted.
void CaptureOverlayModel::setOverlayWidth(double w) {
    if (w == width_) return;
    width_ = w;
    zone_.setSize(width_, height_);
    emit zoneChanged();
}

void CaptureOverlayModel::setOverlayHeight(double h) {
    if (h == height_) return;
    height_ = h;
    zone_.setSize(width_, height_);
    emit zoneChanged();
}

void CaptureOverlayModel::start(double x, double y) {
    zone_.start(x, y);
    emit zoneChanged();
}
void CaptureOverlayModel::move(double x, double y) {
    zone_.move(x, y);
    emit zoneChanged();
}
void CaptureOverlayModel::end() {
    zone_.end();
    emit zoneChanged();
}

void CaptureOverlayModel::save() {
    if (auto* ctl = controller()) CaptureController::detach(ctl->finish(zone_.valid() ? zone_.pixels() : zone_.target(), true));
}
void CaptureOverlayModel::cancel() {
    if (auto* ctl = controller()) CaptureController::detach(ctl->cancel());
}
void CaptureOverlayModel::fullScreen() {
    if (auto* ctl = controller()) CaptureController::detach(ctl->finish(zone_.target(), true));
}
void CaptureOverlayModel::copy() {
    if (auto* ctl = controller()) CaptureController::detach(ctl->finish(zone_.pixels(), false));
}
void CaptureOverlayModel::record() {
    if (auto* ctl = controller()) CaptureController::detach(ctl->film(zone_.pixels()));
}

// --- settings page

CaptureSettingsModel::CaptureSettingsModel(QObject* parent) : CaptureViewModel(parent) {
    // Labels and hints are built in C++ from the current texts, so a language change has to signal
    // the properties again for QML to fetch them.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &CaptureSettingsModel::settingsChanged);
}

CaptureSettingsModel::~CaptureSettingsModel() {
    *alive_ = false;
    // Leaving the page while recording gives the hot keys back.
    if (editing_ >= 0) {
        if (state::Container* c = effective()) c->notifier(captureKeyEditingProvider).set(false);
    }
}

void CaptureSettingsModel::attach(state::Container& c) {
    apiWatch_ = c.watch(captureApiProvider, [this](const std::shared_ptr<CaptureApi>& api) {
        try {
            // defaultDir() may throw. The folder is then left empty, which openFolder() treats as
            // nothing to open.
            defaultFolder_ = api ? api->defaultDir() : QString();
        } catch (...) {
            defaultFolder_.clear();
        }
        emit settingsChanged();
    });
    settingsWatch_ = c.watch(captureSettingsProvider, [this](const StoredValue<CaptureSettings>& s) {
        settings_ = s.value;
        loaded_ = s.loaded;
        emit settingsChanged();
    });
    failuresWatch_ = c.watch(captureKeyFailuresProvider, [this](const std::set<CaptureShortcut>& f) { failuresChanged(f); });
    failuresChanged(c.read(captureKeyFailuresProvider));
    // watch() tells only later changes: take the present values.
    try {
        std::shared_ptr<CaptureApi> api = c.read(captureApiProvider);
        defaultFolder_ = api ? api->defaultDir() : QString();
    } catch (...) {
        defaultFolder_.clear();
    }
    const StoredValue<CaptureSettings>& now = c.read(captureSettingsProvider);
    settings_ = now.value;
    loaded_ = now.loaded;
    emit settingsChanged();
}

// Gives a notice only for shortcuts that newly failed: going from {region} to {region, full}
// speaks of full alone. The first call just records the set, so opening the page doesn't repeat
// failures that were already there. failed_ is replaced after the loop because the loop compares
// against the old set.
void CaptureSettingsModel::failuresChanged(const std::set<CaptureShortcut>& failed) {
    if (failuresSeen_) {
        for (CaptureShortcut s : failed) {
            const auto spec = settings_.keyOf(s);
            if (!failed_.count(s) && spec)
                notice(filled(l10n::Text::capTakenByApp, {{"key", capture_key_label(texts(), *spec)}}));
        }
    }
    failuresSeen_ = true;
    failed_ = failed;
    emit settingsChanged();
}

QVariantList CaptureSettingsModel::shortcuts() const {
    // Indexed by int(s), so the order must follow the enum, and a further shortcut needs its entry
    // here.
    static const l10n::Text hints[] = {l10n::Text::capHintRegion, l10n::Text::capHintFull, l10n::Text::capHintRecord};
    QVariantList out;
    for (CaptureShortcut s : kCaptureShortcuts) {
        const auto spec = settings_.keyOf(s);
        const bool failed = failed_.count(s) > 0;
        QString hint = text(hints[int(s)]);
        if (failed) hint += QStringLiteral(" · ") + text(l10n::Text::capTaken);
        // The label is cut at spaces, each word becoming one key cap. An unset shortcut shows a
        // single cap with the word for none.
        QStringList caps = spec ? capture_key_label(texts(), *spec).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                : QStringList{text(l10n::Text::capNone)};
        out.append(QVariantMap{{QStringLiteral("index"), int(s)},
                               {QStringLiteral("label"), captureShortcutLabel(texts(), s)},
                               {QStringLiteral("hint"), hint},
                               {QStringLiteral("caps"), caps},
                               {QStringLiteral("none"), !spec.has_value()},
                               {QStringLiteral("failed"), failed}});
    }
    return out;
}

QString CaptureSettingsModel::folderText() const { return settings_.folder ? *settings_.folder : defaultFolder_; }

// fn works on the settings the notifier hands it, not on the settings_ copy, so a setter alters
// just its own field. The copy follows through the watch set up in attach(). Without a container
// the change is dropped.
void CaptureSettingsModel::change(std::function<CaptureSettings(CaptureSettings)> fn) {
    state::Container* c = effective();
    if (!c) return;
    CaptureController::detach(c->notifier(captureSettingsProvider).change([fn](const CaptureSettings& s) { return fn(s); }));
}

void CaptureSettingsModel::setFormat(const QString& format) {
    // The same three values CaptureSettings::fromJson() accepts; another one would be ignored on
    // the next load.
    if (format != QLatin1String("png") && format != QLatin1String("jpg") && format != QLatin1String("webp")) return;
    change([format](CaptureSettings s) {
        s.format = format;
        return s;
    });
}
void CaptureSettingsModel::setDelay(int seconds) {
    // These delays must match the list in CaptureSettings::fromJson(), or a stored choice would
    // fall back to the default.
    if (seconds != 0 && seconds != 3 && seconds != 5 && seconds != 10) return;
    change([seconds](CaptureSettings s) {
        s.delay = seconds;
        return s;
    });
}
void CaptureSettingsModel::setCopy(bool on) {
    change([on](CaptureSettings s) {
        s.copy = on;
        return s;
    });
}
void CaptureSettingsModel::setPreview(bool on) {
    change([on](CaptureSettings s) {
        s.preview = on;
        return s;
    });
}
void CaptureSettingsModel::setSound(bool on) {
    change([on](CaptureSettings s) {
        s.sound = on;
        return s;
    });
}
void CaptureSettingsModel::setCursor(bool on) {
    change([on](CaptureSettings s) {
        s.cursor = on;
        return s;
    });
}

// Starts recording a key for shortcut 0 to 2; another index, such as the -1 used by key(), ends
// it. The editing flag in the container follows, since the hot keys are given up while a key is
// being recorded.
void CaptureSettingsModel::edit(int index) {
    state::Container* c = effective();
    editing_ = index >= 0 && index <= 2 ? index : -1;
    emit settingsChanged();
    if (c) c->notifier(captureKeyEditingProvider).set(editing_ >= 0);
    if (editing_ >= 0) emit recordingStarted();
}

// Returns whether the key press was consumed, which is the case whenever a recording is on, even
// if the key is refused. A refusal gives a notice and keeps recording; only an accepted key or
// Escape ends it.
bool CaptureSettingsModel::key(int qtKey, int modifiers) {
    if (editing_ < 0) return false;
    state::Container* c = effective();
    if (!c) return true;
    // Tested before the key check, so Escape cancels with or without modifiers and can't itself be
    // recorded.
    if (qtKey == Qt::Key_Escape) {
        edit(-1);
        return true;
    }
    const shell::Keymap keymap = c->notifier(shell::keymapProvider).current();
    const auto shortcut = CaptureShortcut(editing_);
    const KeyVerdict v = check_capture_key(settings_, keymap, shortcut, qtKey, modifiers);
    const QString label = v.spec ? capture_key_label(texts(), *v.spec) : QString();
    switch (v.kind) {
    case KeyVerdict::Kind::listen: break;
    case KeyVerdict::Kind::needModifier: notice(text(l10n::Text::capNeedModifier)); break;
    case KeyVerdict::Kind::notGlobal: notice(text(l10n::Text::capNotGlobal)); break;
    case KeyVerdict::Kind::usedByCapture:
        notice(filled(l10n::Text::capAlreadyUsed, {{"key", label}, {"name", captureShortcutLabel(texts(), v.otherShortcut)}}));
        break;
    case KeyVerdict::Kind::usedByAction:
        notice(filled(l10n::Text::capAlreadyUsed, {{"key", label}, {"name", shell::action_label(texts(), v.action)}}));
        break;
    case KeyVerdict::Kind::take: {
        const shell::KeySpec spec = *v.spec;
        change([shortcut, spec](CaptureSettings s) { return s.withKey(shortcut, spec); });
        edit(-1);
        break;
    }
    }
    return true;
}

void CaptureSettingsModel::tryIt() {
    if (state::Container* c = effective()) CaptureController::detach(c->notifier(captureProvider).region());
}

void CaptureSettingsModel::openFolder() {
    const QString folder = folderText();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return;
    // The folder may not exist yet, for instance before the first capture is saved, so it is
    // created before being shown. Relative paths were turned away above, as they would depend on
    // the working directory.
    QDir().mkpath(folder);
    if (state::Container* c = effective()) CaptureController::detach(downloads::revealOrSay(*c, this, folder, false));
}

void CaptureSettingsModel::changeFolder() {
    state::Container* c = effective();
    if (!c) return;
    // The third argument makes this page the guard, so the callback and its use of this are
    // skipped if the page closes while the dialog is open.
    pick_folder_then(c->read(captureFolderPickerProvider), folderText(), this, [this](QString folder) {
        change([folder](CaptureSettings s) {
            s.folder = folder;
            return s;
        });
    });
}

void CaptureSettingsModel::notice(const QString& message) {
    views::Toast t;
    t.message = message;
    views::show_kv_toast(parent() ? parent() : this, std::move(t));
}

}  // namespace kestova::capture
