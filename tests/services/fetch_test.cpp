// The fetcher against a real web server (nginx answers HTTP/0.9), directly
// and through a real SOCKS 4 proxy, and against scripted servers that
// answer without end or refuse.

#include "services/fetch.h"

#include "foundation/proxy.h"
#include "platform/messages.h"
#include "services/ui/fetch_window.h"
#include "support/dante_fixture.h"
#include "support/nginx_fixture.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vemba::test {
namespace {

// A window that keeps what WM_FETCHDONE brings.
struct PageReceiver {
  std::vector<std::string> Pages, Urls, Files;
  // The handler captures this, so a receiver must stay where it was built until its window is
  // gone.
  HWND Handle = AllocateHWnd([this](UINT Msg, WPARAM, LPARAM lParam) -> LRESULT {
    if (Msg != WM_FETCHDONE || lParam == 0) return 0;
    // A page or a file name: the page receiver is only ever told of pages.
    const auto* record = reinterpret_cast<const TFetchRecord*>(lParam);
    // Page and address are copied while the message is being handled; no pointer into the record
    // is kept.
    Pages.push_back(*record->Stream);
    Urls.push_back(record->Url);
    return 0;
  });
  ~PageReceiver() { DeallocateHWnd(Handle); }
};

class FetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Web.Start()) << Web.Output();
    // Proxy settings and fetch options are globals, so each test starts from default values
    // whatever ran before.
    SocksSettings = TSocksSettings{};
    FetchOptions = TFetchOptionValues{};
  }
  void TearDown() override {
    // A finished download's window stays until it is closed.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<TURLFetcher*>(w)) delete w;
    SocksSettings = TSocksSettings{};
    LastFetchUrl().clear();
    UrlHistory().Clear();
    ProcessMessages();
  }
  // One fetch and all it reported. The event handlers hold a plain pointer to this object, so it
  // has to outlive the session's last event; living on the heap, it keeps its address when Start
  // returns it.
  struct Run {
    std::unique_ptr<TFetchSession> Session;
    bool Closed = false;
    std::vector<std::string> Errors, Arrived;
    std::string Status;
  };
  std::unique_ptr<Run> Start(HWND Notify, const std::string& Url, const std::string& File = "",
                             std::int64_t Limit = 0) {
    auto run = std::make_unique<Run>();
    Run* r = run.get();
    TFetchSession::TEvents e;
    e.Close = [r] { r->Closed = true; };
    e.Error = [r](const std::string& L) { r->Errors.push_back(L); };
    e.Arrived = [r](const std::string& S) { r->Arrived.push_back(S); };
    e.Progress = [r](const std::string& S, const std::string&) { r->Status = S; };
    run->Session = std::make_unique<TFetchSession>(e);
    run->Session->Limit = Limit;
    // Events and limit are set before the start because a refused fetch reports its error and
    // closes before StartFetch returns.
    run->Session->StartFetch(Notify, Url, File);
    return run;
  }

  TSettingsFolder Folder;
  ScriptedPrompts Prompts;
  TNginxFixture Web;
  PageReceiver Receiver;
};

// The page is 36 bytes long, so the window gets 46, while the status line counts only the 36 that
// came over the wire. The request has no version and no headers, which makes it HTTP/0.9.
TEST_F(FetchTest, APageArrivesWholeWithTenZeroBytes) {
  const std::string page = "<html><a href=\"/b.htm\">B</a></html>\n";
  Web.Put("a.htm", page);
  auto run = Start(Receiver.Handle, Web.Url("/a.htm"));
  ASSERT_TRUE(WaitUntil([&] { return run->Closed; }, 10000));
  ASSERT_EQ(Receiver.Pages.size(), 1u);
  EXPECT_EQ(Receiver.Pages[0], page + std::string(10, '\0'));
  EXPECT_EQ(Receiver.Urls[0], Web.Url("/a.htm"));
  EXPECT_EQ(run->Session->Request(), "GET /a.htm\r\n");
  EXPECT_EQ(run->Status, std::to_string(page.size()) + " bytes read");
}

TEST_F(FetchTest, A404BodyArrivesAsTheServerSentIt) {
  auto run = Start(Receiver.Handle, Web.Url("/missing/"));
  ASSERT_TRUE(WaitUntil([&] { return run->Closed; }, 10000));
  ASSERT_EQ(Receiver.Pages.size(), 1u);
  // An HTTP/0.9 answer has no status line, so the fetcher can't tell an error page from any other
  // and delivers it the same way.
  EXPECT_NE(Receiver.Pages[0].find("404 Not Found"), std::string::npos);
}

std::string Binary(std::size_t Size) {
  std::string bytes(Size, '\0');
  // The pattern starts 0, 221, 187: zero bytes and bytes above 127 occur, so a copy that stops at
  // a zero or converts text would be caught.
  for (std::size_t i = 0; i < Size; ++i) bytes[i] = char((i * 7919) >> 3);
  return bytes;
}

TEST_F(FetchTest, ABinaryFileArrivesWholeOnDiskDirectlyAndThroughSocks) {
  const std::string bytes = Binary(100000);
  Web.Put("data.bin", bytes);
  TDanteFixture dante;
  ASSERT_TRUE(dante.Start()) << dante.Output();
  for (bool socks : {false, true}) {
    SocksSettings.Enabled = socks;
    SocksSettings.SocksHost = "127.0.0.1";
    SocksSettings.SocksPort = std::to_string(dante.Port());
    const std::string file = Folder.Path(socks ? "viasocks.bin" : "direct.bin");
    // No window is to be told; the answer goes to the file, and the end shows in Arrived and
    // Closed.
    auto run = Start(NullWindow, Web.Url("/data.bin"), file);
    ASSERT_TRUE(WaitUntil([&] { return run->Closed; }, 10000)) << socks;
    EXPECT_EQ(ReadFileBytes(file), bytes) << socks;
    ASSERT_EQ(run->Arrived.size(), 1u);
    EXPECT_EQ(run->Arrived[0].rfind("100000 bytes arrived", 0), 0u) << run->Arrived[0];
  }
}

TEST_F(FetchTest, ARefusingProxyIsShownAndNothingIsRequested) {
  TDanteFixture dante;
  // The proxy passes only port 1, so the web server's port is refused.
  ASSERT_TRUE(dante.Start({.PassPort = 1})) << dante.Output();
  SocksSettings.Enabled = true;
  SocksSettings.SocksHost = "127.0.0.1";
  SocksSettings.SocksPort = std::to_string(dante.Port());
  auto run = Start(Receiver.Handle, Web.Url("/a.htm"));
  ASSERT_TRUE(WaitUntil([&] { return !Prompts.Boxes.empty(); }, 10000));
  // 91 is the SOCKS 4 reply code for a request rejected or failed.
  EXPECT_EQ(Prompts.Boxes[0].Text, SocksReplyText(91));
  EXPECT_EQ(run->Session->Request(), "");
  EXPECT_TRUE(Receiver.Pages.empty());
}

// A server of the test's own: it reads the request line and answers with
// Answer, then, with Endless, with more bytes until the client goes.
class ScriptedWebServer {
 public:
  // The socket listens before the thread starts, so Port is valid and a client can connect as soon
  // as the constructor returns. The thread takes its own copies of the arguments and serves a
  // single connection.
  explicit ScriptedWebServer(std::string Answer, bool Endless) {
    FListen = ListenOnLoopback(FPort);
    FThread = std::thread([this, Answer, Endless] {
      int c = ::accept(FListen, nullptr, nullptr);
      if (c < 0) return;
      char buf[512];
      std::size_t got = 0;
      // Reads until the first newline or 512 bytes. Request is filled in before the answer goes
      // out, so it is complete once the client has seen that answer.
      while (got < sizeof buf) {
        ssize_t n = ::recv(c, buf + got, sizeof buf - got, 0);
        if (n <= 0) break;
        got += std::size_t(n);
        Request.assign(buf, got);
        if (Request.find('\n') != std::string::npos) break;
      }
      const std::string chunk(8192, 'x');
      ::send(c, Answer.data(), Answer.size(), MSG_NOSIGNAL);
      // Even an endless answer has a limit, 100000 chunks of 8192 bytes or about 819 MB, and it
      // ends earlier when the client goes or the server is being destroyed.
      for (int i = 0; Endless && !FStop && i < 100000; ++i)
        if (::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
      ::close(c);
    });
  }
  ~ScriptedWebServer() {
    // The flag ends the sending loop and the shutdown wakes a thread still waiting in accept. The
    // socket is closed only after the join, so its number can't be reused while the thread may
    // still use it.
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    FThread.join();
    ::close(FListen);
  }
  int Port() const { return FPort; }
  std::string Request;

 private:
  int FListen = -1, FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

TEST_F(FetchTest, AnEndlessAnswerIsCutAtTheCapWithAnErrorLine) {
  for (bool file : {false, true}) {
    ScriptedWebServer server("begin", true);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + (file ? "/x.bin" : "/");
    // The file fetch has a cap of its own, 300000 bytes; the page fetch passes 0 and falls under
    // MaxFetchPageBytes.
    auto run = Start(Receiver.Handle, url, file ? Folder.Path("x.bin") : "", file ? 300000 : 0);
    ASSERT_TRUE(WaitUntil([&] { return run->Closed; }, 20000)) << file;
    ASSERT_EQ(run->Errors.size(), 1u) << file;
    EXPECT_NE(run->Errors[0].find("stopped: the answer passed"), std::string::npos) << run->Errors[0];
    EXPECT_LE(run->Session->BytesRead(), file ? 300000 : MaxFetchPageBytes);
    // A cut answer is not delivered as a page and not reported as arrived.
    EXPECT_TRUE(Receiver.Pages.empty());
    EXPECT_TRUE(run->Arrived.empty());
  }
}

TEST_F(FetchTest, TheRequestLineIsWholeOrRefused) {
  ScriptedWebServer server("ok", false);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  const std::string path = "/" + std::string(260, 'p');
  auto longRun = Start(Receiver.Handle, base + path + "/");
  // Closed without any waiting: the 262-character path is refused inside the start. The server
  // accepts just one connection, so the second fetch, with a path of 205 characters, also relies
  // on the first never having connected.
  EXPECT_TRUE(longRun->Closed);
  ASSERT_EQ(longRun->Errors.size(), 1u);
  EXPECT_EQ(longRun->Errors[0].rfind("The address is too long to fetch", 0), 0u);
  const std::string fits = "/" + std::string(200, 'q') + ".htm";
  auto run = Start(Receiver.Handle, base + fits);
  ASSERT_TRUE(WaitUntil([&] { return run->Closed; }, 10000));
  EXPECT_EQ(server.Request, "GET " + fits + "\r\n");
}

TEST_F(FetchTest, PortsAndSchemes) {
  auto bad = Start(Receiver.Handle, "http://127.0.0.1:abc/a.htm");
  // A port that is no number falls back to 80 and leaves the host name intact.
  EXPECT_EQ(bad->Session->Port(), 80);
  EXPECT_EQ(bad->Session->HostName(), "127.0.0.1");
  auto ftp = Start(Receiver.Handle, "ftp://host/file");
  EXPECT_TRUE(ftp->Closed);
  auto none = Start(Receiver.Handle, "host/file");
  // Only the two unsupported schemes ask for a box; an address without a scheme is shown as
  // <EMPTY>.
  ASSERT_EQ(Prompts.Boxes.size(), 2u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "FTP protocol has not been implemented at this time.");
  EXPECT_EQ(Prompts.Boxes[1].Text, "<EMPTY> protocol has not been implemented at this time.");
}

TEST_F(FetchTest, HistoryKeepsEachAddressOnceNewestFirst) {
  NoteFetchStarted("http://h/a.htm");
  NoteFetchStarted("http://h/b.wav");
  NoteFetchStarted("http://h/a.htm");
  EXPECT_EQ(LastFetchUrl(), "http://h/a.htm");
  // The repeat adds no third entry, yet LastFetchUrl takes it, so the last address need not be the
  // first one in the list.
  EXPECT_EQ(UrlHistory().ToVector(), (std::vector<std::string>{"http://h/b.wav", "http://h/a.htm"}));
  EXPECT_EQ(UrlHistory().Data(0), 2);
  // Forty more distinct addresses overfill the list, which then stays at its maximum.
  for (int i = 0; i < 40; ++i) NoteFetchStarted("http://h/" + std::to_string(i));
  EXPECT_EQ(UrlHistory().Count(), MaxUrlHistory);
}

TEST_F(FetchTest, FileNamesAreTheLastComponentInTheMappedFolder) {
  const std::string folder = Folder.Path("dl");
  SetFetchExtMap([&](const std::string& Name, std::string& Program, std::string& Into) {
    Into = folder;
    // Compares the last four characters: "averylongname.text" ends in "text" and gets no program,
    // while "passwd.txt" gets one.
    if (Name.size() > 4 && Name.substr(Name.size() - 4) == ".txt") Program = "/bin/true";
  });
  TFetchPlan plan;
  std::string error;
  ASSERT_TRUE(PlanFetch("http://h/files/averylongname.text", plan, error));
  EXPECT_TRUE(plan.ToFile);
  EXPECT_EQ(plan.FileName, folder + "/averylongname.text");
  EXPECT_TRUE(plan.Ask);  // no program mapped: the user confirms the target
  ASSERT_TRUE(PlanFetch("http://h/a/../../etc/passwd.txt", plan, error));
  // Only the last component of the address is used, so the ".." parts before it can't lead out of
  // the mapped folder.
  EXPECT_EQ(plan.FileName, folder + "/passwd.txt");
  EXPECT_FALSE(plan.Ask);
  // A last component of ".." is no file name, so the plan is refused.
  EXPECT_FALSE(PlanFetch("http://h/a/..", plan, error));
  ASSERT_TRUE(PlanFetch("http://h/dir", plan, error));
  // Without an extension the address is taken as a page to show, not a file to store.
  EXPECT_FALSE(plan.ToFile);
  // The mapping refers to the local folder string, so it is removed before that string goes.
  SetFetchExtMap(nullptr);
}

TEST_F(FetchTest, FetchUrlAsksBeforeADownloadAndCancelStartsNothing) {
  Web.Put("notes.dat", "abc");
  TFetchRequester requester;
  // No save answer is queued, which counts as a cancelled dialog: nothing starts, and the last
  // address stays empty.
  EXPECT_FALSE(FetchUrl(requester, Web.Url("/notes.dat")));
  EXPECT_EQ(LastFetchUrl(), "");
  const std::string target = Folder.Path("chosen.dat");
  Prompts.SaveAnswers.push_back(target);
  ASSERT_TRUE(FetchUrl(requester, Web.Url("/notes.dat")));
  EXPECT_EQ(LastFetchUrl(), Web.Url("/notes.dat"));
  // FetchUrl hands back no session to watch, so the end is seen by the file's content; TearDown
  // deletes the download window.
  ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(target) == "abc"; }, 10000));
}

}  // namespace
}  // namespace vemba::test
