#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using platform::SingleInstance;

std::string uniqueTitle(const char* what)
{
    return std::string("LumaroTest-") + what + "-" + std::to_string(::getpid());
}

// Processes events until the condition holds or a second has passed.
template <typename Condition> bool processEventsUntil(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

TEST(SingleInstanceTest, NoRunningCopyMeansTheFirstStart)
{
    SingleInstance instance(uniqueTitle("none"));
    EXPECT_FALSE(instance.signalRunningCopy());
}

TEST(SingleInstanceTest, ALaterStartReachesTheRunningCopyOnce)
{
    const std::string title = uniqueTitle("raise");
    SingleInstance first(title);
    int raised = 0;
    ASSERT_TRUE(first.listen([&] { ++raised; }));

    SingleInstance second(title);
    EXPECT_TRUE(second.signalRunningCopy());
    EXPECT_TRUE(processEventsUntil([&] { return raised == 1; }));
    EXPECT_TRUE(second.signalRunningCopy());
    EXPECT_TRUE(processEventsUntil([&] { return raised == 2; }));
}

TEST(SingleInstanceTest, TheNameCarriesTheTitleAndTheUser)
{
    SingleInstance instance("Lumaro");
    const std::string& name = instance.serverName();
    EXPECT_NE(name.find("Lumaro-" + std::to_string(::getuid())), std::string::npos) << name;
}

TEST(SingleInstanceTest, OnlyTheRaiseRequestRaises)
{
    const std::string title = uniqueTitle("garbage");
    SingleInstance first(title);
    int raised = 0;
    ASSERT_TRUE(first.listen([&] { ++raised; }));

    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(first.serverName()));
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write("format c:\n");
    socket.waitForBytesWritten(1000);
    EXPECT_TRUE(processEventsUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(raised, 0);
}

// A copy that crashed leaves its socket file behind; nobody answers there,
// and the next start must take the name over instead of running unfindable.
TEST(SingleInstanceTest, AStaleSocketFileIsReplaced)
{
    const std::string title = uniqueTitle("stale");
    SingleInstance probe(title);
    const std::string path = probe.serverName();
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));

    SingleInstance restarted(title);
    EXPECT_FALSE(restarted.signalRunningCopy());
    int raised = 0;
    ASSERT_TRUE(restarted.listen([&] { ++raised; }));
    SingleInstance later(title);
    EXPECT_TRUE(later.signalRunningCopy());
    EXPECT_TRUE(processEventsUntil([&] { return raised == 1; }));
}

TEST(SingleInstanceTest, TheSocketAdmitsTheUserOnly)
{
    const std::string title = uniqueTitle("mode");
    SingleInstance first(title);
    ASSERT_TRUE(first.listen([] {}));
    const QFile::Permissions permissions = QFile::permissions(QString::fromStdString(first.serverName()));
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

} // namespace
