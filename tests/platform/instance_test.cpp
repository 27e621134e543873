// The hand-over from a second start to the running instance, over a real
// local socket. The handing side runs on a thread of its own, as it runs in
// a process of its own in the program, while the receiving side's loop runs.

#include "platform/instance.h"

#include "support/test_support.h"

#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vemba {
namespace {

// A runtime folder of the test's own, so the sockets never meet the user's.
class InstanceTest : public ::testing::Test {
 protected:
  // The old value is copied into FOld before setenv runs, because the pointer getenv returned may
  // not survive a change of the environment. FHadOld tells an unset variable from one set to
  // nothing, so TearDown can put back exactly what was there.
  void SetUp() override {
    ASSERT_TRUE(FRuntime.isValid());
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    FHadOld = old != nullptr;
    if (old) FOld = old;
    ::chmod(FRuntime.path().toLocal8Bit().constData(), 0700);
    // The mode is closed first: a runtime folder open to others would be passed over for one under
    // /tmp.
    setenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    if (FHadOld)
      setenv("XDG_RUNTIME_DIR", FOld.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  std::string Runtime() const { return FRuntime.path().toStdString(); }

  // Hands Name over on another thread while this one runs the loop.
  static THandOverResult HandOver(const std::string& Path, const std::string& Name, int TimeoutMs = 3000) {
    // The capture is by copy, so the worker holds nothing that belongs to the caller.
    auto result =
        std::async(std::launch::async, [=] { return HandOverToRunningInstance(Path, Name, TimeoutMs); });
    // Pumping here lets a server living on this thread answer the worker. The bound is longer than
    // the hand-over's own timeout, 11000 ms for the default 3000, so a slow answer ends as a
    // result and not as a cut wait.
    test::WaitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                    TimeoutMs * 3 + 2000);
    return result.get();
  }

 private:
  // Gtest builds a new fixture for each test, so each one starts with an empty folder, removed
  // again with the fixture.
  QTemporaryDir FRuntime;
  bool FHadOld = false;
  std::string FOld;
};

TEST_F(InstanceTest, TheSocketFolderIsTheUsersOwnAndClosed) {
  std::string folder = InstanceSocketFolder();
  ASSERT_EQ(folder, Runtime() + "/vemba32/");
  struct stat st {};
  // lstat looks at the entry itself, so a link to a folder would fail the S_ISDIR check below.
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  // rfind with position 0 can match only at the start, so a result of 0 means the path begins with
  // the folder.
  EXPECT_EQ(InstanceSocketPath().rfind(folder, 0), 0u);
  EXPECT_EQ(InstanceSocketPath(), InstanceSocketPath()) << "one settings folder, one socket";

  // A folder left open is closed again.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  // Asking for the folder is what repairs its mode; no other call comes between the chmod and the
  // check.
  EXPECT_EQ(InstanceSocketFolder(), folder);
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(InstanceTest, ALinkInPlaceOfTheFolderIsNeverUsed) {
  QTemporaryDir elsewhere;
  std::string folder = Runtime() + "/vemba32";
  // The link leads to a real folder of the same user, so being a link is the one reason left to
  // refuse it.
  ASSERT_EQ(::symlink(elsewhere.path().toLocal8Bit().constData(), folder.c_str()), 0);
  EXPECT_EQ(InstanceSocketFolder(), "");
  EXPECT_EQ(InstanceSocketPath(), "");
  EXPECT_EQ(HandOverToRunningInstance("", "x.irc"), THandOverResult::NoInstance);
  TInstanceServer server(nullptr);
  EXPECT_FALSE(server.Listen(""));
}

TEST_F(InstanceTest, AnOpenRuntimeFolderIsPassedOverForOneOfOurOwn) {
  ::chmod(Runtime().c_str(), 0755);
  std::string folder = InstanceSocketFolder();
  EXPECT_EQ(folder, "/tmp/vemba32-" + std::to_string(::getuid()) + "/");
  ::chmod(Runtime().c_str(), 0700);
}

TEST_F(InstanceTest, NamesArriveWholeAndAnEmptyNameOnlyCalls) {
  std::vector<std::string> got;
  // The callback runs from the loop pumped inside HandOver, on this thread, so the list needs no
  // lock.
  TInstanceServer server([&](const std::string& Name) { got.push_back(Name); });
  std::string path = InstanceSocketPath();
  ASSERT_TRUE(server.Listen(path));
  // The newline shows that a length and not a separator ends a name, and the last name is exactly
  // as long as the limit allows.
  const std::string names[] = {"/home/u/links/efnet.irc", "", "/tmp/with space/and\nnewline.irc",
                               std::string(MaxHandOverName, 'n')};
  for (const std::string& n : names) EXPECT_EQ(HandOver(path, n), THandOverResult::Delivered) << n.size();
  ASSERT_EQ(got.size(), std::size(names));
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], names[i]);
}

TEST_F(InstanceTest, NamesNoFileCanHaveAreNotSent) {
  int calls = 0;
  TInstanceServer server([&](const std::string&) { ++calls; });
  std::string path = InstanceSocketPath();
  ASSERT_TRUE(server.Listen(path));
  EXPECT_EQ(HandOver(path, std::string(MaxHandOverName + 1, 'n')), THandOverResult::Refused);
  // The length 3 is given because the plain constructor would stop at the NUL and send "a", a good
  // name.
  EXPECT_EQ(HandOver(path, std::string("a\0b", 3)), THandOverResult::Refused);
  EXPECT_EQ(calls, 0);
}

TEST_F(InstanceTest, NobodyListeningMeansNoInstanceAndAStaleSocketIsTakenOver) {
  std::string path = InstanceSocketPath();
  EXPECT_EQ(HandOverToRunningInstance(path, "a.irc", 500), THandOverResult::NoInstance);
  {
    TInstanceServer first(nullptr);
    ASSERT_TRUE(first.Listen(path));
  }
  // A crashed instance leaves its socket file behind.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  // bind fails when the path exists, so this also proves that the first server removed its socket
  // on its way out. No listen follows, so the file stays but a connect to it is refused.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  EXPECT_EQ(HandOverToRunningInstance(path, "a.irc", 500), THandOverResult::NoInstance);
  std::string got;
  TInstanceServer second([&](const std::string& Name) { got = Name; });
  ASSERT_TRUE(second.Listen(path));
  EXPECT_EQ(HandOver(path, "b.irc"), THandOverResult::Delivered);
  EXPECT_EQ(got, "b.irc");
}

// Raw peers of the test's own: what the receiver makes of bad input.
TEST_F(InstanceTest, BadOrSilentPeersAreDroppedAndTheServerGoesOn) {
  std::vector<std::string> got;
  TInstanceServer server([&](const std::string& Name) { got.push_back(Name); });
  std::string path = InstanceSocketPath();
  ASSERT_TRUE(server.Listen(path));

  // A message is a four-byte length, high byte first, and then the name; the receiver answers with
  // one byte, 1 for taken and 0 for refused. The second case announces 1 byte and sends 2.
  struct Case {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"length past the limit", QByteArray("\x7f\xff\xff\xff", 4)},
      {"more bytes than the length says", QByteArray("\0\0\0\1ab", 6)},
      {"a NUL in the name", QByteArray("\0\0\0\3a\0b", 7)},
  };
  for (const Case& c : cases) {
    // This thread runs no event loop, so the blocking wait calls drive its socket. Their limits
    // add up to 7000 ms, within the 9000 the test waits.
    auto answer = std::async(std::launch::async, [&] {
      QLocalSocket s;
      s.connectToServer(QString::fromStdString(path));
      if (!s.waitForConnected(2000)) return QByteArray("no connect");
      s.write(c.Bytes);
      s.waitForBytesWritten(2000);
      QByteArray a;
      while (a.isEmpty() && s.waitForReadyRead(3000)) a += s.readAll();
      return a;
    });
    test::WaitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                    9000);
    EXPECT_EQ(answer.get(), QByteArray(1, '\0')) << c.Name;
  }

  // A peer that says nothing is cut off without holding up the next one.
  std::atomic<bool> cut{false};
  auto silent = std::async(std::launch::async, [&] {
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(path));
    if (!s.waitForConnected(2000)) return;
    // Half a length: the receiver cannot yet know how much is to come and has to give up by time.
    s.write(QByteArray("\0\0", 2));
    s.waitForBytesWritten(2000);
    s.waitForDisconnected(6000);
    cut = s.state() == QLocalSocket::UnconnectedState;
  });
  EXPECT_EQ(HandOver(path, "next.irc"), THandOverResult::Delivered);
  test::WaitUntil([&] { return silent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                  9000);
  silent.get();
  EXPECT_TRUE(cut);
  EXPECT_EQ(got, std::vector<std::string>{"next.irc"});
}

// Only root can act as another user; the folder keeps strangers out, and the
// receiver turns away a stranger that gets past an opened folder.
TEST_F(InstanceTest, AnotherUserCannotHandOver) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  int calls = 0;
  TInstanceServer server([&](const std::string&) { ++calls; });
  std::string path = InstanceSocketPath();
  ASSERT_TRUE(server.Listen(path));
  // Fetched before the modes are opened below, since asking again would close the folder to 0700.
  std::string folder = InstanceSocketFolder();

  // The child reports by exit code: 0 taken, 1 no connect, 2 no byte of value 1 came back, 3 a
  // short write, 9 the change of user failed.
  auto tryAsNobody = [&](bool& Connected) {
    int status = 0;
    pid_t pid = ::fork();
    if (pid == 0) {
      // The group goes first, because after setuid the process may no longer change it.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(1);
      const char msg[] = "\0\0\0\5x.irc";
      if (::write(fd, msg, 9) != 9) ::_exit(3);
      char a = 0;
      ::_exit(::read(fd, &a, 1) == 1 && a == 1 ? 0 : 2);
    }
    // WNOHANG keeps this thread in its loop, so the server can deal with the child's connection
    // while the child still runs.
    test::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 8000);
    Connected = WIFEXITED(status) && WEXITSTATUS(status) != 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };

  bool connected = true;
  EXPECT_EQ(tryAsNobody(connected), 1) << "the closed folder refuses the connect";
  EXPECT_FALSE(connected);

  // Mode 0711 lets others pass through a folder without listing it, and a connect needs write
  // access to the socket itself. With all three opened, only the receiver's own check is left.
  ASSERT_EQ(::chmod(Runtime().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  EXPECT_EQ(tryAsNobody(connected), 2) << "the receiver answers a stranger with nothing";
  EXPECT_TRUE(connected);
  ::chmod(folder.c_str(), 0700);
  ::chmod(Runtime().c_str(), 0700);
  test::PumpFor(100);
  EXPECT_EQ(calls, 0);
}

TEST(HandedOverNames, AreTakenOnceByTheirHandle) {
  WPARAM a = StoreHandedOverName("/x/a.irc");
  WPARAM b = StoreHandedOverName("/x/b.irc");
  EXPECT_NE(a, b);
  std::string name;
  // Taken in the other order than stored, which a plain queue would get wrong.
  EXPECT_TRUE(TakeHandedOverName(b, name));
  EXPECT_EQ(name, "/x/b.irc");
  EXPECT_FALSE(TakeHandedOverName(b, name));
  EXPECT_TRUE(TakeHandedOverName(a, name));
  EXPECT_EQ(name, "/x/a.irc");
  EXPECT_FALSE(TakeHandedOverName(0, name));
}

}  // namespace
}  // namespace vemba
