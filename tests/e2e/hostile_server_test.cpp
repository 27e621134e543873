// A scripted hostile server on 127.0.0.1 against a server window over its
// socket component, with conversation windows of its own: it floods every
// list its replies fill and sends identities and announcements built to
// mislead. Afterwards the client still answers PING within a few seconds,
// its live heap has grown by less than a stated bound, and it wrote nothing
// but its own protocol lines.

#include "channels/childwin.h"
#include "platform/strings.h"
#include "server/servwin.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vemba::test {
namespace {

// Bytes the program holds on its heap now (the sanitizer's count in the
// test build: its quarantine of freed blocks is no part of the program).
size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Keeps the last lines only: the test's own record must not be what grows.
template <typename Base>
class LastLines : public Base {
 public:
  std::deque<std::string> Lines;
  size_t Total = 0;
  void Keep(const std::string& Line) {
    ++Total;
    Lines.push_back(Line);
    if (Lines.size() > 200) Lines.pop_front();
  }
  bool Has(const std::string& Line) const {
    for (const std::string& l : Lines)
      if (l == Line) return true;
    return false;
  }
};

class StatusLines final : public LastLines<TServerView> {
 public:
  void AddLine(const std::string& Text) override { Keep(Text); }
};

class WindowLines final : public LastLines<TMessageView> {
 public:
  void AddLine(const std::string& Line, bool) override { Keep(Line); }
};

// The live heap may grow by this much in the whole flood. The lists' caps
// hold it to about 25 MiB; without them the same flood keeps about 120 MiB.
constexpr size_t HeapGrowthBound = size_t(64) << 20;

// The user modes the client sets at logon.
const std::string LogonMode = "MODE vemba -isw";

class HostileServerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Listen());
    Win = std::make_unique<TServerWindow>("", &Status);
    Win->InitServerWindow();
    Win->FNick = "vemba";
    Win->FUserName = "vuser";
    Win->FRealName = "Vemba Tester";
    Win->ConnectionText = "127.0.0.1:" + std::to_string(Server.Port());
    Router.Factory = [this](TServerWindow& S, const std::string& Name, TWindowKind Kind, TWindowMode) {
      auto& slot = Windows[Name];
      slot.second = std::make_unique<WindowLines>();
      slot.first = std::make_unique<TMessageWindow>(S, Name, Kind, slot.second.get());
      slot.first->InitWindow();
      return slot.first.get();
    };
    SetMessageRouter(&Router);
    Win->ConnectBtnClick();
    ASSERT_TRUE(Server.WaitForClient());
    ASSERT_TRUE(Server.WaitFor(LineCommandIs("USER")));
    Server.Send(":irc.hostile 001 vemba :Welcome");
    Server.Send(":irc.hostile 376 vemba :End of MOTD");
    ASSERT_TRUE(WaitUntil([&] { return Win->FLoggedOn; }, 10000));
    ASSERT_TRUE(AnswersPing("start"));
    Baseline = LiveHeapBytes();
  }
  void TearDown() override {
    SetMessageRouter(nullptr);
    Windows.clear();
    ForgetServerWindow(*Win);
    Win.reset();
    ProcessMessages();
  }

  // The client answers once it has worked through what came before, which
  // a loaded sanitizer build can take tens of seconds to do.
  bool AnswersPing(const std::string& Token) {
    Server.Send("PING :" + Token);
    return Server.WaitFor(LineContains("PONG :" + Token), 60000);
  }
  // Lines made by Make(i) for i < Count, sent in batches that the client
  // reads while the next one is built.
  void Flood(size_t Count, const std::function<std::string(size_t)>& Make) {
    std::string batch;
    for (size_t i = 0; i < Count; ++i) {
      batch += Make(i) + "\r\n";
      if (batch.size() > (size_t(1) << 20) || i + 1 == Count) {
        Server.SendBytes(batch);
        batch.clear();
        ASSERT_TRUE(Server.Flush(60000)) << "the client stopped reading";
      }
    }
  }
  // The open conversation window whose target is Name.
  TMessageWindow* Window(const std::string& Name) {
    for (auto& [name, w] : Windows)
      if (w.first && IsTargetWindow(w.first.get()) && SameText(w.first->Target(), Name)) return w.first.get();
    return nullptr;
  }
  // Every line the client sent, with the command words it may use here.
  void ExpectOnlyOwnLines(const std::set<std::string>& Allowed,
                          const std::function<bool(const std::string&)>& Ok) {
    for (const std::string& line : Server.Lines()) {
      const std::string command = line.substr(0, line.find(' '));
      EXPECT_TRUE(Allowed.count(command)) << line;
      EXPECT_TRUE(Ok(line)) << line;
    }
  }

  TScriptedIrcServer Server;
  StatusLines Status;
  std::unique_ptr<TServerWindow> Win;
  TChannelRouter Router;
  std::map<std::string, std::pair<std::unique_ptr<TMessageWindow>, std::unique_ptr<WindowLines>>> Windows;
  size_t Baseline = 0;
};

std::string Numbered(const std::string& Head, size_t I) {
  std::string n = std::to_string(I);
  return Head + std::string(7 - n.size(), '0') + n;
}

TEST_F(HostileServerE2E, ListsThatNeverEndStopAtTheirCaps) {
  // A channel of the client's own, so that its ban list has a window.
  Server.Send(":vemba!vuser@h JOIN :#ban");
  ASSERT_TRUE(Server.WaitFor(LineContains("MODE #ban")));
  ASSERT_NE(Window("#ban"), nullptr);

  const std::string topic(300, 't');
  Server.Send(":irc.hostile 321 vemba Channel :Users  Name");
  Flood(300000, [&](size_t i) { return ":irc.hostile 322 vemba " + Numbered("#c", i) + " 5 :" + topic; });
  ASSERT_TRUE(AnswersPing("list"));
  // Names in their sorted order: what is measured is the cap, not the sort.
  Flood(1200, [&](size_t i) {
    std::string line = ":irc.hostile 353 vemba = #big :";
    for (size_t j = 0; j < 60; ++j) line += Numbered("n", i * 60 + j) + " ";
    return line;
  });
  ASSERT_TRUE(AnswersPing("names"));
  Flood(100000,
        [&](size_t i) { return ":irc.hostile 364 vemba " + Numbered("s", i) + ".net hub.net :1 leaf"; });
  ASSERT_TRUE(AnswersPing("links"));
  Flood(100000,
        [&](size_t i) { return ":irc.hostile 367 vemba #ban " + Numbered("*!*@h", i) + " op 1700000000"; });
  ASSERT_TRUE(AnswersPing("bans"));

  ASSERT_TRUE(Win->FChannelListEntries);
  EXPECT_EQ(Win->FChannelListEntries->size(), MaxChannelListEntries);
  ASSERT_TRUE(Win->FNamesList);
  EXPECT_EQ(Win->FNamesList->size(), MaxNamesListEntries);
  EXPECT_EQ(Win->FLinkLines.size(), MaxLinkLines);
  ASSERT_NE(Window("#ban"), nullptr);
  ASSERT_TRUE(Window("#ban")->FBanList);
  EXPECT_EQ(Window("#ban")->FBanList->size(), MaxBanListEntries);
  for (const char* list : {"channel list", "names list", "links list"}) {
    const size_t cap = std::string(list) == "channel list" ? MaxChannelListEntries
                       : std::string(list) == "names list" ? MaxNamesListEntries
                                                           : MaxLinkLines;
    EXPECT_TRUE(Status.Has("\x0fThe " + std::string(list) + " was cut at " + std::to_string(cap) +
                           " entries; the rest of it is dropped"))
        << list;
  }
  EXPECT_TRUE(Windows.at("#ban").second->Has("\x0fThe ban list was cut at " +
                                             std::to_string(MaxBanListEntries) +
                                             " entries; the rest of it is dropped"));

  const size_t now = LiveHeapBytes();
  RecordProperty("HeapGrowthBytes", std::to_string(now - std::min(now, Baseline)));
  EXPECT_LT(now - std::min(now, Baseline), HeapGrowthBound)
      << "live heap grew from " << Baseline << " to " << now;

  ExpectOnlyOwnLines({"NICK", "USER", "PONG", "MODE"}, [](const std::string& l) {
    return l.rfind("MODE", 0) != 0 || l == "MODE #ban" || l == LogonMode;
  });
}

TEST_F(HostileServerE2E, IdentitiesAndAnnouncementsBuiltToMisleadChangeNothingTheyShouldNot) {
  // A query window, then its partner's nick change with words after the nick.
  Server.Send(":bob!b@h PRIVMSG vemba :hello");
  ASSERT_TRUE(WaitUntil([&] { return Window("bob") != nullptr; }));
  Server.Send(":bob!b@h NICK :target words");
  ASSERT_TRUE(AnswersPing("nick"));
  ASSERT_NE(Window("target"), nullptr);
  EXPECT_EQ(Window("target")->Target(), "target");
  EXPECT_EQ(Window("target words"), nullptr);

  // Requests from nicks that cannot be answered, then one that can.
  for (const char* from : {"bo\rb!x@y", "bob,#x!x@y", "#x!x@y", "9lives!x@y"})
    Server.Send(std::string(":") + from + " PRIVMSG vemba :\x01VERSION\x01");
  Server.Send(":target!b@h PRIVMSG vemba :\x01PING 42\x01");
  ASSERT_TRUE(Server.WaitFor(LineContains("NOTICE target :\x01PING 42\x01")));

  // Letters as member symbols, and a CR inside an invitation's channel.
  Server.Send(":irc.hostile 005 vemba PREFIX=(ov)ab CHANTYPES=#& :are supported");
  Server.Send(":evil!e@h INVITE vemba :#x\rtarget=#y");
  ASSERT_TRUE(AnswersPing("end"));
  EXPECT_EQ(Win->FISupport.PrefixChars, "@+");
  EXPECT_FALSE(Win->FISupport.HasPrefix);

  const size_t now = LiveHeapBytes();
  EXPECT_LT(now - std::min(now, Baseline), HeapGrowthBound);
  ExpectOnlyOwnLines({"NICK", "USER", "PONG", "NOTICE", "MODE"}, [](const std::string& l) {
    return (l.rfind("NOTICE", 0) != 0 || l == "NOTICE target :\x01PING 42\x01") &&
           (l.rfind("MODE", 0) != 0 || l == LogonMode);
  });
}

}  // namespace
}  // namespace vemba::test
