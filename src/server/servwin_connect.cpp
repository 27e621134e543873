// Connecting, registering (RFC 1459, 4.1: PASS, NICK, USER), the logon at
// the end of the message of the day, and taking the connection down again.

#include "server/servwin.h"

#include "server/notify_display.h"

#include "foundation/tolvsock.h"
#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "server/automation_seam.h"
#include "textview/line_codes.h"

#include <exception>

namespace vemba {

namespace {

TServerLinkFactory LinkFactory;

const TCharSet HostDelims{'\0', ' ', ':', ';'};
const TCharSet PortListDelims{'\0', ' ', '(', ':', ';', '['};
const TCharSet PortDelims{','};

// Registration lines keep to one protocol line of at most 255 bytes.
std::string RegistrationLine(const std::string& Text) {
  std::string line = FormatRawLine(std::string_view(Text).substr(0, 253));
  return line;
}

}  // namespace

void SetServerLinkFactory(TServerLinkFactory Factory) { LinkFactory = std::move(Factory); }

void SplitServerEntry(const std::string& Entry, std::string& Host, std::string& PortList) {
  std::string text = Entry;
  TrimLeftSet(text, TCharSet{' '});
  const char* cursor = text.c_str();
  Host = NextToken(cursor, HostDelims);
  PortList = NextToken(cursor, PortListDelims);
}

std::string CutFirstPort(std::string& PortList) {
  const char* cursor = PortList.c_str();
  std::string port = NextToken(cursor, PortDelims);
  PortList = cursor;
  return port;
}

bool TServerWindow::SocketConnected() const {
  return FSocket && FSocket->HasSocket() && FSocket->Connected();
}

void TServerWindow::AbandonAttempt() {
  ConnectBtnCaption = "Connect";
  ServerHost().SetBusy(false);
  StateChanged();
}

void TServerWindow::ConnectBtnClick() {
  // A reconnect posted before the form was closed finds it closed.
  if (FWindowClosed) return;
  if (FConnecting || FSocksPending) {
    if (FLoggedOn || FConnecting || FRegistered || FSocksPending) CloseConnection();
    return;
  }
  ServerHost().SetBusy(true);
  FSocksPending = false;
  FUserQuit = false;
  ConnectBtnCaption = "Cancel";
  StateChanged();

  if (!FReconnectNextPort) {
    SplitServerEntry(ConnectionText, FServerHost, FPortList);
    FPort = CutFirstPort(FPortList);
    FNetworkName = NetworkText.substr(0, 25);
    if (FPort.empty()) FPort = "6667";
  } else {
    FReconnectNextPort = false;
    if (!FPortList.empty()) FPort = CutFirstPort(FPortList);
  }
  if (FServerHost.empty()) {
    ShowError(" No server specified");
    AbandonAttempt();
    return;
  }
  if (FPort.empty()) {
    ShowError(" No port specified");
    AbandonAttempt();
    return;
  }
  // Without a nick the registration would be "NICK " and a USER line that
  // no server takes; one who registers by hand (/SET VERBOSE) needs none.
  if (FNick.empty() && !FVerbose) {
    ShowError(
        " No nickname specified: enter one under Nickname in IRC > New IRC Server Connection..."
        " (or in [User] Nick1 of the profile) and connect again");
    AbandonAttempt();
    return;
  }

  int32_t port = 0;
  if (!StrToIntStrict(FPort, port) || port <= 0 || port > 65535) {
    DisplayMessageBreak(TypeTag(mtError) + "Unable to connect to server");
    AbandonAttempt();
    ReconnectLater();
    return;
  }
  if (FSocket) ReleaseSocketLater();
  TServerLinkEvents events;
  events.OnConnect = [this] { IRCClientSocketConnect(); };
  events.OnDisconnect = [this] { IRCClientSocketDisconnect(); };
  events.OnRead = [this] { IRCClientSocketRead(); };
  events.OnWrite = [this] { IRCClientSocketWrite(); };
  events.OnTimeOut = [this] { IRCClientSocketTimeOut(); };
  events.OnInfo = [this](int Code) { IRCClientSocketInfo(Code); };
  FSocket = LinkFactory ? LinkFactory(std::move(events)) : MakeClientSocketLink(std::move(events));

  ShowLine('\x07', "Attempting to connect to " + FServerHost + " on port " + FPort);
  ShowLine('\x07', FSocket->WinSockDescription());

  std::string target = FServerHost;
  int targetPort = port;
  SocksProxy(target, targetPort);
  FConnecting = true;
  auto guard = LifeGuard();
  try {
    // The host look-up lets messages run.
    TCommandDepth depth(*this);
    FSocket->Open(target, IsDigitsAndDots(target), targetPort, FOptions.ConnectTimeout);
  } catch (const std::exception& e) {
    if (guard.expired()) return;
    std::string message = e.what();
    if (FLoggedOn || FConnecting || FRegistered || FSocksPending) CloseConnection();
    if (guard.expired()) return;
    ShowError(message);
  }
  if (ClosedMeanwhile(guard)) return;
  if (FView) FView->FocusCommandLine();
}

void TServerWindow::IRCClientSocketConnect() {
  if (!FSocket || !FSocket->Connected() || FSocket->LastError() != 0) {
    auto guard = LifeGuard();
    CloseConnection();
    if (ClosedMeanwhile(guard)) return;
    ShowError("Unable to connect to " + FServerHost);
    ReconnectLater();
    return;
  }
  std::string proxyHost;
  int proxyPort = 0;
  if (!SocksProxy(proxyHost, proxyPort)) {
    RegisteronNetwork();
    return;
  }
  if (!SendSocks4Request()) {
    FRegistered = false;
    FConnecting = false;
    ShowError("Unable to connect via SOCKS");
    CloseConnection();
  }
}

void TServerWindow::WriteRegistrationLine(const std::string& Text) {
  std::string line = RegistrationLine(Text);
  if (line.empty() || !FSocket) return;
  SendToSocket(line);
}

void TServerWindow::SendNickRetry() {
  if (SocketConnected()) WriteRegistrationLine("NICK :" + FNick);
}

void TServerWindow::RegisteronNetwork() {
  if (FOptions.LogServerMsg) {
    ServerHost().MaintainLog(*this, true);
  }
  NotifyDisplay().AddNetworkLines(FNetworkName, FNotifyOnline);
  FNotifyReported = false;
  FKeepAliveTicks = 0;
  ConnectBtnEnabled = false;
  DisconnectBtnEnabled = ListBtnEnabled = true;

  std::string localName = FSocket ? FSocket->LocalHostName() : std::string();
  TrimLeftSet(localName, TCharSet{' '});
  FLocalHost = CutFirstWord(localName, TCharSet{' '});
  FLocalIP = FSocket ? FSocket->LocalAddress() : std::string();
  FLocalAddr = FSocket ? FSocket->LocalAddr() : 0;
  if (FLocalHost.empty()) FLocalHost = FLocalIP;
  FInParse = false;

  DisplayMessage(TypeTag(mtNote) + "Local Host is " + FLocalHost);
  if (FSocket) {
    DisplayMessage(TypeTag(mtNote) + "IP  : " + FLocalIP + " Port: " + std::to_string(FSocket->LocalPort()));
    DisplayMessage(TypeTag(mtNote) + "IP  : " + FSocket->PeerAddress() +
                   " Port: " + std::to_string(FSocket->PeerPort()));
  }
  if (!FVerbose) {
    if (!FPassword.empty()) WriteRegistrationLine("PASS :" + FPassword);
    WriteRegistrationLine("NICK " + FNick);
    WriteRegistrationLine("USER " + FUserName + " " + FLocalHost + " " + FServerHost + " :" + FRealName);
  }
  // The reverse look-up lets messages run; the connection, or the window,
  // may be gone after it.
  std::string peerName;
  auto guard = LifeGuard();
  try {
    TCommandDepth depth(*this);
    peerName = FSocket ? FSocket->PeerHostName() : std::string();
  } catch (const std::exception&) {
    peerName.clear();
  }
  if (ClosedMeanwhile(guard) || !FSocket) return;
  FServerName = peerName.substr(0, MaxUserHostLength);
  Caption = FServerName + ":" + FNick;
  FRegistered = true;
  FConnecting = false;
  ConnectBtnCaption = "Connect";
  StateChanged();
  // Lines that came before this point waited in the socket.
  PostReadWaiting();
}

void TServerWindow::Logon() {
  if (FLoggedOn) return;
  FLoggedOn = true;
  ModeBtnEnabled = true;
  StateChanged();
  DisplayMessageBreak("\x01You are now logged on. Enjoy");
  ProcessCommand(this, "/MODE " + FNick + " " + EncodeUserMode());
  if (!FPendingJoins.empty()) {
    std::vector<std::string> joins;
    joins.swap(FPendingJoins);
    for (const std::string& channel : joins) ProcessCommand(this, "/JOIN #" + channel);
  } else if (!FProfileFile.empty()) {
    for (int i = 1;; ++i) {
      std::string command;
      GetPrivateProfileString("AutoExec", "auto" + std::to_string(i), "", command, 256, FProfileFile);
      if (command.empty()) break;
      ProcessCommand(this, command);
      if (!FRegistered) break;
    }
  }
  NotificationTimer.SetEnabled(FOptions.noEnabled);
  NoFloodTimer.SetEnabled(FOptions.FloodControl);
  if (NotificationTimer.Enabled()) NotificationTimer1Timer();
  ServerHost().SetBusy(false);
}

void TServerWindow::DisconnectBtnClick() {
  NotificationTimer.SetEnabled(false);
  ConnectBtnEnabled = true;
  DisconnectBtnEnabled = ListBtnEnabled = false;
  StateChanged();
  ProcessCommand(this, "/QUIT " + FOptions.LogOffMsg);
}

void TServerWindow::IRCClientSocketDisconnect() {
  bool wasLoggedOn = FLoggedOn;
  auto guard = LifeGuard();
  CloseConnection();
  if (ClosedMeanwhile(guard)) return;
  ReleaseNetwork();
  if (FUserQuit || !FOptions.Reconnect) return;
  if (wasLoggedOn) {
    ConnectBtnClick();
  } else if (!FPortList.empty()) {
    ReconnectLater();
  }
}

void TServerWindow::ReconnectLater() {
  // The socket layer finishes its own clean-up in the pump; the next attempt
  // then starts from the message loop, outside the failing handler.
  auto guard = LifeGuard();
  {
    TCommandDepth depth(*this);
    ProcessMessages();
  }
  if (ClosedMeanwhile(guard)) return;
  PostMessage(FHandle, WM_RECONNECT);
}

void TServerWindow::IRCClientSocketTimeOut() {
  ShowError("Connection Timed Out");
  CloseConnection();
}

void TServerWindow::IRCClientSocketInfo(int Code) {
  if (Code == 5 || Code == 6) return;
  if (Code < 0 || Code >= int(std::size(SocketStateText))) return;
  SocketInfoText = SocketStateText[Code];
  StateChanged();
}

void TServerWindow::ReconnectMessage() {
  if (FPortList.empty()) {
    // Next entry of the server list; an empty list or the last entry ends
    // the walk (a hand-typed entry alone is not retried without end).
    if (ConnectionItems.empty()) return;
    auto it = std::find(ConnectionItems.begin(), ConnectionItems.end(), ConnectionText);
    if (it != ConnectionItems.end() && it + 1 == ConnectionItems.end()) return;
    ConnectionText = it == ConnectionItems.end() ? ConnectionItems.front() : *(it + 1);
    FReconnectNextPort = false;
    StateChanged();
  } else {
    FReconnectNextPort = true;
  }
  ConnectBtnClick();
  FReconnectNextPort = false;
}

void TServerWindow::ReleaseSocketLater() {
  if (!FSocket) return;
  FReleasedSockets.push_back(std::move(FSocket));
  PostReleaseSockets();
}

void TServerWindow::ChangeServer(const std::string& Entry) {
  auto guard = LifeGuard();
  if (SocketConnected()) SendToSocket("QUIT :Changing servers\r\n");
  if (ClosedMeanwhile(guard)) return;
  CloseConnection();
  if (ClosedMeanwhile(guard)) return;
  ConnectionText = Entry;
  StateChanged();
  ConnectBtnClick();
}

void TServerWindow::CloseConnection() {
  // The socket's close (and the closing of the conversation windows) lets
  // messages run, in which the user may close this window.
  auto guard = LifeGuard();
  TCommandDepth depth(*this);
  FReconnectNextPort = false;
  ServerHost().SetBusy(false);
  FSocksPending = false;
  FSocksReply.clear();
  ServerHost().MaintainLog(*this, false);
  Logservertofile1Checked = false;
  // The /TIMER timers end with the connection; one of them may be the
  // timer whose command is closing it, so each is stopped now and freed later.
  while (!UserTimers.empty()) ReleaseUserTimer(UserTimers.begin());
  FCallbacks.clear();
  Automation().ConnectionClosed(*this);
  ClearPendingLookups();
  AbandonChannelListing();
  DisplayMessage(TypeTag(mtNote) + "*** SHUTDOWN ***");
  if (FSocket) FSocket->SetCancelled(true);
  FOutQueue.clear();
  ClearPendingOutput();
  NoFloodTimer.SetEnabled(false);
  NotificationTimer.SetEnabled(false);
  IsonReplyTimer.SetEnabled(false);
  FIsonByTimer = false;
  Dcctimer.SetEnabled(false);
  ConnectBtnCaption = "Connect";
  ConnectBtnEnabled = true;
  DisconnectBtnEnabled = ListBtnEnabled = ModeBtnEnabled = false;
  FLoggedOn = FConnecting = FRegistered = FSocksPending = false;
  FServerName = "Server/Status";
  FPendingJoins.clear();
  if (FSocket) {
    const TServerLink* closing = FSocket.get();
    try {
      if (FSocket->Connected()) FSocket->Close();
    } catch (const std::exception&) {
      // Closing a connection that already failed has nothing to report.
    }
    if (guard.expired()) return;
    // A close or a new attempt made meanwhile has taken the window over.
    if (FSocket.get() != closing) return;
    // This can run inside one of the socket's own handlers: it is released
    // from the message loop.
    ReleaseSocketLater();
  }
  FLineBuffer.Clear();
  SocketInfoText = "Inactive";
  FNotifyOnline.clear();
  ReleaseNetwork();
  CloseChannelWindows();
  if (guard.expired()) return;
  Caption = "Server/Status";
  StateChanged();
  Prompts().Beep();
}

void TServerWindow::ReleaseNetwork() {
  for (TServerWindow* other : ServerWindows()) {
    if (other == this) continue;
    std::string a = other->FNetworkName, b = FNetworkName;
    UpperCaseAscii(a);
    UpperCaseAscii(b);
    if (a == b) return;
  }
  NotifyDisplay().RemoveNetwork(FNetworkName);
}

}  // namespace vemba
