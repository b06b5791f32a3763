/*
 * Lets one process per executable path run as the first instance and passes the arguments of later
 * starts to it. claim() finds the private folder, then tries the lock: the lock alone decides who
 * is first, and the socket only carries arguments. The holder listens and gathers each message in
 * accept(), while a later start writes one in send(). hand_off_payload() and parse_hand_off() are
 * the two ends of the same format and must change together. Received arguments leave through the
 * argumentsReceived signal, which needs a running event loop.
 */
#include "single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QDir>
#include <QtCore/QStringDecoder>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <cerrno>

namespace kestova::runner {

// The XOR comes before the multiplication, as FNV-1a requires, and the product wraps modulo 2^64.
// Empty input returns the starting value; "a" gives af63dc4c8601ec8c. Every start must get the
// same result for a path, or two starts would use different locks.
uint64_t fnv1a64(std::string_view bytes) noexcept {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

QString instance_name(const QString& executablePath) {
    const QByteArray utf8 = executablePath.toUtf8();
    // Base 16 is written without leading zeros, so the suffix can be shorter than 16 digits.
    return QStringLiteral("KestovaMedia-") +
           QString::number(fnv1a64(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))), 16);
}

bool has_control_character(const QString& argument) {
    for (QChar c : argument) {
        // Testing UTF-16 units is enough, since surrogate halves lie far above these ranges. A tab
        // is refused, a space is not.
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) return true;
    }
    return false;
}

QByteArray hand_off_payload(const QStringList& arguments) {
    // Without arguments the message is the bare tag, which the receiver still announces, with an
    // empty list.
    QByteArray out(kHandOffTag, sizeof kHandOffTag);
    for (const QString& a : arguments) {
        if (has_control_character(a)) continue;
        const QByteArray bytes = a.toUtf8();
        // The 1 stands for the line break. With 65,000 bytes already stored, an argument of 535
        // bytes just fits and one of 536 ends the loop; shorter ones after it are not tried.
        if (out.size() - qsizetype(sizeof kHandOffTag) + bytes.size() + 1 > kHandOffLimit) break;
        out += bytes;
        out += '\n';
    }
    return out;
}

QStringList parse_hand_off(const QByteArray& message) {
    QStringList out;
    if (message.size() < qsizetype(sizeof kHandOffTag) || !message.startsWith(QByteArray(kHandOffTag, sizeof kHandOffTag)))
        return out;
    const QByteArray payload = message.mid(sizeof kHandOffTag, kHandOffLimit);
    for (const QByteArray& piece : payload.split('\n')) {
        // The closing line break always leaves an empty last piece: "a\nb\n" splits into three.
        if (piece.isEmpty()) continue;
        // U+FFFD is a character like any other; only bytes that are not UTF-8 are refused.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Converting to QString is what runs the decoder, so hasError() means something only after
        // this line. A new decoder for each piece keeps one bad piece from affecting the next.
        const QString text = decode(piece);
        if (decode.hasError() || has_control_character(text)) continue;
        out << text;
    }
    return out;
}

namespace {

// A folder of ours only: a real folder, owned by us, closed to everyone else.
bool make_private(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat() does not follow a symbolic link, so a link placed at this path fails the folder test
    // even if it points to a real folder.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // An existing folder with mode 0755 has 055 left under the mask and is narrowed to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return false;
    return true;
}

}  // namespace

QString private_runtime_folder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        // A relative value counts as unset. Any user can create names in /tmp, so the fallback
        // base has to pass make_private() itself before a folder is made inside it.
        base = QStringLiteral("/tmp/kestova-%1").arg(::geteuid());
        if (!make_private(QFile::encodeName(base))) return {};
    }
    const QString folder = QDir::cleanPath(base + QStringLiteral("/kestova-media"));
    return make_private(QFile::encodeName(folder)) ? folder : QString();
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

SingleInstance::Outcome SingleInstance::claim(const QString& executablePath, const QStringList& arguments) {
    const QString folder = private_runtime_folder();
    if (folder.isEmpty()) {
        qWarning("single instance: no private runtime folder; running on its own");
        return Outcome::separate;
    }
    const QString name = instance_name(executablePath);
    const QString socketPath = folder + QLatin1Char('/') + name;
    const QByteArray lockPath = QFile::encodeName(socketPath + QStringLiteral(".lock"));

    // The lock belongs to the open file description, so a child program inheriting the descriptor
    // could keep it held after this process ends; O_CLOEXEC prevents that. O_NOFOLLOW refuses a
    // symbolic link in place of the file.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qWarning("single instance: cannot open the lock file; running on its own");
        return Outcome::separate;
    }
    // LOCK_NB makes a taken lock fail at once instead of blocking until the first instance ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return send(socketPath, arguments) ? Outcome::handedOver : Outcome::separate;
    }
    lockFd_ = fd;  // held until the process ends
    // Only the lock holder may do this; before the lock is won it could remove the socket of a
    // live instance.
    QLocalServer::removeServer(socketPath);  // a socket file left by an ended instance
    server_ = new QLocalServer(this);
    // The access option takes effect only when set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        qWarning("single instance: cannot listen on %s: %s", qPrintable(socketPath), qPrintable(server_->errorString()));
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Outcome::first;
}

bool SingleInstance::send(const QString& socketPath, const QStringList& arguments) {
    // The first instance takes the lock a moment before it listens, so an early refusal is normal
    // and worth repeating. With refusals that come at once, 50 pauses of 100 ms make about 5 s.
    for (int attempt = 0; attempt < kHandOffTries; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(kHandOffPauseMs)) {
            socket.write(hand_off_payload(arguments));
            socket.waitForBytesWritten(5000);  // the outcome is not examined, as with a window message
            socket.disconnectFromServer();
            // The disconnect may already be complete, and there is then nothing to wait for.
            if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(5000);
            return true;
        }
        QThread::msleep(kHandOffPauseMs);
    }
    qWarning("single instance: the first instance did not answer; running on its own");
    return false;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        struct ucred peer {};
        socklen_t size = sizeof peer;
        // The kernel supplies these credentials, so the sender cannot state a user id of its own
        // choosing.
        if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != ::geteuid()) {
            qWarning("single instance: refused a hand-over from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The callbacks below share this buffer, and the disconnected handler is the one that
        // deletes it.
        auto* buffer = new QByteArray;
        auto take = [socket, buffer] {
            // The room is 65,540 bytes less what is stored. Anything beyond it is still read from
            // the socket but dropped, so the buffer stays bounded.
            const qsizetype room = qsizetype(sizeof kHandOffTag) + kHandOffLimit - buffer->size();
            const QByteArray chunk = socket->readAll();
            if (room > 0) buffer->append(chunk.left(room));
        };
        connect(socket, &QLocalSocket::readyRead, socket, take);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer, take] {
            // Collects bytes that no readyRead call has picked up before the connection closed.
            take();
            // parse_hand_off() returns an empty list both for a wrong tag and for no arguments;
            // only the second may be announced.
            const bool tagged = buffer->startsWith(QByteArray(kHandOffTag, sizeof kHandOffTag));
            const QStringList args = parse_hand_off(*buffer);
            delete buffer;
            socket->deleteLater();
            if (tagged) emit argumentsReceived(args);
        });
        // A sender that never finishes is dropped with what it sent.
        QTimer::singleShot(5000, socket, [socket, buffer] {
            // The order matters: abort() leads to the disconnected handler, which deletes the
            // buffer. Emptied first, it no longer carries the tag, so nothing is announced.
            buffer->clear();
            socket->abort();
        });
    }
}

}  // namespace kestova::runner
