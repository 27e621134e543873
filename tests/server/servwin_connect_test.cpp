/*
 * Drives a server window through the life of a connection over a fake link: cutting the entry into
 * host and ports, opening, registering, logging on, nick conflicts, retries and closing. A test
 * plays the network by setting Connected or LastError on the link state and firing its events by
 * hand, then compares the bytes sent, the status lines and the window's flags. The order matters:
 * OnConnect sends the registration, 001 settles the nick and server name, and 376 or 422 completes
 * the logon. Each opened connection adds an entry to Links, so its size shows whether a retry took
 * place.
 */
#include "servwin_fixture.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include <string>
#include <vector>

using namespace vemba;
using namespace vemba::test;

namespace {

using Registration = ServerWindowTest;

}  // namespace

TEST(ServerEntry, HostAndPortsAreCutFromTheEntry) {
  struct Case {
    const char* Entry;
    const char* Host;
    const char* Ports;
  };
  const Case cases[] = {
      {"irc.example.net", "irc.example.net", ""},
      {"irc.example.net:6667,7000 [EU]", "irc.example.net", "6667,7000"},
      {"  irc.example.net 6668", "irc.example.net", "6668"},
      {"10.0.0.1;6667(home)", "10.0.0.1", "6667"},
      {"host:7000:comment", "host", "7000"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Entry);
    std::string host, ports;
    SplitServerEntry(c.Entry, host, ports);
    EXPECT_EQ(host, c.Host);
    EXPECT_EQ(ports, c.Ports);
  }
  // CutFirstPort changes its argument: it returns the first port and removes it together with its
  // comma, so "6667,7000,7001" becomes "7000,7001". After the last port the list is empty, which
  // is how a caller can tell that no port is left.
  std::string list = "6667,7000,7001";
  EXPECT_EQ(CutFirstPort(list), "6667");
  EXPECT_EQ(CutFirstPort(list), "7000");
  EXPECT_EQ(CutFirstPort(list), "7001");
  EXPECT_EQ(list, "");
}

TEST_F(Registration, UserModesEncodeAndDecode) {
  struct Case {
    bool I, S, W;
    const char* Text;
  };
  // Set flags come first behind one "+", cleared ones follow behind one "-", both in the order i,
  // s, w. A group without letters has no sign: with i and w set and s clear the text is "+iw-s",
  // with none set just "-isw".
  const Case cases[] = {{true, true, true, "+isw"},
                        {false, false, false, "-isw"},
                        {true, false, true, "+iw-s"},
                        {false, true, false, "+s-iw"}};
  for (const Case& c : cases) {
    Win->FModeInvisible = c.I;
    Win->FModeServerMsg = c.S;
    Win->FModeWallops = c.W;
    EXPECT_EQ(Win->EncodeUserMode(), c.Text);
  }
  // The last case above left only the s flag set. This text does not name s, yet the flag is off
  // afterwards, because the true argument clears all modes before the letters are applied.
  Win->DecodeUserMode("+iO-w", true);
  EXPECT_TRUE(Win->FModeInvisible && Win->FModeOper);
  EXPECT_FALSE(Win->FModeWallops || Win->FModeServerMsg);
  // Without a sign a letter clears its flag; Reset off keeps the others.
  Win->DecodeUserMode("i+s", false);
  EXPECT_FALSE(Win->FModeInvisible);
  EXPECT_TRUE(Win->FModeServerMsg && Win->FModeOper);
}

TEST_F(Registration, AnEntryWithoutPortUses6667AndDottedHostsAreAddresses) {
  // One button serves for both directions: a click while idle connects and turns the caption to
  // Cancel, a click while connecting gives up and turns it back.
  Win->ConnectBtnClick();
  EXPECT_EQ(Link().OpenedHost, "irc.test.local");
  EXPECT_FALSE(Link().OpenedAsAddress);
  EXPECT_EQ(Link().OpenedPort, 6667);
  EXPECT_EQ(Link().OpenedTimeOut, 30);
  EXPECT_EQ(Win->ConnectBtnCaption, "Cancel");
  EXPECT_TRUE(
      View.Has("\x07"
               "Attempting to connect to irc.test.local on port 6667"));
  Win->ConnectBtnClick();  // cancels
  EXPECT_FALSE(Win->FConnecting);
  EXPECT_EQ(Win->ConnectBtnCaption, "Connect");
  // Dots alone do not make an address: irc.test.local was opened as a name above, while four
  // numbers are opened as an address. The port behind the colon replaces the default.
  Win->ConnectionText = "127.0.0.1:7000";
  Win->ConnectBtnClick();
  EXPECT_TRUE(Link().OpenedAsAddress);
  EXPECT_EQ(Link().OpenedPort, 7000);
}

TEST_F(Registration, MissingServerIsReportedAndNothingOpens) {
  // An entry of blanks counts as empty. The check comes before a link is made, so Links stays
  // empty, and the host must not be left showing busy.
  Win->ConnectionText = "   ";
  Win->ConnectBtnClick();
  EXPECT_TRUE(View.Has("\x0f No server specified"));
  EXPECT_TRUE(Links.empty());
  EXPECT_EQ(Win->ConnectBtnCaption, "Connect");
  EXPECT_EQ(Host.Busy, 0);
}

// A first start whose default profile holds no nick: nothing is opened, so
// no "NICK " and "USER " go out, and the line says where the nick is set.
TEST_F(Registration, AnEmptyNickIsReportedAndNothingOpens) {
  // Only the nick is taken away; the entry still names a server, so the refusal can come from
  // nothing else.
  Win->FNick.clear();
  Win->ConnectBtnClick();
  EXPECT_TRUE(
      View.Has("\x0f No nickname specified: enter one under Nickname in IRC > New IRC Server "
               "Connection... (or in [User] Nick1 of the profile) and connect again"));
  EXPECT_TRUE(Links.empty());
  EXPECT_FALSE(Win->FConnecting);
  EXPECT_EQ(Win->ConnectBtnCaption, "Connect");
  EXPECT_EQ(Host.Busy, 0);

  // By hand (/SET VERBOSE) the user registers himself: the nick can wait.
  Win->FVerbose = true;
  Win->ConnectBtnClick();
  ASSERT_EQ(Links.size(), 1u);
  EXPECT_TRUE(Win->FConnecting);
}

TEST_F(Registration, AFailedLookUpIsShownWithoutRetry) {
  // A factory whose link already carries an open error: the attempt fails while opening, before
  // any event is fired, unlike a refused connection, which reports through OnConnect.
  SetServerLinkFactory([this](TServerLinkEvents Events) {
    auto state = std::make_shared<FakeLinkState>();
    state->Events = std::move(Events);
    state->OpenError = "Error 11001 (Host not found) finding address for host";
    Links.push_back(state);
    return std::make_unique<FakeLink>(state);
  });
  // The second entry gives a retry somewhere to go, so a single link in Links shows that none was
  // made.
  Win->ConnectionItems = {"irc.test.local", "other.host"};
  Win->ConnectBtnClick();
  // A retry may be posted rather than made at once, so the message queue is run before the links
  // are counted.
  ProcessMessages();
  EXPECT_TRUE(
      View.Has("\x0f"
               "Error 11001 (Host not found) finding address for host"));
  EXPECT_EQ(Links.size(), 1u);
  EXPECT_FALSE(Win->FConnecting);
}

TEST_F(Registration, RegistrationLinesAndLocalAddresses) {
  // With a password set, PASS has to go out before NICK and USER, as the IRC protocol requires.
  Win->FPassword = "sekrit";
  Win->ConnectBtnClick();
  Link().Connected = true;
  Link().Events.OnConnect();
  EXPECT_EQ(Link().Sent, "PASS :sekrit\r\nNICK me\r\nUSER user client.local irc.test.local :Real Name\r\n");
  // The window counts as registered as soon as its lines are sent, before the server has answered.
  // Being logged on is a separate, later state.
  EXPECT_TRUE(Win->FRegistered);
  EXPECT_FALSE(Win->FConnecting);
  EXPECT_EQ(Win->FLocalHost, "client.local");
  EXPECT_EQ(Win->FLocalIP, "127.0.0.1");
  // Until a welcome arrives, the name of the connected peer stands in as the server name, and the
  // caption is built from it and the nick.
  EXPECT_EQ(Win->FServerName, "irc.peer.local");
  EXPECT_EQ(Win->Caption, "irc.peer.local:me");
  EXPECT_TRUE(View.Has("\x07IP  : 127.0.0.1 Port: 40000"));
  EXPECT_TRUE(View.Has("\x07IP  : 127.0.0.1 Port: 6667"));
}

TEST_F(Registration, RegistrationFieldsCannotSmuggleALine) {
  // The nick is cut at its first line break, so "me\r\nQUIT" goes out as "NICK me" and the rest
  // never becomes a command of its own.
  Win->FNick = "me\r\nQUIT";
  Win->FRealName = std::string(400, 'r');
  Win->ConnectBtnClick();
  Link().Connected = true;
  Link().Events.OnConnect();
  std::vector<std::string> lines;
  std::string sent = Link().Sent;
  // Splits what was sent at each CR LF. Whatever is left over would be an unfinished line, so the
  // remainder must be empty.
  for (size_t at = 0; (at = sent.find("\r\n")) != std::string::npos;) {
    lines.push_back(sent.substr(0, at));
    sent.erase(0, at + 2);
  }
  EXPECT_EQ(sent, "");
  // Exactly NICK and USER: a line break let through would have made a third line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "NICK me");
  // 253 characters, or 255 with CR LF. The fixed part of the USER line, up to and including the
  // colon, takes 39, so 214 of the 400 letters of the real name remain.
  EXPECT_EQ(lines[1].size(), 253u);
}

TEST_F(Registration, VerboseSendsNothingYetCountsAsRegistered) {
  Win->FVerbose = true;
  Win->ConnectBtnClick();
  Link().Connected = true;
  Link().Events.OnConnect();
  // In verbose mode the user types the registration himself, so nothing is sent, yet the flag is
  // set as if it had been.
  EXPECT_EQ(Link().Sent, "");
  EXPECT_TRUE(Win->FRegistered);
}

TEST_F(Registration, WelcomeSetsNickAndServerNameAndEndOfMotdLogsOnOnce) {
  Connect();
  // The server may have changed the nick while registering, so the one addressed in 001 is taken
  // over. The sender of the line becomes the server name, and the caption follows both.
  Receive(":irc.test.local 001 me2 :Welcome me2\r\n");
  EXPECT_EQ(Win->FNick, "me2");
  EXPECT_EQ(Win->FServerName, "irc.test.local");
  EXPECT_EQ(Win->Caption, "irc.test.local:me2");
  // Two ends of the MOTD arrive in one read. Only the first logs on; a second greeting or MODE
  // line would fail the checks below.
  Receive(":irc.test.local 376 me2 :End\r\n:irc.test.local 376 me2 :End\r\n");
  EXPECT_TRUE(Win->FLoggedOn);
  EXPECT_EQ(View.Count("\x01You are now logged on. Enjoy"), 1);
  // The modes are sent with the nick from 001, not with the one asked for. None of the three flags
  // is set, hence "-isw".
  EXPECT_EQ(Link().Sent, "MODE me2 -isw\r\n");
  EXPECT_TRUE(Win->ModeBtnEnabled);
}

TEST_F(Registration, NoMotdReplyLogsOnLikeTheEndOfTheMotd) {
  Connect();
  // Set by hand to stand for a busy display. The logon has to end it, and the repeated 422 must
  // leave it at exactly 0.
  Host.Busy = 1;
  Receive(":s 001 me :hi\r\n:s 422 me :MOTD File is missing\r\n:s 422 me :again\r\n");
  EXPECT_TRUE(Win->FLoggedOn);
  EXPECT_EQ(View.Count("\x01You are now logged on. Enjoy"), 1);
  EXPECT_EQ(Host.Busy, 0);
}

TEST_F(Registration, PendingJoinsReplaceTheAutoExecCommands) {
  // The names are kept without "#", which is added when the JOIN is sent. The list is emptied
  // afterwards, so a later logon does not join them again.
  Win->FPendingJoins = {"one", "two"};
  Connect();
  Receive(":s 001 me :hi\r\n:s 376 me :End\r\n");
  EXPECT_EQ(Link().Sent, "MODE me -isw\r\nJOIN #one\r\nJOIN #two\r\n");
  EXPECT_TRUE(Win->FPendingJoins.empty());
}

TEST_F(Registration, NickConflictTriesTheAlternateThenAsks) {
  Connect();
  // The first conflict is settled without asking, by sending the alternate nick. That happens
  // once: the next conflict opens the dialog.
  Receive(":s 433 * me :Nickname is already in use\r\n");
  EXPECT_EQ(Link().Sent, "NICK :me_\r\n");
  EXPECT_TRUE(View.Has("\x0fme :Nickname is already in use"));
  EXPECT_TRUE(
      View.Has("\x07"
               "Attempting to log in using alternate nickname: me_"));
  Link().Sent.clear();
  Prompts.InputAnswers.push_back("third");
  Receive(":s 433 * me_ :Nickname is already in use\r\n");
  ASSERT_EQ(Prompts.Queries.size(), 1u);
  // The first 19 characters are the title and its colon; the wording of the question behind it is
  // left open.
  EXPECT_EQ(Prompts.Queries[0].substr(0, 19), "Nickname Conflict: ");
  EXPECT_EQ(Link().Sent, "NICK :third\r\n");
  // The answer becomes the window's nick at once, without waiting for the server to accept it.
  EXPECT_EQ(Win->FNick, "third");
  Link().Sent.clear();
  Receive(":s 433 * third :Nickname is already in use\r\n");  // cancelled
  EXPECT_EQ(Link().Sent, "");
  Receive(":s 001 third :hi\r\n:s 376 third :End\r\n");
  Link().Sent.clear();
  // After the logon a conflict belongs to an ordinary nick change: no dialog opens, so the count
  // stays at two, one answered and one cancelled.
  Receive(":s 433 third x :Nickname is already in use\r\n");
  EXPECT_EQ(Prompts.Queries.size(), 2u);
  EXPECT_EQ(Link().Sent, "");
}

TEST_F(Registration, AnEmptyAlternateNickIsNeverSent) {
  // With no alternate to try, the first conflict goes straight to the dialog. Sending it anyway
  // would give a NICK line without a nick.
  Win->FAltNick = "";
  Connect();
  Receive(":s 433 * me :in use\r\n");
  EXPECT_EQ(Link().Sent, "");
  EXPECT_EQ(Prompts.Queries.size(), 1u);
}

TEST_F(Registration, TheConflictDialogChecksTheConnectionAfterwards) {
  Win->FAltNick = "";
  Connect();
  // Marks the alternate as used up, so that the conflict leads to the dialog.
  Win->FAltNickTried = true;
  // A "user" answers after the connection went away during the dialog.
  class ClosingPrompts final : public TPrompts {
   public:
    TServerWindow* W = nullptr;
    int MessageBox(const std::string&, const std::string&, unsigned F) override { return DefaultButton(F); }
    // Closes the connection while the question is open and then answers it all the same. The
    // window must look at its connection again once the dialog returns, before it uses the answer.
    bool InputQuery(const std::string&, const std::string&, std::string& V) override {
      W->CloseConnection();
      V = "late";
      return true;
    }
    bool OpenFileName(const TFileDialogRequest&, std::vector<std::string>&) override { return false; }
    bool SaveFileName(const TFileDialogRequest&, std::string&) override { return false; }
    bool SelectFolder(const std::string&, std::string&) override { return false; }
    void Beep() override {}
  } closing;
  SetPrompts(&closing);
  closing.W = Win.get();
  // Keeps the link state reachable after the window has let go of its link, so that what was sent
  // can still be read.
  auto state = Links.back();
  Receive(":s 433 * me :in use\r\n");
  EXPECT_EQ(state->Sent, "");
  EXPECT_NE(Win->FNick, "late");
  // The prompts above are a local object, so the fixture's own are put back before it goes out of
  // scope.
  SetPrompts(&Prompts);
}

TEST_F(Registration, AFailedConnectWalksThePortsThenTheServerList) {
  Win->ConnectionItems = {"a.host:6667,7000,7001", "b.host"};
  Win->ConnectionText = Win->ConnectionItems[0];
  Win->ConnectBtnClick();
  std::vector<std::string> tried;
  // Six rounds are more than the four expected, so a walk that starts over shows up in the list
  // instead of looping without end.
  for (int attempt = 0; attempt < 6 && Win->FConnecting; ++attempt) {
    tried.push_back(Link().OpenedHost + ":" + std::to_string(Link().OpenedPort));
    // A connect event with an error set means that the attempt failed. The next attempt is then
    // made while the messages are processed, and Link() is looked at afresh in each round.
    Link().LastError = 10061;
    Link().Events.OnConnect();
    ProcessMessages();
  }
  // All ports of an entry are tried before the next entry is taken, which starts with its own
  // ports or 6667. After the last entry the walk ends and does not return to a.host.
  EXPECT_EQ(tried, (std::vector<std::string>{"a.host:6667", "a.host:7000", "a.host:7001", "b.host:6667"}));
  EXPECT_TRUE(View.Has("\x0fUnable to connect to b.host"));
  EXPECT_FALSE(Win->FConnecting);
}

TEST_F(Registration, AHandTypedEntryThatRefusesIsNotRetriedForever) {
  // The entry is not in the list and has a single port, so there is neither a next port nor a next
  // server to go on to.
  Win->ConnectionItems.clear();
  Win->ConnectBtnClick();
  Link().LastError = 10061;
  Link().Events.OnConnect();
  ProcessMessages();
  EXPECT_EQ(Links.size(), 1u);
}

TEST_F(Registration, ALostConnectionReconnectsUnlessTheUserQuit) {
  Win->SetRuntimeOption(&OptionsRecord::Reconnect, true);
  Win->ConnectionText = "a.host:6667,7000";
  LogOn();
  Link().Connected = false;
  Link().Events.OnDisconnect();
  // Checked without running the message queue: the new connection is opened while the disconnect
  // event is being handled. It starts again at the first port, 6667, and not at 7000.
  ASSERT_EQ(Links.size(), 2u);
  EXPECT_EQ(Link().OpenedPort, 6667);
  EXPECT_TRUE(Win->FConnecting);
  Link().Connected = true;
  Link().Events.OnConnect();
  Receive(":s 001 me :hi\r\n:s 376 me :End\r\n");
  // The reconnect option is still on; it is the user's own QUIT that keeps the second loss from
  // opening a third link.
  Win->ProcessCommand(Win.get(), "/QUIT bye");
  Link().Connected = false;
  Link().Events.OnDisconnect();
  ProcessMessages();
  EXPECT_EQ(Links.size(), 2u);
  EXPECT_FALSE(Win->FRegistered);
}

TEST_F(Registration, ATimeOutClosesWithoutRetry) {
  Win->ConnectionItems = {"irc.test.local", "b.host"};
  Win->ConnectBtnClick();
  // A time-out does not walk on like a refused connection, although b.host is waiting as the next
  // entry.
  Link().Events.OnTimeOut();
  ProcessMessages();
  EXPECT_TRUE(
      View.Has("\x0f"
               "Connection Timed Out"));
  EXPECT_EQ(Links.size(), 1u);
  EXPECT_FALSE(Win->FConnecting);
}

TEST_F(Registration, CloseConnectionResetsTheWindow) {
  LogOn();
  Win->FPendingJoins = {"x"};
  Win->CloseConnection();
  EXPECT_FALSE(Win->FLoggedOn || Win->FRegistered || Win->FConnecting || Win->FSocksPending);
  EXPECT_EQ(Win->FServerName, "Server/Status");
  EXPECT_EQ(Win->Caption, "Server/Status");
  EXPECT_EQ(Win->SocketInfoText, "Inactive");
  EXPECT_TRUE(Win->ConnectBtnEnabled);
  EXPECT_FALSE(Win->DisconnectBtnEnabled || Win->ModeBtnEnabled);
  EXPECT_TRUE(View.Has("\x07*** SHUTDOWN ***"));
  EXPECT_EQ(Prompts.Beeps, 1);
  // The window has let go of its link altogether, so the next connect has to make a new one.
  EXPECT_FALSE(Win->FSocket);
}

TEST_F(Registration, SocketStatesShowExceptReadingAndSending) {
  Win->IRCClientSocketInfo(2);
  EXPECT_EQ(Win->SocketInfoText, "Connecting");
  // These two states leave the text alone, so "Connecting" from state 2 still stands after them.
  Win->IRCClientSocketInfo(5);
  Win->IRCClientSocketInfo(6);
  EXPECT_EQ(Win->SocketInfoText, "Connecting");
  Win->IRCClientSocketInfo(8);
  EXPECT_EQ(Win->SocketInfoText, "Timed Out");
}

TEST_F(Registration, OwnNickChangesWithOrWithoutColon) {
  LogOn();
  Receive(":me!u@h NICK :newme\r\n");
  EXPECT_EQ(Win->FNick, "newme");
  EXPECT_TRUE(View.Has("\x07You are now known as newme"));
  // A nick line is the user's own when its sender matches the current nick. That is newme by now,
  // so the change before must already have been stored.
  Receive(":newme!u@h NICK other\r\n");
  EXPECT_EQ(Win->FNick, "other");
  Receive(":bob!u@h NICK :bobby\r\n");
  EXPECT_EQ(Win->FNick, "other");
  // An empty new nick is reported and the old one kept; otherwise the window could no longer
  // recognize its own lines.
  Receive(":other!u@h NICK :\r\n");
  EXPECT_EQ(Win->FNick, "other");
  EXPECT_TRUE(View.Has("\x07Nick change to \"\" was not valid. Retaining nickname."));
}

TEST_F(Registration, LogonRunsTheAutoExecCommandsAndTheFirstIson) {
  std::string profile = ProgramFolder() + "autoexec_profile.ini";
  WritePrivateProfileString("AutoExec", "auto1", "/JOIN #first", profile);
  WritePrivateProfileString("AutoExec", "auto2", "/PRIVMSG #first hello", profile);
  // The number 3 is missing on purpose: the commands are read in sequence up to the first gap, so
  // auto4 is never run.
  WritePrivateProfileString("AutoExec", "auto4", "/JOIN #never", profile);
  Win->FProfileFile = profile;
  Win->SetRuntimeOption(&OptionsRecord::noEnabled, true);
  Win->SetRuntimeOption(&OptionsRecord::NotifyList, std::make_shared<TStringList>());
  // The leading "?" and everything from "!" on are stripped for the query, so this entry is asked
  // for as plain bob.
  Win->RuntimeOptions().NotifyList->Add("?bob!b@h");
  Win->RuntimeOptions().NotifyList->Add("carol");
  Connect();
  Receive(":s 001 me :hi\r\n:s 376 me :End\r\n");
  // The order is fixed: user modes, then the profile's commands, then the first ISON. Each nick in
  // it is followed by a blank, the last one too.
  EXPECT_EQ(Link().Sent, "MODE me -isw\r\nJOIN #first\r\nPRIVMSG #first :hello\r\nISON bob carol \r\n");
  EXPECT_TRUE(Win->FIsonByTimer);
  EXPECT_FALSE(Win->NotificationTimer.Enabled()) << "the check rests while its ISON is outstanding";
  // The 303 reply ends the outstanding check and starts the timer again. It would stay off if the
  // reply were not recognized as belonging to the timer's own ISON.
  Receive(":s 303 me :carol\r\n");
  EXPECT_TRUE(Win->NotificationTimer.Enabled());
}

TEST_F(Registration, DisconnectSendsTheQuitMessageAndDoesNotReconnect) {
  // Reconnecting is switched on, so the single link at the end shows that the button itself
  // suppresses it.
  Win->SetRuntimeOption(&OptionsRecord::Reconnect, true);
  Win->SetRuntimeOption(&OptionsRecord::LogOffMsg, "see you");
  LogOn();
  Win->DisconnectBtnClick();
  EXPECT_EQ(Link().Sent, "QUIT :see you\r\n");
  // The button goes dead with the QUIT, while the link is still open and the server has yet to
  // close it.
  EXPECT_FALSE(Win->DisconnectBtnEnabled);
  Link().Connected = false;
  Link().Events.OnDisconnect();
  ProcessMessages();
  EXPECT_EQ(Links.size(), 1u);
}
