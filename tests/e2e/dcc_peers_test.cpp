// Files both ways, and resumes both ways, between our client and today's
// DCC peers (weechat-headless, irssi) through a real ngircd.

#include "server/servwin.h"
#include "services/dcc_commands.h"
#include "services/dccget.h"
#include "services/dccsend.h"
#include "support/irssi_peer.h"
#include "support/ngircd_fixture.h"
#include "support/test_support.h"
#include "support/weechat_peer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <random>

namespace vemba::test {
namespace {

// Each test runs once per peer program and moves files between our client and that peer, with a
// local server carrying the offers. The fixture logs our window on, sets the receiving options and
// starts the peer picked by the test parameter, which the tests drive through one common
// interface. Completion is read from two sources: the files on disk and the lines the window
// reported. Contents are generated from fixed seeds, so the expected bytes are known on both sides
// and a misplaced block shows up in the comparison.
class RecordingLines final : public TServerView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Text) override { Lines.push_back(Text); }
  bool Has(const std::string& Part) const {
    for (const auto& l : Lines)
      if (l.find(Part) != std::string::npos) return true;
    return false;
  }
};

class AnswerFrontEnd final : public TDccFrontEnd {
 public:
  // Returned for each offer the front end is asked to confirm. ResumesBothWays changes it to 4 to
  // have a partial file continued.
  int Answer = 1;
  int ConfirmOffer(const std::string&, std::string&) override { return Answer; }
};

// mt19937 yields the same sequence for a given seed on each run, and the cast keeps the low 8 bits
// of each number. The tests use different seeds, so one file cannot pass for another.
std::string RandomBytes(size_t N, unsigned Seed) {
  std::mt19937 gen(Seed);
  std::string s(N, '\0');
  for (char& c : s) c = char(gen());
  return s;
}
void WriteFile(const std::string& P, const std::string& Bytes) {
  // The stream is a temporary, so it is flushed and closed by the end of this statement and the
  // file is complete when the function returns.
  std::ofstream(P, std::ios::binary) << Bytes;
}
// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& P) {
  std::ifstream f(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A DCC peer program: started with an argument list, driven by lines.
class TDccPeer {
 public:
  virtual ~TDccPeer() = default;
  virtual bool Start(int IrcPort) = 0;
  virtual void Command(const std::string& Line) = 0;                // an IRC command line, "/dcc ..."
  virtual std::string Download(const std::string& Name) const = 0;  // where a received file lands
  virtual std::string Nick() const = 0;
  // Its own folder (files it sends are put there).
  std::string Dir() const { return PeerDir(); }

 protected:
  // Dir() goes through this virtual call. The wrapped peers run in folders of their own, so both
  // subclasses override it and the base folder serves only as a default.
  virtual std::string PeerDir() const { return FDir.path().toStdString(); }
  QTemporaryDir FDir;
};

class TWeechat final : public TDccPeer {
 public:
  bool Start(int IrcPort) override { return FPeer.Start(IrcPort); }
  void Command(const std::string& Line) override { FPeer.Command(Line); }
  std::string Download(const std::string& Name) const override { return FPeer.Download(Name); }
  std::string Nick() const override { return FPeer.Nick(); }
  std::string PeerDir() const override { return FPeer.Dir(); }

 private:
  TWeechatPeer FPeer;
};

class TIrssi final : public TDccPeer {
 public:
  bool Start(int IrcPort) override { return FPeer.Start(IrcPort); }
  void Command(const std::string& Line) override { FPeer.Type(Line); }
  std::string Download(const std::string& Name) const override { return FPeer.Download(Name); }
  std::string Nick() const override { return FPeer.Nick(); }
  std::string PeerDir() const override { return FPeer.Dir(); }

 private:
  // A partial file of ours in its folder is resumed, not replaced.
  TIrssiPeer FPeer{TIrssiOptions{.AutoResume = true}};
};

class DccPeers : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Output();
    InstallDccSubsystem();
    SetDccFrontEnd(&FrontEnd);
    Win = std::make_unique<TServerWindow>("", &View);
    Win->InitServerWindow();
    Win->FNick = "vemba";
    Win->FUserName = "vuser";
    Win->FRealName = "Vemba Tester";
    Win->ConnectionText = "127.0.0.1:" + std::to_string(Server.Port());
    Win->ConnectBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return Win->FLoggedOn; }, 10000)) << Server.Output();
    // The receiving options are set before the peer starts, so that they already hold when its
    // first offer arrives.
    Win->SetRuntimeOption(&OptionsRecord::AutoAcceptDcc, true);
    Win->SetRuntimeOption(&OptionsRecord::DCCGetPath, Dir.path().toStdString() + "/in");
    Win->SetRuntimeOption(&OptionsRecord::DCCBufSize, 8192);
    // The "in" folder does not exist in the fresh temporary directory; it is made here so that
    // tests can also place partial files in it.
    std::filesystem::create_directories(Win->RuntimeOptions().DCCGetPath);
    if (GetParam() == "weechat")
      Peer = std::make_unique<TWeechat>();
    else
      Peer = std::make_unique<TIrssi>();
    ASSERT_TRUE(Peer->Start(Server.Port())) << GetParam() << " did not connect";
  }
  // Transfers are closed first, while the window and the front end they may report to still exist.
  // The front end is a fixture member registered by address, so it has to be unregistered before
  // the fixture goes.
  void TearDown() override {
    CloseAllDccTransfers();
    SetDccFrontEnd(nullptr);
    Peer.reset();
    Win.reset();
    ProcessMessages();
    Server.Stop();
  }
  std::string Path(const std::string& Name) const { return Dir.path().toStdString() + "/" + Name; }
  // The checks run from cheap to costly: file_size would throw on a missing file, and the contents
  // are read only once the size fits, which keeps polling light during a transfer.
  bool SameFile(const std::string& P, const std::string& Bytes) {
    return std::filesystem::exists(P) && std::filesystem::file_size(P) == Bytes.size() &&
           ReadFile(P) == Bytes;
  }

  TNgircdFixture Server;
  QTemporaryDir Dir;
  ScriptedPrompts Prompts;
  AnswerFrontEnd FrontEnd;
  RecordingLines View;
  std::unique_ptr<TServerWindow> Win;
  std::unique_ptr<TDccPeer> Peer;
};

TEST_P(DccPeers, FilesGoBothWaysByteIdentical) {
  // 4194427 bytes is 512 times the buffer size of 8192 plus 123, so the file does not end on a
  // buffer boundary.
  const std::string out = RandomBytes(4 * 1048576 + 123, 1);
  WriteFile(Path("tothem.bin"), out);
  std::string cmd = "/DCC SEND " + Peer->Nick() + " " + Path("tothem.bin");
  Win->ExecuteCommand(nullptr, cmd);
  ASSERT_TRUE(WaitUntil([&] { return SameFile(Peer->Download("tothem.bin"), out); }, 30000));
  // The peer may have the whole file on disk before our side has seen the transfer end, so the
  // report gets a wait of its own.
  ASSERT_TRUE(WaitUntil(
      [&] { return View.Has("DCC Send of tothem.bin to " + Peer->Nick() + " completed successfully"); },
      10000));

  const std::string in = RandomBytes(3 * 1048576 + 77, 2);
  const std::string theirs = Peer->Dir() + "/fromthem.bin";
  WriteFile(theirs, in);
  Peer->Command("/dcc send vemba " + theirs);
  const std::string mine = Win->RuntimeOptions().DCCGetPath + "/fromthem.bin";
  ASSERT_TRUE(WaitUntil(
      [&] { return View.Has("DCC get of " + mine + " from " + Peer->Nick() + " completed"); }, 30000));
  EXPECT_TRUE(SameFile(mine, in));
}

TEST_P(DccPeers, ResumesBothWays) {
  // They hold the first part of what we send: they ask to resume.
  const std::string out = RandomBytes(3 * 1048576 + 5, 3);
  WriteFile(Path("part.bin"), out);
  // weechat keeps an unfinished download under a ".part" name, while irssi uses the final name;
  // the partial file must sit where the peer looks for it.
  const std::string theirPart = Peer->Download("part.bin") + (GetParam() == "weechat" ? ".part" : "");
  WriteFile(theirPart, out.substr(0, 1048576));
  std::string cmd = "/DCC SEND " + Peer->Nick() + " " + Path("part.bin");
  Win->ExecuteCommand(nullptr, cmd);
  ASSERT_TRUE(WaitUntil([&] { return SameFile(Peer->Download("part.bin"), out); }, 30000));
  ASSERT_TRUE(WaitUntil(
      [&] { return View.Has("DCC Send of part.bin to " + Peer->Nick() + " completed successfully"); },
      10000));

  // We hold the first part of what they send: we ask to resume.
  const std::string in = RandomBytes(2 * 1048576 + 9, 4);
  const std::string theirs = Peer->Dir() + "/back.bin";
  WriteFile(theirs, in);
  const std::string mine = Win->RuntimeOptions().DCCGetPath + "/back.bin";
  // 500000 is no multiple of 8192 (61 buffers make 499712), so the resume starts in the middle of
  // a buffer.
  WriteFile(mine, in.substr(0, 500000));
  // Must be set before the peer's offer comes in, as the answer is read at that moment.
  FrontEnd.Answer = 4;  // resume
  Peer->Command("/dcc send vemba " + theirs);
  ASSERT_TRUE(WaitUntil(
      [&] { return View.Has("DCC get of " + mine + " from " + Peer->Nick() + " completed"); }, 30000));
  EXPECT_TRUE(SameFile(mine, in));
}

TEST_P(DccPeers, PastFourGibibytesTheReceiverResumesNearTheEnd) {
  const int64_t size = (int64_t(4) << 30) + 3 * 1048576;
  // The partial file ends 1 MiB below 4 GiB and the whole one ends 3 MiB above it, so just 4 MiB
  // travel but both the resume position and the transfer cross the 32-bit limit.
  const int64_t partial = (int64_t(4) << 30) - 1048576;
  const std::string tail = RandomBytes(3 * 1048576, 5);
  {
    // The comma expression creates the file empty before resize_file extends it, and the extension
    // reads as zero bytes. The enclosing block closes the stream, so the tail is on disk before
    // the offer.
    std::filesystem::resize_file((WriteFile(Path("big.bin"), ""), Path("big.bin")), uintmax_t(size));
    // Opening with both in and out keeps the existing contents; out alone would truncate the file
    // to nothing.
    std::fstream f(Path("big.bin"), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(int64_t(4) << 30);
    f.write(tail.data(), std::streamsize(tail.size()));
  }
  const std::string theirPart = Peer->Download("big.bin") + (GetParam() == "weechat" ? ".part" : "");
  WriteFile(theirPart, "");
  std::filesystem::resize_file(theirPart, uintmax_t(partial));
  std::string cmd = "/DCC SEND " + Peer->Nick() + " " + Path("big.bin");
  Win->ExecuteCommand(nullptr, cmd);
  // Waits for a report of either outcome, so a failed transfer ends the wait early and the next
  // line tells success from failure.
  ASSERT_TRUE(WaitUntil([&] { return View.Has("DCC Send of big.bin to " + Peer->Nick() + " "); }, 60000));
  EXPECT_TRUE(View.Has("DCC Send of big.bin to " + Peer->Nick() + " completed successfully"));
  const std::string done = Peer->Download("big.bin");
  // The final name can appear a little after our report, since weechat renames its ".part" file
  // when done.
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(done); }, 10000));
  ASSERT_EQ(std::filesystem::file_size(done), uintmax_t(size));
  std::ifstream f(done, std::ios::binary);
  // Reads just the 4 MiB that were transferred: 1 MiB of zeros up to the 4 GiB mark, then the
  // random tail.
  f.seekg(partial);
  std::string got(size_t(size - partial), '\0');
  f.read(got.data(), std::streamsize(got.size()));
  EXPECT_EQ(got.substr(0, 1048576), std::string(1048576, '\0'));
  // A plain truth test keeps 3 MiB of binary data out of the failure message.
  EXPECT_TRUE(got.substr(1048576) == tail);
}

TEST_P(DccPeers, NamesWithBlanksGoInTheFormsBothPeersRead) {
  const std::string bytes = RandomBytes(300000, 6);
  WriteFile(Path("my file.bin"), bytes);
  // Quoted (FillSpaces off): weechat fills the blanks itself, irssi keeps
  // them.
  Win->SetRuntimeOption(&OptionsRecord::FillSpaces, false);
  std::string cmd = "/DCC SEND " + Peer->Nick() + " " + Path("my file.bin");
  Win->ExecuteCommand(nullptr, cmd);
  const std::string quoted = Peer->Download(GetParam() == "weechat" ? "my_file.bin" : "my file.bin");
  ASSERT_TRUE(WaitUntil([&] { return SameFile(quoted, bytes); }, 30000));
  ASSERT_TRUE(WaitUntil([&] { return View.Has("DCC Send of my file.bin to " + Peer->Nick() + " completed"); },
                        10000));
  // With weechat both rounds end in "my_file.bin", so a leftover from the first would satisfy the
  // second wait at once.
  std::filesystem::remove(quoted);
  // Filled (the default): "my_file.bin" at both.
  Win->SetRuntimeOption(&OptionsRecord::FillSpaces, true);
  Win->ExecuteCommand(nullptr, cmd = "/DCC SEND " + Peer->Nick() + " " + Path("my file.bin"));
  ASSERT_TRUE(WaitUntil([&] { return SameFile(Peer->Download("my_file.bin"), bytes); }, 30000));
  if (GetParam() == "irssi") {
    // irssi quotes a name with blanks in its own offers.
    const std::string theirs = Peer->Dir() + "/their file.bin";
    WriteFile(theirs, bytes);
    Peer->Command("/dcc send vemba \"" + theirs + "\"");
    const std::string mine = Win->RuntimeOptions().DCCGetPath + "/their file.bin";
    ASSERT_TRUE(WaitUntil([&] { return View.Has("DCC get of " + mine + " from irpeer completed"); }, 30000));
    EXPECT_TRUE(SameFile(mine, bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, DccPeers, ::testing::Values("weechat", "irssi"));

}  // namespace
}  // namespace vemba::test
