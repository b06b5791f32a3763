// One running instance per executable path.
//
// The first start of a path holds an exclusive lock on "KestovaMedia-<hash>.lock" and serves the
// local socket "KestovaMedia-<hash>" beside it, in a private folder (mode 0700, owned by the user)
// under $XDG_RUNTIME_DIR (or /tmp/kestova-<uid> when that is unset). <hash> is the 64-bit FNV-1a
// hash of the executable's full path, in lower-case hexadecimal. A later start of the same path
// finds the lock taken, connects to the socket (50 tries, 100 ms apart), sends its arguments and
// exits 0; when it reaches no first instance it goes on as a separate full instance.
//
// The hand-over: 4 tag bytes ("POVK", the tag 0x4B564F50 little-endian), then every argument
// followed by '\n', at most 65,536 bytes after the tag. The payload is cut after the last
// argument that fits whole, never inside an argument or a character; an argument holding a control
// character (a line break would split it) is refused, on both sides. The receiver accepts only a
// peer of its own user (SO_PEERCRED), reads at most the limit, splits at '\n' and drops empty
// pieces and pieces that are not valid UTF-8; U+FFFD is a character like any other and arrives.
//
// A lock left by an ended process is free again (the lock dies with its holder) and a socket file
// without a server is replaced, so stale files are taken over.
//
// Threads: the UI thread; claim() blocks it for at most the 50 tries plus 5 s of sending.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <string_view>

class QLocalServer;
class QLocalSocket;

namespace kestova::runner {

inline constexpr int kHandOffTries = 50;
inline constexpr int kHandOffPauseMs = 100;
inline constexpr qsizetype kHandOffLimit = 65536;
inline constexpr char kHandOffTag[4] = {'P', 'O', 'V', 'K'};

uint64_t fnv1a64(std::string_view bytes) noexcept;
// "KestovaMedia-" and the hash of the path's UTF-8 bytes.
QString instance_name(const QString& executablePath);

// Control characters: U+0000..U+001F, U+007F..U+009F.
bool has_control_character(const QString& argument);
// The tag and the arguments as described above.
QByteArray hand_off_payload(const QStringList& arguments);
// The arguments of a received message (tag included); empty when the tag is wrong.
QStringList parse_hand_off(const QByteArray& message);

// The private folder for the lock and the socket; empty when it cannot be made safe (then the
// program runs without a single-instance check).
QString private_runtime_folder();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome { first, handedOver, separate };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the instance for this executable path or hands `arguments` to its holder.
    Outcome claim(const QString& executablePath, const QStringList& arguments);

signals:
    void argumentsReceived(const QStringList& arguments);

private:
    void accept();
    bool send(const QString& socketPath, const QStringList& arguments);

    QLocalServer* server_ = nullptr;
    int lockFd_ = -1;
};

}  // namespace kestova::runner
