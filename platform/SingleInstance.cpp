#include "platform/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

// A request is "raise\n" alone, or "open\n" and a path ended by a NUL byte
// (a path may hold any other byte, a line break among them), or "step\n" and
// a step's word ended the same way.
const QByteArray kRaiseRequest = "raise\n";
const QByteArray kOpenRequest = "open\n";
const QByteArray kStepRequest = "step\n";
constexpr qsizetype kMaxPathBytes = 4096;
constexpr int kConnectTimeoutMs = 2000;
// How long a request may take to arrive whole before its connection is dropped.
constexpr int kRequestTimeoutMs = 2000;
// How long a start waits for a copy that holds the lock to listen; it takes
// the lock just before it listens, so this is ample even on a loaded machine.
constexpr int kReachTimeoutMs = 10000;
constexpr auto kRetryInterval = std::chrono::milliseconds(20);

// The user's runtime folder (private to the user), else the temporary folder;
// the name carries the user id either way.
std::string makeServerName(std::string_view title)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    const QString name = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())) + "-"
        + QString::number(::getuid());
    return QDir(folder).filePath(name).toStdString();
}

// Whether the process at the other end of a connected local socket runs as
// this process's user. The socket's file permissions already keep other users
// out; this holds even where the socket had to live in a shared folder.
bool peerIsSameUser(qintptr descriptor)
{
#if defined(SO_PEERCRED)
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(static_cast<int>(descriptor), &uid, &gid) == 0 && uid == ::getuid();
#endif
}

QByteArray encodeRequest(std::string_view path, const QByteArray& kind = kOpenRequest)
{
    if (path.empty()) {
        return kRaiseRequest;
    }
    return kind + QByteArray(path.data(), static_cast<qsizetype>(path.size())) + '\0';
}

enum class Parse { Incomplete, Complete, Invalid };

// Reads a request from the bytes received so far; on Complete, kind is the
// request's and path holds what it carries (empty for a plain raise).
Parse parseRequest(const QByteArray& bytes, QByteArray& kindFound, std::string& path)
{
    for (const QByteArray& kind : { kRaiseRequest, kOpenRequest, kStepRequest }) {
        const qsizetype common = std::min(bytes.size(), kind.size());
        if (bytes.left(common) != kind.left(common)) {
            continue;
        }
        if (bytes.size() < kind.size()) {
            return Parse::Incomplete;
        }
        kindFound = kind;
        if (kind == kRaiseRequest) {
            return bytes.size() == kind.size() ? Parse::Complete : Parse::Invalid;
        }
        const qsizetype end = bytes.indexOf('\0', kind.size());
        if (end < 0) {
            return bytes.size() - kind.size() > kMaxPathBytes ? Parse::Invalid : Parse::Incomplete;
        }
        if (end == kind.size() || end + 1 != bytes.size() || end - kind.size() > kMaxPathBytes) {
            return Parse::Invalid;
        }
        path.assign(bytes.constData() + kind.size(), static_cast<size_t>(end - kind.size()));
        return Parse::Complete;
    }
    return Parse::Invalid;
}

enum class Lock { Held, Taken, Unusable };

} // namespace

struct SingleInstance::Impl {
    std::string name;
    int lockDescriptor = -1;
    std::unique_ptr<QLocalServer> server;
    RequestHandler onRequest;
    StepHandler onStep;

    ~Impl()
    {
        server.reset();
        if (lockDescriptor >= 0) {
            ::close(lockDescriptor);
        }
    }

    QString qName() const { return QString::fromStdString(name); }

    // The lock file is ours alone: never followed through a link, and only
    // used when this user owns it (in a shared temporary folder another user
    // could have put a file of theirs at the name).
    Lock tryLock()
    {
        if (lockDescriptor < 0) {
            const std::string path = name + ".lock";
            lockDescriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            struct stat status { };
            if (lockDescriptor >= 0
                && (::fstat(lockDescriptor, &status) != 0 || !S_ISREG(status.st_mode)
                    || status.st_uid != ::getuid())) {
                ::close(lockDescriptor);
                lockDescriptor = -1;
            }
            if (lockDescriptor < 0) {
                return Lock::Unusable;
            }
        }
        if (::flock(lockDescriptor, LOCK_EX | LOCK_NB) == 0) {
            return Lock::Held;
        }
        return errno == EWOULDBLOCK ? Lock::Taken : Lock::Unusable;
    }

    // True when a running copy of this user took the request.
    bool handOver(std::string_view path) const { return send(encodeRequest(path)); }

    bool send(const QByteArray& request) const
    {
        QLocalSocket socket;
        socket.connectToServer(qName());
        if (!socket.waitForConnected(kConnectTimeoutMs) || !peerIsSameUser(socket.socketDescriptor())) {
            return false;
        }
        socket.write(request);
        const bool written = socket.waitForBytesWritten(kConnectTimeoutMs) || socket.bytesToWrite() == 0;
        socket.disconnectFromServer();
        return written;
    }

    bool listen(bool removeLeftover)
    {
        server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] {
            while (QLocalSocket* socket = server->nextPendingConnection()) {
                accept(socket);
            }
        });
        if (removeLeftover) {
            QLocalServer::removeServer(qName());
        }
        return server->listen(qName());
    }

    void accept(QLocalSocket* socket)
    {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        auto received = std::make_shared<QByteArray>();
        auto consume = [this, socket, received] {
            received->append(socket->readAll());
            std::string path;
            QByteArray kind;
            const Parse parse = parseRequest(*received, kind, path);
            if (parse == Parse::Incomplete) {
                return;
            }
            socket->disconnectFromServer();
            // From the event loop, not from inside the socket's signal: the
            // handler may open a modal box, and the socket goes meanwhile.
            if (parse == Parse::Complete && kind == kStepRequest) {
                QMetaObject::invokeMethod(
                    server.get(),
                    [this, path] {
                        if (onStep)
                            onStep(path);
                    },
                    Qt::QueuedConnection);
            } else if (parse == Parse::Complete && onRequest) {
                QMetaObject::invokeMethod(
                    server.get(), [this, path] { onRequest(path); }, Qt::QueuedConnection);
            }
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, consume);
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        consume();
    }
};

SingleInstance::SingleInstance(std::string_view title)
    : impl_(std::make_unique<Impl>())
{
    impl_->name = makeServerName(title);
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::setStepHandler(StepHandler onStep)
{
    impl_->onStep = std::move(onStep);
}

bool SingleInstance::sendStep(std::string_view title, std::string_view step)
{
    Impl reach;
    reach.name = makeServerName(title);
    return !step.empty() && reach.send(encodeRequest(step, kStepRequest));
}

const std::string& SingleInstance::serverName() const
{
    return impl_->name;
}

SingleInstance::Start SingleInstance::start(std::string_view path, RequestHandler onRequest)
{
    impl_->onRequest = std::move(onRequest);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        switch (impl_->tryLock()) {
        case Lock::Held:
            // No live copy holds the lock, so a socket file at the name is
            // one a copy left when it ended without removing it.
            impl_->listen(true);
            return Start::First;
        case Lock::Unusable:
            // Without the lock nothing tells a leftover socket from a live
            // one: the name is used only if it is free.
            if (impl_->handOver(path)) {
                return Start::HandedOver;
            }
            impl_->listen(false);
            return Start::First;
        case Lock::Taken:
            if (impl_->handOver(path)) {
                return Start::HandedOver;
            }
            break;
        }
        if (waited.elapsed() >= kReachTimeoutMs) {
            return Start::NoAnswer;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

} // namespace platform
