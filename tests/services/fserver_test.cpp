// The file server's sessions over scripted chat links: the offer, the
// identification, the flood rule, the home folder as a hard limit, the
// commands' answers, the idle rules and a session that goes while a
// listing lets messages run.

#include "services/fserver.h"

#include "server/servwin_fixture.h"
#include "services/dcc_commands.h"
#include "support/fake_chat_link.h"
#include "support/peer_process.h"
#include "support/settings_folder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// Plays the remote user of a file server and checks what the server sends back, logs and closes.
// The fixture swaps real chat links for fakes whose state the test keeps, so a test offers a
// session, raises the open event, types bytes into the link and reads the answer split at CR LF.
// Offers to the user go out over the IRC link of the server window and are checked there. Time
// comes from a counter the tests advance by hand, and only the last test uses real sockets. The
// expected order for a session is offer, open, nickname, then commands.
std::vector<std::string> LinesOf(const std::string& Sent) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < Sent.size()) {
    size_t end = Sent.find("\r\n", pos);
    if (end == std::string::npos) end = Sent.size();
    lines.push_back(Sent.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

bool Contains(const std::vector<std::string>& Lines, const std::string& Line) {
  return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

// Sets up a server window on a network named TestNet, a home folder with neighbours that must stay
// out of reach, and a file server with a hand-driven clock. Helpers bring a session to the
// connected or logged-in stage, so a test starts at the step it is about.
class FileServerTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    LogOn();
    // The same address as the string below, in network byte order as a little-endian machine reads
    // it. In offers it appears as 2130706433, which is 127 * 16777216 + 1.
    Win->FLocalAddr = 0x0100007f;
    Win->FLocalIP = "127.0.0.1";
    Win->FNetworkName = "TestNet";
    // Each new link gets a state of its own, shared with Chats, where the newest is at the back. A
    // test can therefore still read Sent and Closed after the server has freed the link.
    SetDccChatLinkFactory([this](TDccChatLinkEvents Events) {
      auto s = std::make_shared<FakeChatState>();
      s->Events = std::move(Events);
      Chats.push_back(s);
      return std::make_unique<FakeChatLink>(s);
    });
    char real[4096];
    // The temporary path is resolved first, as it may itself contain symlinks; expected messages
    // are built from Root and must match resolved paths.
    Root = ::realpath(Dir.path().toLocal8Bit().constData(), real);
    // The sibling "publicity" starts with the same letters as "public", so a check that compared
    // only leading characters would let it through. The link "out" sits inside the home folder but
    // leads to its parent, where secret.txt lies.
    Home = Root + "/public";
    ::mkdir(Home.c_str(), 0755);
    ::mkdir((Home + "/sub").c_str(), 0755);
    ::mkdir((Root + "/publicity").c_str(), 0755);
    // 12 bytes for the first line and 13 for the second, line ends included: the 25 that the DIR
    // test expects.
    WriteFileBytes(Home + "/readme.TXT", "first line\r\nsecond line\r\n");
    WriteFileBytes(Home + "/notes.doc", "doc");
    WriteFileBytes(Home + "/sub/deep.txt", "deep");
    WriteFileBytes(Root + "/secret.txt", "secret");
    WriteFileBytes(Root + "/publicity/ad.txt", "ad");
    ::symlink(Root.c_str(), (Home + "/out").c_str());
    Server = std::make_unique<TFileServer>(TFileServer::TEvents{
        [this](const std::string& Line) { Log.push_back(Line); }, [this] { ++UserChanges; }});
    // The clock counts milliseconds; a test adds to Tick and then calls the idle check itself.
    Server->Clock = [this] { return Tick; };
    Server->Open();
  }
  // The server goes first, while the window its offers were made through still exists. The factory
  // is cleared because its lambda holds a pointer to this fixture.
  void TearDown() override {
    Server.reset();
    CloseAllDccTransfers();
    SetDccChatLinkFactory(nullptr);
    ServerWindowTest::TearDown();
  }

  // An offer to Nick, connected from Address.
  FakeChatState& Connected(const std::string& Nick = "Bob", const std::string& Address = "10.1.2.3") {
    EXPECT_TRUE(Server->OfferFileServer(*Win, Nick, "TestNet", Home, ""));
    // The reference stays valid when later offers make Chats grow, because the vector holds
    // pointers to the states and not the states themselves.
    FakeChatState& chat = *Chats.back();
    // The address has to be in place before the open event, since the server applies its
    // one-address rule when the connection opens.
    chat.Peer = Address;
    chat.Events.OnOpen();
    return chat;
  }
  FakeChatState& LoggedIn(const std::string& Nick = "Bob", const std::string& Address = "10.1.2.3") {
    FakeChatState& chat = Connected(Nick, Address);
    Type(chat, Nick);
    // Drops the prompt and the greeting, so a test sees only what comes after the login.
    chat.Sent.clear();
    return chat;
  }
  // An empty End leaves the line unfinished, or lets a test supply its own line ends. The bytes
  // are queued before the read event is raised, as the handler takes them from Inbound.
  static void Type(FakeChatState& Chat, const std::string& Bytes, const std::string& End = "\r\n") {
    Chat.Inbound += Bytes + End;
    if (Chat.Events.OnRead) Chat.Events.OnRead();
  }
  // What one command sends back.
  std::vector<std::string> Answer(FakeChatState& Chat, const std::string& Command) {
    Chat.Sent.clear();
    Type(Chat, Command);
    return LinesOf(Chat.Sent);
  }
  // The resolved home folder with a closing slash, which is the form the server uses for the
  // current folder.
  std::string RealHome() const {
    char buffer[4096];
    return std::string(::realpath(Home.c_str(), buffer)) + "/";
  }

  TSettingsFolder Settings;
  QTemporaryDir Dir;
  std::string Root, Home;
  std::vector<std::shared_ptr<FakeChatState>> Chats;
  std::unique_ptr<TFileServer> Server;
  std::vector<std::string> Log;
  int UserChanges = 0;
  uint32_t Tick = 1000;
};

TEST_F(FileServerTest, AnOfferListensOnItsOwnPortAndSendsAFileChatOffer) {
  ASSERT_TRUE(Server->OfferFileServer(*Win, "Bob", "TestNet", Home, "3"));
  ASSERT_EQ(Chats.size(), 1u);
  EXPECT_TRUE(Chats[0]->Listening);
  // The nickname is offered in lower case although it was given as "Bob".
  EXPECT_NE(Link().Sent.find("PRIVMSG bob :\x01"
                             "DCC CHAT file 2130706433 5000\x01\r\n"),
            std::string::npos)
      << Link().Sent;
  const TConnectionObject* s = Server->FindSession("bob");
  ASSERT_NE(s, nullptr);
  // Stands in for the address until a connection has been identified.
  EXPECT_EQ(s->Address, "Unvalidated");
  // The last argument of the offer sets the number of downloads; left empty, as for carol below,
  // it falls back to the default of 5.
  EXPECT_EQ(s->MaxGets, 3);
  EXPECT_EQ(s->IdleSeconds, 120);
  EXPECT_EQ(s->CurrentDir, RealHome());
  // A second offer gets a link of its own.
  ASSERT_TRUE(Server->OfferFileServer(*Win, "carol", "TestNet", Home, ""));
  EXPECT_EQ(Chats.size(), 2u);
  EXPECT_EQ(Server->FindSession("carol")->MaxGets, 5);
}

TEST_F(FileServerTest, AMissingHomeFolderOffersNothing) {
  // The folder is checked before anything is created, so neither a link nor a session is left
  // behind.
  EXPECT_FALSE(Server->OfferFileServer(*Win, "bob", "TestNet", Root + "/nowhere", ""));
  EXPECT_TRUE(Chats.empty());
  EXPECT_EQ(Server->SessionCount(), 0u);
}

TEST_F(FileServerTest, OnlyTheOfferedNickIdentifiesOnItsConnection) {
  WriteFileBytes(Settings.Path("fserver.txt"), "Welcome to the files\r\nBe nice\r\n");
  // SetUp opened the server before this file existed, so it is opened again to take up the
  // greeting.
  Server->Open();
  FakeChatState& chat = Connected();
  EXPECT_EQ(LinesOf(chat.Sent),
            std::vector<std::string>{"Before proceeding you must enter your IRC Nickname "});
  // A wrong nickname neither logs in nor closes the connection; the prompt is simply repeated. The
  // right one is accepted in any letter case, as "BOB" shows.
  EXPECT_EQ(Answer(chat, "carol"),
            std::vector<std::string>{"Before proceeding you must enter your IRC Nickname "});
  EXPECT_TRUE(Server->Users().empty());
  EXPECT_EQ(Answer(chat, "BOB"),
            (std::vector<std::string>{"Welcome to the files", "Be nice",
                                      "Current directory is \x05" + RealHome() + "\x05"}));
  ASSERT_EQ(Server->Users().size(), 1u);
  EXPECT_EQ(Server->Users()[0]->Address, "10.1.2.3");
  EXPECT_TRUE(Contains(Log,
                       "\x01"
                       "bob (10.1.2.3) has logged in."));
}

// The limit is 60 bytes for a line, its line end included: 58 characters plus CR LF pass, 59 plus
// CR LF make 61 and disconnect. Bytes still waiting for a line end are held to the same limit.
TEST_F(FileServerTest, TheFloodRuleCountsWholeLines) {
  struct Case {
    std::string Bytes;
    bool Flood;
  } cases[] = {
      {std::string(58, 'x') + "\r\n", false},                         // 60 bytes with the line end
      {std::string(59, 'x') + "\r\n", true},                          // 61
      {std::string(61, 'x'), true},                                   // 61 waiting without a line end
      {std::string(60, 'x'), false},                                  // 60 waiting: not yet a line
      {"dir -q\r\nhelp\r\nread x.txt\r\ncd sub\r\nexit\r\n", false},  // short lines in one read
  };
  for (const Case& c : cases) {
    FakeChatState& chat = LoggedIn();
    // The cases bring their own line ends, so nothing may be added here.
    Type(chat, c.Bytes, "");
    const std::vector<std::string> sent = LinesOf(chat.Sent);
    EXPECT_EQ(Contains(sent,
                       "\x02"
                       "Disconnected for flooding!\x02"),
              c.Flood)
        << c.Bytes.size();
    if (c.Flood) {
      EXPECT_TRUE(chat.Closed);
    }
    // Ends the session before the next case logs in from the same address, which would otherwise
    // count as a duplicate connection.
    Server->ShutDownServer();
  }
}

// Every refused command must leave the current folder as it was, which the loop checks after each
// one. "cd sub/../.." goes down to sub, back to the home folder and then one above it, so it is
// refused although it begins inside.
TEST_F(FileServerTest, TheHomeFolderIsAHardLimit) {
  FakeChatState& chat = LoggedIn();
  const std::string home = RealHome();
  struct Case {
    std::string Command, Answer;
  } refused[] = {
      {"cd ..", "You do not have permission to use " + Root},
      {"cd ../..", "You do not have permission to use " + Root.substr(0, Root.rfind('/'))},
      {"cd /etc", "You do not have permission to use /etc"},
      {"cd out", "You do not have permission to use " + Home + "/out"},
      {"cd ../publicity", "You do not have permission to use " + Root + "/publicity"},
      {"cd sub/../..", "You do not have permission to use " + Root},
      {"get ../secret.txt", "You do not have permission to access " + Root + "/secret.txt"},
      {"get out/secret.txt", "You do not have permission to access " + Home + "/out/secret.txt"},
      {"get /etc/passwd", "You do not have permission to access /etc/passwd"},
      {"read out/secret.txt", "You do not have permission to access " + Home + "/out/secret.txt"},
      {"dir ..", "You do not have permission to use " + Root + "/*.*"},
      {"dir out/*.txt", "You do not have permission to use " + Home + "/out/*.txt"},
      {"whereis out/*.txt", "You do not have permission to use " + Home + "/out/*.txt"},
  };
  for (const Case& c : refused) {
    // The shown path is the one typed, joined to the current folder.
    EXPECT_EQ(Answer(chat, c.Command), std::vector<std::string>{c.Answer}) << c.Command;
    EXPECT_EQ(Server->Users()[0]->CurrentDir, home) << c.Command;
  }
  EXPECT_EQ(Answer(chat, "cd sub"),
            (std::vector<std::string>{"Current directory is now \x05" + home + "sub/\x05", " "}));
  // Going up is judged by where it leads: from sub it ends at the home folder and is allowed,
  // while the same command in the home folder was refused above.
  EXPECT_EQ(Answer(chat, "cd .."),
            (std::vector<std::string>{"Current directory is now \x05" + home + "\x05", " "}));
  // A missing folder inside the home folder gets a different message from a forbidden one.
  EXPECT_EQ(Answer(chat, "cd nosuch"), std::vector<std::string>{"Invalid directory " + Home + "/nosuch"});
  Answer(chat, "cd sub");
  // A lone "/" means the home folder, unlike "/etc", which is taken as a path on the machine.
  EXPECT_EQ(Answer(chat, "cd /"),
            (std::vector<std::string>{"Current directory is now \x05" + home + "\x05", " "}));
}

// Calls the path check directly, without a session. The resolved target decides, not the spelling:
// "sub/.." ends at the home folder and passes, while "out" looks like a child but resolves to the
// parent and fails.
TEST_F(FileServerTest, PathsResolveWithSymlinksFollowedAndCompareWholeNames) {
  const std::string home = RealHome();
  struct Case {
    std::string Current, Requested;
    bool Permitted;
  } cases[] = {
      {home, "sub", true},           {home, ".", true},
      {home, "sub/..", true},        {home, "..", false},
      {home, "../publicity", false}, {home, "out", false},
      {home, "out/public", true},  // out/public leads back into the home folder
      {home, "/tmp", false},         {home + "sub/", "../../secret.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolvePeerPath(home, c.Current, c.Requested).Permitted, c.Permitted) << c.Requested;
}

TEST_F(FileServerTest, DirListsTheFolderInColumnsAndCountsDotEntries) {
  FakeChatState& chat = LoggedIn();
  ::utimes((Home + "/readme.TXT").c_str(), nullptr);
  // The modification time was just set to now, so the date column is checked for its shape and not
  // its value.
  const std::vector<std::string> lines = Answer(chat, "dir");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Directory of " + RealHome() + "*.*");
  // notes.doc, out, readme.TXT, sub in name order.
  ASSERT_EQ(lines.size(), 1u + 4u + 2u) << ::testing::PrintToString(lines);
  // A name padded to 20, a space, a size right-aligned in 8 and another space make the 30
  // characters compared here.
  EXPECT_EQ(lines[1].substr(0, 30), "notes.doc                   3 ");
  EXPECT_EQ(lines[3].substr(0, 30), "readme.TXT                 25 ");
  EXPECT_EQ(lines[4].substr(0, 30), "sub                     <DIR> ");
  // The time shows hours and minutes: "mm/dd/yyyy hh:mm AM ".
  const std::string date = lines[3].substr(30);
  EXPECT_EQ(date.size(), 20u) << date;
  EXPECT_EQ(date[2], '/');
  EXPECT_EQ(date[13], ':');
  EXPECT_TRUE(date.substr(17) == "AM " || date.substr(17) == "PM ") << date;
  // Four entries plus "." and "..", which are counted but not shown.
  EXPECT_EQ(lines[5], "End of list... 6 files.");
  EXPECT_EQ(lines[6], " ");
  EXPECT_EQ(Answer(chat, "dir *.txt").back(), " ");
  // The pattern ignores letter case, so it finds readme.TXT. The dot entries do not match it, and
  // sub/deep.txt is not in this folder, which leaves one.
  EXPECT_TRUE(Contains(Answer(chat, "dir *.txt"), "End of list... 1 files."));
  EXPECT_EQ(Answer(chat, "dir -x *.txt")[0], "Unknown parameter: x");
  EXPECT_EQ(DirListingLine("a", false, 5, 0).size(), 20u + 1 + 8 + 1 + 20);
}

TEST(FileServerListing, TheTimeShowsTwelveHourHoursAndMinutes) {
  // Builds the time stamp from local time, with tm_isdst at -1 so that mktime works out daylight
  // saving itself. The expected texts then hold in any time zone.
  auto at = [](int Hour, int Minute) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = Hour;
    tm.tm_min = Minute;
    tm.tm_isdst = -1;
    return int64_t(std::mktime(&tm));
  };
  // The edges of the twelve-hour clock: hour 0 is shown as 12 AM and hour 12 as 12 PM, never as
  // 00.
  struct Case {
    int Hour, Minute;
    std::string Date;
  } cases[] = {{14, 7, "03/05/2026 02:07 PM "},
               {0, 0, "03/05/2026 12:00 AM "},
               {12, 30, "03/05/2026 12:30 PM "},
               {9, 59, "03/05/2026 09:59 AM "}};
  for (const Case& c : cases)
    EXPECT_EQ(DirListingLine("x.txt", false, 1234, at(c.Hour, c.Minute)),
              "x.txt                    1234 " + c.Date);
  // A name over 20 characters is not cut; it pushes the other columns to the right. A folder shows
  // <DIR> in place of its size.
  EXPECT_EQ(DirListingLine("a-name-longer-than-twenty", true, 0, at(1, 2)),
            "a-name-longer-than-twenty    <DIR> 03/05/2026 01:02 AM ");
}

TEST_F(FileServerTest, DirWideFormPacksNamesIntoLines) {
  FakeChatState& chat = LoggedIn();
  // With deep.txt this makes seven names. Each takes 16 columns and four fill a line, so the
  // second line holds three.
  for (int i = 0; i < 6; ++i) WriteFileBytes(Home + "/sub/file" + std::to_string(i) + ".txt", "x");
  Answer(chat, "cd sub");
  const std::vector<std::string> lines = Answer(chat, "dir -w");
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], "deep.txt        file0.txt       file1.txt       file2.txt       ");
  EXPECT_EQ(lines[2], "file3.txt       file4.txt       file5.txt       ");
  // Seven names plus the two dot entries.
  EXPECT_EQ(lines[3], "End of list... 9 files.");
}

TEST_F(FileServerTest, HelpComesFromTheHelpFileWithItsFallbacks) {
  // A section holds one topic, and its numbered keys are the lines sent in order. HELP UNKNOWN
  // answers for topics that have no section.
  WriteFileBytes(Settings.Path("fshelp.txt"),
                 "[HELP]\n1=Commands: DIR CD GET\n2=Type HELP <command>\n"
                 "[HELP DIR]\n1=DIR [-w] [pattern]\n"
                 "[HELP UNKNOWN]\n1=No such topic\n");
  // Without this, answers could still come from the help file as it was read before.
  ResetProfileCache();
  FakeChatState& chat = LoggedIn();
  EXPECT_EQ(Answer(chat, "help"),
            (std::vector<std::string>{"Commands: DIR CD GET", "Type HELP <command>", " "}));
  EXPECT_EQ(Answer(chat, "HELP dir"), (std::vector<std::string>{"DIR [-w] [pattern]", " "}));
  EXPECT_EQ(Answer(chat, "help frobnicate"), (std::vector<std::string>{"No such topic", " "}));
  EXPECT_TRUE(Contains(Log,
                       "\x10"
                       "bob: help frobnicate"));
  WriteFileBytes(Settings.Path("fshelp.txt"), "[HELP]\n1=x\n");
  ResetProfileCache();
  // With no UNKNOWN section either, the server makes up its own line, with the topic in upper
  // case.
  EXPECT_EQ(Answer(chat, "help put"), (std::vector<std::string>{"No help for HELP PUT", " "}));
}

// No help file is written by the test at first, so the answers come from the text the server
// supplies itself.
TEST_F(FileServerTest, ANewProgramFolderGetsAHelpFileTheUserMayEdit) {
  FakeChatState& chat = LoggedIn();
  std::vector<std::string> help = Answer(chat, "help");
  ASSERT_EQ(help.size(), 3u);
  EXPECT_EQ(help[0], "Commands: HELP DIR CD GET TGET READ WHEREIS EXIT");
  EXPECT_EQ(Answer(chat, "help whereis").size(), 3u);
  EXPECT_EQ(Answer(chat, "help nothing")[0], "There is no help for that topic. Type HELP for the commands.");
  WriteFileBytes(Settings.Path("fshelp.txt"), "[HELP]\n1=mine\n");
  ResetProfileCache();
  // Opening the server again must not replace a help file that is already there.
  Server->Open();
  EXPECT_EQ(ReadFileBytes(Settings.Path("fshelp.txt")), "[HELP]\n1=mine\n");
}

TEST_F(FileServerTest, ReadSendsTextFilesOnly) {
  FakeChatState& chat = LoggedIn();
  EXPECT_EQ(Answer(chat, "read readme.TXT"), (std::vector<std::string>{"first line", "second line"}));
  EXPECT_EQ(Answer(chat, "read notes.doc"),
            std::vector<std::string>{"ERROR: READ can only be used with text (.txt) files."});
  EXPECT_EQ(Answer(chat, "read none.txt"), std::vector<std::string>{"File not found: " + Home + "/none.txt"});
  EXPECT_EQ(Answer(chat, "put x"), std::vector<std::string>{"*** Unimplemented command ** [put]"});
  EXPECT_EQ(Answer(chat, "motd"), std::vector<std::string>{"*** Unimplemented command ** [motd]"});
}

TEST_F(FileServerTest, GetOffersTheResolvedFileByDccAndTheLastAllowedGetCloses) {
  // Offered by hand, since LoggedIn leaves the download limit at its default and this test needs a
  // limit of 2.
  ASSERT_TRUE(Server->OfferFileServer(*Win, "bob", "TestNet", Home, "2"));
  FakeChatState& chat = *Chats.back();
  chat.Events.OnOpen();
  Type(chat, "bob");
  // Clears the chat offer, so the search below can only find what the GET sent.
  Link().Sent.clear();
  EXPECT_EQ(Answer(chat, "get readme.TXT"),
            std::vector<std::string>{"Sending \x05" + Home + "/readme.TXT\x05"});
  EXPECT_NE(Link().Sent.find("PRIVMSG bob :\x01"
                             "DCC SEND readme.TXT 2130706433 "),
            std::string::npos)
      << Link().Sent;
  // A failed GET does not use up a download: if it did, the limit of 2 would be reached here and
  // the session closed before the next command.
  EXPECT_EQ(Answer(chat, "get nothing.txt"),
            std::vector<std::string>{"File not found: " + Home + "/nothing.txt"});
  // The second successful request reaches the limit. The file is still offered before the
  // connection closes.
  EXPECT_EQ(Answer(chat, "tget sub/deep.txt"),
            (std::vector<std::string>{"Sending \x05" + Home + "/sub/deep.txt\x05",
                                      "Maximum session downloads requested. Closing Connection"}));
  EXPECT_NE(Link().Sent.find("DCC TSEND deep.txt "), std::string::npos) << Link().Sent;
  EXPECT_TRUE(chat.Closed);
  EXPECT_TRUE(Server->Users().empty());
  EXPECT_TRUE(Contains(Log,
                       "\x01"
                       "Connection closed for bob"));
}

TEST_F(FileServerTest, GetForAnotherNetworkSendsNothing) {
  // The session belongs to OtherNet but the window is on TestNet, so a GET gets neither a DCC
  // offer nor an answer on the chat link.
  ASSERT_TRUE(Server->OfferFileServer(*Win, "bob", "OtherNet", Home, ""));
  FakeChatState& chat = *Chats.back();
  chat.Events.OnOpen();
  Type(chat, "bob");
  Link().Sent.clear();
  EXPECT_TRUE(Answer(chat, "get readme.TXT").empty());
  EXPECT_EQ(Link().Sent.find("DCC SEND"), std::string::npos);
}

TEST_F(FileServerTest, WhereIsSearchesBelowTheCurrentFolderWithItsOptions) {
  FakeChatState& chat = LoggedIn();
  const std::string home = RealHome();
  std::vector<std::string> lines = Answer(chat, "whereis *.txt");
  EXPECT_TRUE(Contains(lines, "Searching: " + home.substr(0, home.size() - 1)))
      << ::testing::PrintToString(lines);
  EXPECT_TRUE(Contains(lines, "Found: " + home + "sub/deep.txt"));
  // The matches are readme.TXT and sub/deep.txt; dot entries do not add to this count.
  EXPECT_TRUE(Contains(lines, "End of list... 2 files."));
  // The symlink out of the home folder is not followed.
  for (const std::string& l : lines) EXPECT_EQ(l.find("secret"), std::string::npos) << l;
  // With these options the "Searching" lines are gone and sub is not entered, so only readme.TXT
  // is found.
  lines = Answer(chat, "whereis -qs *.txt");
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Found: " + home + "readme.TXT", "End of list... 1 files.", " "}));
  // An unknown option letter is reported in upper case, but the search still runs. Without "s"
  // there are two matches, so a count of 1 shows that "f" ends the search at the first.
  lines = Answer(chat, "whereis -fqz *.txt");
  EXPECT_EQ(lines.front(), "***Unknown parameter: Z");
  EXPECT_TRUE(Contains(lines, "End of list... 1 files."));
}

// Walks through the default limit of 120 s. At 89 s nothing is sent, at 90 s the warning comes, a
// further check does not repeat it, at 119 s the session is still open and at 120 s it is closed.
TEST_F(FileServerTest, IdleSessionsAreWarnedOnceThenClosed) {
  FakeChatState& chat = LoggedIn();
  Tick += 89000;
  Server->FileServerIdleCheck();
  EXPECT_TRUE(chat.Sent.empty());
  Tick += 1000;  // 90 s: within 30 s of the limit
  Server->FileServerIdleCheck();
  EXPECT_EQ(LinesOf(chat.Sent),
            std::vector<std::string>{"\x03Idle connection will timeout in approximately 30 seconds\x03"});
  Server->FileServerIdleCheck();
  EXPECT_EQ(LinesOf(chat.Sent).size(), 1u);
  Tick += 29000;
  Server->FileServerIdleCheck();
  EXPECT_FALSE(chat.Closed);
  Tick += 1000;  // 120 s
  Server->FileServerIdleCheck();
  EXPECT_TRUE(chat.Closed);
  EXPECT_TRUE(Contains(Log,
                       "\x01"
                       "Disconnecting idle connection for bob (10.1.2.3)"));
  EXPECT_TRUE(Server->Users().empty());
}

TEST_F(FileServerTest, ACommandResetsTheIdleClock) {
  FakeChatState& chat = LoggedIn();
  // 100 s is past the warning point, so the command that follows must reset a session that has
  // already been warned.
  Tick += 100000;
  Server->FileServerIdleCheck();
  Answer(chat, "dir");
  // 200 s in all, but only 100 s since the command. Another 20 s bring that to 120 and close the
  // session.
  Tick += 100000;
  Server->FileServerIdleCheck();
  EXPECT_FALSE(chat.Closed);
  Tick += 20000;
  Server->FileServerIdleCheck();
  EXPECT_TRUE(chat.Closed);
}

// An offer nobody took up and a connection that gave the wrong nickname both end at the idle
// limit. They are logged differently: the offer by its nickname, the connection by its address.
TEST_F(FileServerTest, OffersAndConnectionsThatNeverIdentifyTimeOut) {
  ASSERT_TRUE(Server->OfferFileServer(*Win, "nobody", "TestNet", Home, ""));
  FakeChatState& offered = *Chats.back();
  FakeChatState& pending = Connected("carol", "10.9.9.9");
  Type(pending, "mallory");
  Tick += 120000;
  Server->FileServerIdleCheck();
  EXPECT_TRUE(offered.Closed);
  EXPECT_TRUE(pending.Closed);
  EXPECT_TRUE(Contains(Log,
                       "\x01"
                       "Cancelling connection for nobody (Unvalidated)"));
  EXPECT_TRUE(Contains(Log,
                       "\x01"
                       "Disconnecting idle/invalidated connection for 10.9.9.9"));
  EXPECT_EQ(Server->SessionCount(), 0u);
}

// The rule closes both sides, not just the newcomer, and holds whether the older connection has
// logged in or is still at the prompt.
TEST_F(FileServerTest, ASecondConnectionFromOneAddressIsClosedAndTheOldSessionGoes) {
  FakeChatState& first = LoggedIn("bob", "10.1.2.3");
  FakeChatState& second = Connected("carol", "10.1.2.3");
  EXPECT_TRUE(second.Closed);
  EXPECT_TRUE(first.Closed);
  EXPECT_TRUE(Server->Users().empty());
  EXPECT_EQ(Server->SessionCount(), 0u);
  // A pending connection and a second one from its address.
  FakeChatState& third = Connected("dave", "10.5.5.5");
  FakeChatState& fourth = Connected("erin", "10.5.5.5");
  EXPECT_TRUE(third.Closed);
  EXPECT_TRUE(fourth.Closed);
  EXPECT_TRUE(Contains(Log,
                       "\x01"
                       "Killing attempted duplicate connection from 10.5.5.5"));
}

TEST_F(FileServerTest, ASessionDisconnectedWhileItsListingRunsEndsTheListing) {
  // With deep.txt and the two dot entries the full count would be 53, the number in the line that
  // must not appear.
  for (int i = 0; i < 50; ++i) WriteFileBytes(Home + "/sub/f" + std::to_string(i), "x");
  FakeChatState& chat = LoggedIn();
  Answer(chat, "cd sub");
  // The timer can fire only when the listing lets the loop run, so the disconnect lands inside the
  // DIR command.
  QTimer::singleShot(0, [this] { Server->DisconnectUser("bob"); });
  const std::vector<std::string> lines = Answer(chat, "dir");
  EXPECT_TRUE(chat.Closed);
  // A full listing would have 54 lines: the heading, 51 names and two closing lines. Fewer than 50
  // shows that it stopped part-way.
  EXPECT_LT(lines.size(), 50u);
  EXPECT_FALSE(Contains(lines, "End of list... 53 files."));
  EXPECT_TRUE(Server->Users().empty());
}

TEST_F(FileServerTest, ThePeerClosingAndShutDownCleanUp) {
  FakeChatState& chat = LoggedIn();
  chat.Events.OnClosed();
  EXPECT_TRUE(Server->Users().empty());
  EXPECT_TRUE(Contains(Log,
                       "\x01"
                       "Connection closed for bob"));
  FakeChatState& again = LoggedIn();
  // This offer is never connected, so the shutdown has to close a waiting link as well as a
  // logged-in session.
  ASSERT_TRUE(Server->OfferFileServer(*Win, "carol", "TestNet", Home, ""));
  Server->ShutDownServer();
  EXPECT_TRUE(again.Closed);
  EXPECT_TRUE(Chats.back()->Closed);
  EXPECT_EQ(Server->SessionCount(), 0u);
  EXPECT_EQ(Log.back(), "-");
  // Only the start of the line is compared, as the text after it is not fixed.
  EXPECT_EQ(Log[Log.size() - 2].rfind("\x01"
                                      "File server closed on ",
                                      0),
            0u);
}

TEST_F(FileServerTest, OptionsRoundTripThroughTheSettingsFile) {
  FileServerOptionsRec rec;
  rec.IdleTimeout = 7;
  rec.DefaultMaxGets = 9;
  rec.DefaultHomedir = Home;
  rec.SignonFile = "hello.txt";
  SaveFileServerOptions(rec);
  // Drops the cached settings, so the load has to go back to what was saved.
  ResetProfileCache();
  FileServerOptionsRec back;
  LoadFileServerOptions(back);
  EXPECT_EQ(back.IdleTimeout, 7);
  EXPECT_EQ(back.DefaultMaxGets, 9);
  EXPECT_EQ(back.DefaultHomedir, Home);
  EXPECT_EQ(back.SignonFile, "hello.txt");
  EXPECT_TRUE(back.OneConnection);
  // Reopening takes up the saved options. The offer then leaves folder and limit empty and gets
  // both from them: the idle time of 7 minutes becomes 420 s.
  Server->Open();
  ASSERT_TRUE(Server->OfferFileServer(*Win, "bob", "TestNet", "", ""));
  EXPECT_EQ(Server->FindSession("bob")->IdleSeconds, 420);
  EXPECT_EQ(Server->FindSession("bob")->MaxGets, 9);
  // The test never writes hello.txt, so opening the server has to log that the greeting could not
  // be loaded.
  EXPECT_TRUE(Contains(Log, "\x0fUnable to load MOTD [" + Settings.Path("hello.txt") + "]"));
}

// Over real sockets on loopback: a session that ends inside its own read
// (EXIT, a flood) frees its link only once the loop is back.
TEST_F(FileServerTest, ASessionEndingInsideItsOwnReadOverRealSocketsIsSafe) {
  // Without a factory of the test's own, the server makes its real links again.
  SetDccChatLinkFactory(nullptr);
  struct Case {
    std::string Last;
    std::string Answer;
  } cases[] = {{"exit\r\n", ""},
               {std::string(70, 'z') + "\r\n",
                "\x02"
                "Disconnected for flooding!\x02\r\n"}};
  for (const Case& c : cases) {
    Link().Sent.clear();
    ASSERT_TRUE(Server->OfferFileServer(*Win, "bob", "TestNet", Home, ""));
    const std::string& sent = Link().Sent;
    const size_t at = sent.find("DCC CHAT file 2130706433 ");
    ASSERT_NE(at, std::string::npos) << sent;
    // The searched text is 25 characters long, so the port starts right after it; stoi stops at
    // the first character that is not a digit.
    const int port = std::stoi(sent.substr(at + 25));
    const int fd = ConnectToLoopback(port);
    ASSERT_GE(fd, 0);
    std::string got;
    // Polls without blocking, because the server runs on this same thread and could not answer
    // while a recv was waiting. What is read is added to got, so a text split over several reads
    // is still found.
    auto readUntil = [&](const std::string& Text) {
      return WaitUntil(
          [&] {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) got.append(buffer, size_t(n));
            return got.find(Text) != std::string::npos;
          },
          5000);
    };
    ASSERT_TRUE(readUntil("enter your IRC Nickname \r\n"));
    const std::string login = "bob\r\n";
    ASSERT_EQ(::send(fd, login.data(), login.size(), MSG_NOSIGNAL), ssize_t(login.size()));
    ASSERT_TRUE(readUntil("Current directory is"));
    ASSERT_EQ(::send(fd, c.Last.data(), c.Last.size(), MSG_NOSIGNAL), ssize_t(c.Last.size()));
    EXPECT_TRUE(WaitUntil([&] { return Server->Users().empty(); }, 5000));
    // The peer sees the end of the connection after what was said last.
    got.clear();
    bool closed = false;
    WaitUntil(
        [&] {
          char buffer[4096];
          const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
          if (n > 0) got.append(buffer, size_t(n));
          // A recv of 0 means that the peer has closed; -1 only means that nothing has arrived
          // yet, so the wait goes on.
          closed = n == 0;
          return closed;
        },
        5000);
    EXPECT_TRUE(closed);
    EXPECT_EQ(got, c.Answer);
    ::close(fd);
    // Lets the loop run, so the link whose release was put off is gone before the next case
    // starts.
    PumpFor(50);
  }
}

}  // namespace
}  // namespace vemba::test
