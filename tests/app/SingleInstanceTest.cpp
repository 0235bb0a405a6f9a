#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using platform::SingleInstance;
using Start = SingleInstance::Start;

std::string uniqueTitle(const char* what)
{
    return std::string("LumaroTest-") + what + "-" + std::to_string(::getpid());
}

// How long a wait for another copy's answer may take: it comes in
// milliseconds, but a sanitizer build on a loaded machine can be slow.
constexpr int kPatienceMs = 10000;

// Processes events until the condition holds or kPatienceMs have passed.
template <typename Condition> bool processEventsUntil(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < kPatienceMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

// A listening socket bound by hand at a path, as a copy that holds the lock
// has it; it accepts nothing by itself, but its peers connect at once.
class RawListener {
public:
    explicit RawListener(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path));
        bound_ = fd_ >= 0 && path.size() < sizeof address.sun_path
            && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(fd_, 4) == 0;
    }
    ~RawListener() { ::close(fd_); }
    bool bound() const { return bound_; }

    // The bytes of the first connection, read to its end.
    std::string readOneRequest() const
    {
        const int connection = ::accept(fd_, nullptr, nullptr);
        std::string bytes;
        char buffer[256];
        ssize_t count = 0;
        while (connection >= 0 && (count = ::read(connection, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<size_t>(count));
        }
        ::close(connection);
        return bytes;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
};

// The lock as a running copy holds it.
class HeldLock {
public:
    explicit HeldLock(const std::string& serverName)
        : fd_(::open((serverName + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() { ::close(fd_); }
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// Each test has a runtime folder of its own: the sockets and the lock files
// (which stay, as a lock file must) go with it.
class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        previous_ = qgetenv("XDG_RUNTIME_DIR");
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", previous_); }

private:
    QTemporaryDir runtime_;
    QByteArray previous_;
};

TEST_F(SingleInstanceTest, NoRunningCopyMeansTheFirstStart)
{
    SingleInstance instance(uniqueTitle("none"));
    EXPECT_EQ(instance.start({}, {}), Start::First);
}

TEST_F(SingleInstanceTest, EveryLaterStartReachesTheRunningCopyWithItsPath)
{
    const std::string title = uniqueTitle("raise");
    SingleInstance first(title);
    std::vector<std::string> requests;
    ASSERT_EQ(first.start({}, [&](const std::string& path) { requests.push_back(path); }), Start::First);

    const std::string oddPath = "/shows/two\nlines and spaces/\xc3\xa9t\xc3\xa9.dst";
    for (const std::string& path : { std::string(), oddPath, std::string("/shows") }) {
        SingleInstance later(title);
        EXPECT_EQ(later.start(path, {}), Start::HandedOver);
    }
    EXPECT_TRUE(processEventsUntil([&] { return requests.size() == 3; }));
    EXPECT_EQ(requests, (std::vector<std::string> { "", oddPath, "/shows" }));
}

TEST_F(SingleInstanceTest, TheNameCarriesTheTitleAndTheUser)
{
    SingleInstance instance("Lumaro");
    const std::string& name = instance.serverName();
    EXPECT_NE(name.find("Lumaro-" + std::to_string(::getuid())), std::string::npos) << name;
}

struct MalformedCase {
    const char* name;
    QByteArray bytes;
};

class MalformedRequestTest : public SingleInstanceTest, public testing::WithParamInterface<MalformedCase> { };

TEST_P(MalformedRequestTest, IsDropped)
{
    const std::string title = uniqueTitle("garbage");
    SingleInstance first(title);
    int requests = 0;
    ASSERT_EQ(first.start({}, [&](const std::string&) { ++requests; }), Start::First);

    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(first.serverName()));
    ASSERT_TRUE(socket.waitForConnected(kPatienceMs));
    socket.write(GetParam().bytes);
    socket.waitForBytesWritten(kPatienceMs);
    socket.disconnectFromServer();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(requests, 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, MalformedRequestTest,
    testing::Values(MalformedCase { "Foreign", "format c:\n" },
        MalformedCase { "RaiseWithMore", "raise\nraise\n" },
        MalformedCase { "OpenWithoutPath", QByteArray("open\n\0", 6) },
        MalformedCase { "OpenUnended", "open\n/shows/a.dst" },
        MalformedCase { "OpenTooLong", "open\n" + QByteArray(5000, 'a') + QByteArray(1, '\0') },
        MalformedCase { "OpenWithMore", QByteArray("open\n/a\0raise\n", 14) }),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// A copy that crashed leaves its socket file behind and holds no lock; the
// next start must take the name over instead of running unfindable.
TEST_F(SingleInstanceTest, ASocketFileWithoutALiveCopyIsReplaced)
{
    const std::string title = uniqueTitle("stale");
    SingleInstance probe(title);
    const std::string& path = probe.serverName();
    {
        RawListener crashed(path);
        ASSERT_TRUE(crashed.bound());
    }
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));

    SingleInstance restarted(title);
    int requests = 0;
    ASSERT_EQ(restarted.start({}, [&](const std::string&) { ++requests; }), Start::First);
    SingleInstance later(title);
    EXPECT_EQ(later.start({}, {}), Start::HandedOver);
    EXPECT_TRUE(processEventsUntil([&] { return requests == 1; }));
}

// A copy holds the lock from just before it listens: a start in between
// waits for the socket instead of taking the name, and reaches it.
TEST_F(SingleInstanceTest, AStartWaitsForTheLockHoldersSocket)
{
    const std::string title = uniqueTitle("early");
    SingleInstance later(title);
    HeldLock lock(later.serverName());
    ASSERT_TRUE(lock.held());
    std::string received;
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RawListener listener(later.serverName());
        if (listener.bound()) {
            received = listener.readOneRequest();
        }
    });
    EXPECT_EQ(later.start("/shows/a.dst", {}), Start::HandedOver);
    holder.join();
    EXPECT_EQ(received, std::string("open\n/shows/a.dst\0", 18));
}

TEST_F(SingleInstanceTest, TheSocketAdmitsTheUserOnly)
{
    const std::string title = uniqueTitle("mode");
    SingleInstance first(title);
    ASSERT_EQ(first.start({}, {}), Start::First);
    const QFile::Permissions permissions = QFile::permissions(QString::fromStdString(first.serverName()));
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

// Pairs of processes started at the same moment, each pair in a runtime
// folder of its own: in every pair one runs and the other hands over and
// ends with status 0.
TEST_F(SingleInstanceTest, OfTwoCopiesStartedAtOnceOneRuns)
{
    constexpr int kPairs = 10;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int pair = 0; pair < kPairs; ++pair) {
        const QString runtime = root.filePath(QString::number(pair));
        ASSERT_TRUE(QDir().mkdir(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime);
        for (int copy = 0; copy < 2; ++copy) {
            copies.push_back(std::make_unique<QProcess>());
            copies.back()->setProcessEnvironment(environment);
        }
    }
    for (auto& copy : copies) {
        copy->start(LUMARO_SINGLE_INSTANCE_PROBE, { "Lumaro" });
    }
    for (int pair = 0; pair < kPairs; ++pair) {
        QProcess& a = *copies[2 * pair];
        QProcess& b = *copies[2 * pair + 1];
        ASSERT_TRUE(a.waitForStarted(5000) && b.waitForStarted(5000));
        QElapsedTimer timer;
        timer.start();
        while (a.state() != QProcess::NotRunning && b.state() != QProcess::NotRunning
            && timer.elapsed() < 20000) {
            a.waitForFinished(20);
            b.waitForFinished(20);
        }
        QProcess& ended = a.state() == QProcess::NotRunning ? a : b;
        QProcess& running = &ended == &a ? b : a;
        ASSERT_EQ(ended.state(), QProcess::NotRunning) << "pair " << pair << ": both copies still run";
        EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit) << "pair " << pair;
        EXPECT_EQ(ended.exitCode(), 0)
            << "pair " << pair << ": " << ended.readAllStandardError().toStdString();
        EXPECT_EQ(running.state(), QProcess::Running) << "pair " << pair << ": no copy runs";
        QByteArray said = running.readAllStandardOutput();
        while (!said.contains("raised") && running.waitForReadyRead(5000)) {
            said += running.readAllStandardOutput();
        }
        EXPECT_EQ(said, "first\nraised\n") << "pair " << pair;
    }
    for (auto& copy : copies) {
        copy->kill();
        copy->waitForFinished(5000);
    }
}

} // namespace
