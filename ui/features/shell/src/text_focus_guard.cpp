#include "kestova/shell/text_focus_guard.hpp"

#include <QtGui/QMouseEvent>

namespace kestova::shell {

TextFocusGuard::TextFocusGuard(QObject* parent) : QObject(parent) {}

TextFocusGuard::~TextFocusGuard() {
    if (window_) window_->removeEventFilter(this);
}

void TextFocusGuard::setHome(QQuickItem* home) {
    if (home == home_) return;
    if (home_) disconnect(home_, &QQuickItem::windowChanged, this, nullptr);
    home_ = home;
    if (home_) connect(home_, &QQuickItem::windowChanged, this, &TextFocusGuard::watch);
    watch(home_ ? home_->window() : nullptr);
    emit homeChanged();
}

void TextFocusGuard::watch(QQuickWindow* window) {
    if (window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

QQuickItem* TextFocusGuard::textFieldOf(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (i->inherits("QQuickTextInput") || i->inherits("QQuickTextEdit")) return i;
    return nullptr;
}

bool TextFocusGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || watched != window_ || !home_) return false;
    QQuickItem* field = textFieldOf(window_->activeFocusItem());
    if (!field) return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    if (field->contains(field->mapFromScene(press->scenePosition()))) return false;
    // The field lets go: the keys go to the focus scope around it (a dialog keeps its Escape),
    // and from there up to the home's shortcuts; with no scope left, to the home itself.
    field->setFocus(false);
    QQuickItem* now = window_->activeFocusItem();
    if (!now || now == window_->contentItem() || textFieldOf(now)) home_->forceActiveFocus(Qt::MouseFocusReason);
    return false;
}

}  // namespace kestova::shell
