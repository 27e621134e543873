/*
 * Lets tests run whole DCC transfers between two server windows in one process. SetUp installs the
 * host, the fake links, the DCC subsystem and the front end before it makes the windows, because
 * connecting already needs them. A test gives a command to one window and calls RunUntil, which
 * alternates Relay and the message loop until its condition holds. Relay turns what one window
 * sent into what the other receives and carries out the queued offers, so no test depends on the
 * offer timer.
 */
#pragma once
// Two server windows over scripted IRC links whose DCC offers and replies
// are relayed between them as a server would, while the data connections
// are real loopback sockets.

#include "platform/messages.h"
#include "platform/winsock.h"
#include "server/servwin.h"
#include "services/dcc_commands.h"
#include "services/dccget.h"
#include "services/dccsend.h"
#include "support/fake_link.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace vemba::test {

// Answers the confirmation of every file offer with Answer, noting the
// targets it was asked for.
class AnsweringFrontEnd final : public TDccFrontEnd {
 public:
  int Answer = 1;  // IDOK
  std::vector<std::string> Asked;
  // Target is left as proposed, so the answer alone decides what happens to the offer.
  int ConfirmOffer(const std::string&, std::string& Target) override {
    Asked.push_back(Target);
    return Answer;
  }
};

class DccPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerHost(&Host);
    UseFakeLinks(Links);
    InstallDccSubsystem();
    SetDccFrontEnd(&FrontEnd);
    // A must be made first, because LinkOf takes the first link to be A's and the second to be
    // B's.
    A = Make(ViewA, "al");
    B = Make(ViewB, "bob");
    B->SetRuntimeOption(&OptionsRecord::DCCGetPath, Dir.path().toStdString() + "/in");
    std::filesystem::create_directories(B->RuntimeOptions().DCCGetPath);
    A->SetRuntimeOption(&OptionsRecord::DCCGetPath, Dir.path().toStdString() + "/back");
    std::filesystem::create_directories(A->RuntimeOptions().DCCGetPath);
  }
  void TearDown() override {
    // Transfers are closed while their windows still exist. The messages left over are then run
    // before the link factory and the host are taken away.
    CloseAllDccTransfers();
    SetDccFrontEnd(nullptr);
    A.reset();
    B.reset();
    ProcessMessages();
    SetServerLinkFactory(nullptr);
    SetServerHost(nullptr);
  }

  std::unique_ptr<TServerWindow> Make(RecordingView& View, const std::string& Nick) {
    auto w = MakeTestServerWindow(View, "irc.test.local");
    w->FNick = Nick;
    w->ConnectBtnClick();
    // Connecting has just added this window's link, so it is the last in the list.
    auto& link = *Links.back();
    link.Connected = true;
    link.Events.OnConnect();
    // 001 is the welcome and 376 the end of the message of the day, which together complete an IRC
    // logon.
    link.Inbound += ":irc 001 " + Nick + " :Welcome\r\n:irc 376 " + Nick + " :End\r\n";
    link.Events.OnRead();
    // Drops the logon lines, so that a test sees only what its own commands send.
    link.Sent.clear();
    // The address is kept in network byte order, hence the conversion of 127.0.0.1.
    w->FLocalAddr = WsHtonl(0x7f000001);
    w->FLocalIP = "127.0.0.1";
    w->SetRuntimeOption(&OptionsRecord::AutoAcceptDcc, true);
    return w;
  }
  FakeLinkState& LinkOf(const TServerWindow& W) { return *Links[&W == A.get() ? 0 : 1]; }

  // Hands each window's PRIVMSG lines to the other, from the other's nick,
  // and runs the offer timer's work at once.
  void Relay() {
    for (TServerWindow* from : {A.get(), B.get()}) {
      TServerWindow* to = from == A.get() ? B.get() : A.get();
      std::string& sent = LinkOf(*from).Sent;
      size_t end;
      // Only complete lines are taken; an unfinished one stays in Sent for a later pass.
      while ((end = sent.find("\r\n")) != std::string::npos) {
        const std::string line = sent.substr(0, end);
        sent.erase(0, end + 2);
        // Every line is recorded, including those that the next test holds back from the other
        // window.
        Relayed.push_back(line);
        if (line.rfind("PRIVMSG ", 0) != 0) continue;
        FakeLinkState& in = LinkOf(*to);
        in.Inbound += ":" + from->FNick + "!u@127.0.0.1 " + line + "\r\n";
        in.Events.OnRead();
      }
      while (!to->FDccOffers.empty() || !to->FBioOffers.empty()) to->DCCTimerTimer();
    }
  }
  // Runs the loop and the relay until Done holds or Seconds pass.
  bool RunUntil(const std::function<bool()>& Done, int Seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    // Done is tested only after a pass of relay and messages, so a limit of zero seconds returns
    // false without asking it.
    while (std::chrono::steady_clock::now() < end) {
      Relay();
      ProcessMessages();
      if (Done()) return true;
      // The short pause keeps the loop from taking a whole processor while the sockets work.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }
  bool NoTransfers() { return TDccTransfer::All().empty(); }
  bool Shown(const RecordingView& View, const std::string& Part) {
    for (const auto& l : View.Lines)
      if (l.find(Part) != std::string::npos) return true;
    return false;
  }
  std::string Path(const std::string& Name) const { return Dir.path().toStdString() + "/" + Name; }

  static std::string RandomBytes(size_t N, unsigned Seed) {
    // The seed fixes the sequence, so a failing transfer can be repeated with the same bytes.
    std::mt19937 gen(Seed);
    std::string s(N, '\0');
    for (char& c : s) c = char(gen());
    return s;
  }
  static void WriteFile(const std::string& P, const std::string& Bytes) {
    std::ofstream(P, std::ios::binary) << Bytes;
  }
  static std::string ReadFile(const std::string& P) {
    std::ifstream f(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  QTemporaryDir Dir;
  ScriptedPrompts Prompts;
  AnsweringFrontEnd FrontEnd;
  RecordingHost Host;
  RecordingView ViewA, ViewB;
  std::vector<std::shared_ptr<FakeLinkState>> Links;
  // Declared after the views, the host and the links that they use, so the windows would still be
  // destroyed before those.
  std::unique_ptr<TServerWindow> A, B;
  std::vector<std::string> Relayed;
};

}  // namespace vemba::test
