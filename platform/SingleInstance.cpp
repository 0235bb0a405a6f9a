#include "platform/SingleInstance.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray kRaiseRequest = "raise\n";
constexpr int kConnectTimeoutMs = 2000;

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

} // namespace

struct SingleInstance::Impl {
    std::string name;
    std::unique_ptr<QLocalServer> server;
    std::function<void()> onRaise;

    QString qName() const { return QString::fromStdString(name); }

    // A request is the few bytes of kRaiseRequest; anything else is dropped.
    void accept(QLocalSocket* socket)
    {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        auto consume = [this, socket] {
            if (socket->bytesAvailable() < kRaiseRequest.size()) {
                return;
            }
            const bool raise = socket->read(kRaiseRequest.size()) == kRaiseRequest;
            socket->disconnectFromServer();
            if (raise && onRaise) {
                onRaise();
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

const std::string& SingleInstance::serverName() const
{
    return impl_->name;
}

bool SingleInstance::signalRunningCopy()
{
    QLocalSocket socket;
    socket.connectToServer(impl_->qName());
    // A socket of another user at this name is no copy of ours: this start
    // runs (and cannot listen there, so a later start will not find it).
    if (!socket.waitForConnected(kConnectTimeoutMs) || !peerIsSameUser(socket.socketDescriptor())) {
        return false;
    }
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(std::function<void()> onRaise)
{
    impl_->onRaise = std::move(onRaise);
    impl_->server = std::make_unique<QLocalServer>();
    impl_->server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(impl_->server.get(), &QLocalServer::newConnection, impl_->server.get(), [this] {
        while (QLocalSocket* socket = impl_->server->nextPendingConnection()) {
            impl_->accept(socket);
        }
    });
    if (impl_->server->listen(impl_->qName())) {
        return true;
    }
    // Nobody answered at this name a moment ago, so what stands there is the
    // socket file of a copy that ended without removing it.
    QLocalServer::removeServer(impl_->qName());
    return impl_->server->listen(impl_->qName());
}

} // namespace platform
