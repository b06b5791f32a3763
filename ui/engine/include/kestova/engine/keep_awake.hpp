// Keeps the display awake while asked to, through org.freedesktop.ScreenSaver on the session bus
// (Inhibit while active, UnInhibit when no longer). Without a session bus or without that service
// nothing happens. The calls are asynchronous; a change made while an answer is pending is settled
// when it arrives.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace kestova::engine {

class ScreenKeepAwake final : public QObject {
public:
    explicit ScreenKeepAwake(QString reason, QObject* parent = nullptr);
    ~ScreenKeepAwake() override;  // releases a held inhibition

    void setActive(bool active);
    bool active() const { return wanted_; }

private:
    void settle();
    QString reason_;
    bool wanted_ = false;
    bool pending_ = false;
    std::optional<uint> cookie_;
};

}  // namespace kestova::engine
