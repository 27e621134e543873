// Every word of the command table through the interpreter, from every kind
// of sender and with odd arguments: nothing crashes, and the words built above
// the server take, in the server alone, the fallback of a word the table does
// not know.

#include "server/commands_fixture.h"

#include "foundation/ircutil.h"
#include "server/servwin_commands.h"
#include "support/settings_folder.h"

#include <set>

namespace vemba::test {
namespace {

// Words whose handlers the subsystems above the server register: in the
// server alone they go to the server unchanged, as an unknown word does.
const std::set<std::string> BuiltAboveTheServer = {
    // window and application
    "PLAYFILE",
    "PLAYPAUSE",
    "PLAYRESUME",
    "PLAYSTOP",
    "PLAYMEDIA",
    "SPEAK",
    "FETCH",
    "LOADURL",
    // file, DCC and bio
    "DCC",
    "BIO",
    "BIOVIEW",
    "FILECOPY",
    "FILEMOVE",
    "FILEDEL",
    "FACCESS",
    "WHEREIS",
    // look-ups, events and scripts
    "RUNSCRIPT",
    "FINGER",
    "DNS",
    "CALLBACK",
    "COMPILE",
    "CLEARCACHE",
    "TRIGGER",
    // alias engine, alias files, user levels
    "SET",
    "DEFINE",
    "UNDEFINE",
    "TIMER",
    "RUN",
    "EXECREAD",
    "WRITE",
    "SAVEBUFFER",
    "WRITEINI",
    "DDEPOKE",
    "EXECUTE",
    "REMINI",
    "FLUSHINI",
    "ADDQEL",
    "ADDUSER",
    "REMUSER",
    "CHLEVEL",
    "ENABLE",
    "DISABLE",
};

using CommandRows = CommandTest;

// What the fallback sends for Word and the argument text after it: the word,
// a blank and the rest (from its first word to a NUL), in one line of at most
// 510 characters and CR LF.
std::string FallbackLine(const std::string& Word, const std::string& Arg) {
  std::string rest = Arg.substr(0, Arg.find('\0'));
  const size_t first = rest.find_first_not_of(' ');
  rest = first == std::string::npos ? std::string() : rest.substr(first);
  std::string line = Word + " " + rest;
  if (line.size() > 510) line.resize(510);
  return line + "\r\n";
}

TEST_F(CommandRows, EveryWordFromEverySenderWithOddArguments) {
  // The words that save options (NOTIFY, IGNORE, ...) save them here, not
  // where the tests after this one read theirs.
  TSettingsFolder settings;
  FakeTarget chan(Win.get(), "#chan", TWindowKind::Channel);
  FakeTarget chat(Win.get(), "DCC-bob", TWindowKind::DccChat);
  TCommandSender senders[] = {Win.get(), &chan, &chat, TCommandSender(), nullptr};
  const std::string args[] = {"",
                              " ",
                              "x",
                              "#chan a b c",
                              "> #chan -q *!*@* 1 2",
                              std::string(600, 'z'),
                              std::string("a\0b", 3),
                              "\x01\x02\x03 :: ::"};
  for (const TKeywordRec& rec : CommandTable) {
    const std::string word(rec.Name);
    // They end what the loop runs on (windows, connection); tested on their own.
    if (word == "CLOSE" || word == "QUIT" || word == "SERVER" || word == "LOGIN") continue;
    for (TCommandSender sender : senders)
      for (const std::string& arg : args) {
        SCOPED_TRACE(word + " [" + arg.substr(0, 20) + "]");
        View.Lines.clear();
        Link().Sent.clear();
        Run(sender, "/" + word + (arg.empty() ? "" : " ") + arg);
        if (BuiltAboveTheServer.count(word)) {
          EXPECT_FALSE(CommandHasHandler(word));
          EXPECT_EQ(View.Lines, std::vector<std::string>{});
          EXPECT_EQ(Link().Sent, FallbackLine(word, arg));
          EXPECT_EQ(Auto.Looked.empty() ? "" : Auto.Looked.back(), word) << "the aliases are asked first";
        }
        EXPECT_LE(Link().Sent.size(), 512u);
      }
  }
  EXPECT_EQ(Win->CommandDepth(), 0);
  EXPECT_EQ(chan.Closes + chat.Closes, 0);
}

// A subsystem above the server registers the handler of a word it builds:
// the word then runs it instead of the fallback, and null gives the row back
// its own handler.
TEST_F(CommandRows, ARegisteredHandlerTakesItsWordsRow) {
  static std::vector<std::string> calls;
  calls.clear();
  const TCommandHandler record = [](TCommandCall& Call) {
    calls.push_back(Call.Word + "|" + Call.Rest());
    Call.Append("PRIVMSG bob :" + Call.Rest());
  };
  struct TRestoreRows {
    ~TRestoreRows() {
      RegisterCommandHandler("DCC", nullptr);
      RegisterCommandHandler("PRIVMSG", nullptr);
    }
  } restore;
  EXPECT_FALSE(CommandHasHandler("DCC"));
  EXPECT_TRUE(CommandHasHandler("privmsg"));
  EXPECT_TRUE(CommandHasHandler("JOIN")) << "the fallback is a fallback word's own handler";
  EXPECT_FALSE(CommandHasHandler("NOSUCHWORD"));
  ASSERT_TRUE(RegisterCommandHandler("dcc", record));
  ASSERT_TRUE(RegisterCommandHandler("PRIVMSG", record));
  EXPECT_TRUE(CommandHasHandler("DCC"));
  Run(Win.get(), "/dcc chat bob");
  Run(Win.get(), "/privmsg bob hi");
  EXPECT_EQ(calls, (std::vector<std::string>{"DCC|chat bob", "PRIVMSG|bob hi"}));
  EXPECT_EQ(View.Lines, std::vector<std::string>{});
  EXPECT_EQ(Link().Sent, "PRIVMSG bob :chat bob\r\nPRIVMSG bob :bob hi\r\n");

  ASSERT_TRUE(RegisterCommandHandler("DCC", nullptr));
  ASSERT_TRUE(RegisterCommandHandler("PRIVMSG", nullptr));
  View.Lines.clear();
  Link().Sent.clear();
  Run(Win.get(), "/dcc chat bob");
  Run(Win.get(), "/privmsg bob hi");
  EXPECT_EQ(calls.size(), 2u);
  // The table's own PRIVMSG again: sent and echoed in the status view; DCC
  // without a handler goes to the server as it stands.
  EXPECT_FALSE(CommandHasHandler("DCC"));
  EXPECT_EQ(View.Lines, (std::vector<std::string>{"\x01 *bob* hi"}));
  EXPECT_EQ(Link().Sent, "DCC chat bob\r\nPRIVMSG bob :hi\r\n");
  EXPECT_FALSE(RegisterCommandHandler("NOSUCHWORD", record));
}

TEST_F(CommandRows, CloseActsOnTheSenderOrTheNamedWindow) {
  FakeTarget chan(Win.get(), "#chan", TWindowKind::Channel);
  FakeTarget query(Win.get(), "bob", TWindowKind::Query);
  Run(&chan, "/close");
  EXPECT_EQ(chan.Closes, 1);
  Run(&chan, "/close BOB");
  EXPECT_EQ(query.Closes, 1);
  Run(&chan, "/close nobody");
  EXPECT_EQ(chan.Closes + query.Closes, 2);
  Run(&query, "/min");
  Run(&query, "/max #chan");
  EXPECT_EQ(query.State, 1);
  EXPECT_EQ(chan.State, 2);
  Run(&chan, "/clear");
  EXPECT_EQ(chan.Clears, 1);
  Run(TCommandSender(), "/close");  // no window to act on
  EXPECT_EQ(chan.Closes + query.Closes, 2);
}

TEST_F(CommandRows, FlushDropsTheQueuedLines) {
  Win->NoFloodTimer.SetEnabled(true);
  Run(Win.get(), "/quote A");
  Run(Win.get(), "/quote B");
  EXPECT_TRUE(Win->OutQueuePending());
  Run(Win.get(), "/flush");
  EXPECT_FALSE(Win->OutQueuePending());
  Win->NoFloodTimer.SetEnabled(false);
}

}  // namespace
}  // namespace vemba::test
