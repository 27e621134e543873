#pragma once
// TServerWindow: the status window of one IRC connection and the owner of
// everything that belongs to it. This class holds the connection's state and
// protocol logic and no widgets: the form shows it through TServerView, and
// program-wide services (busy count, notify window, log) come through
// TServerHost. Member functions are spread over files by concern:
//   servwin.cpp           creation, display, small state routines
//   servwin_connect.cpp   connecting, registration, logon, closing
//   servwin_receive.cpp   reading, line cutting, parsing and dispatch
//   servwin_queue.cpp     the outgoing queue, pacing and keep-alive
//   servwin_handlers.cpp  the server message handlers
//   servwin_commands.cpp  the command entry

#include "platform/messages.h"
#include "platform/timers.h"
#include "server/ircline.h"
#include "shell/option32.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vemba {

class TServerWindow;

// The connection of a server window as the window uses it: the socket
// component and its socket object behind one narrow face, so the window's
// protocol logic runs the same over a real socket and over a test's fake.
// Operations that fail raise an exception whose message is the socket
// layer's error text.
class TServerLink {
 public:
  virtual ~TServerLink() = default;
  // Starts a connect; the outcome arrives as OnConnect, OnTimeOut or an
  // exception from here (a failed look-up).
  virtual void Open(const std::string& HostOrAddress, bool IsAddress, int Port, int TimeOutSeconds) = 0;
  virtual bool HasSocket() const = 0;  // the socket object exists
  virtual bool Connected() const = 0;
  virtual int LastError() const = 0;   // error carried by the current notification
  virtual bool Cancelled() const = 0;
  virtual void SetCancelled(bool On) = 0;
  virtual int Send(const char* Data, int Count) = 0;
  virtual int Receive(char* Buffer, int Count) = 0;
  virtual int BytesWaiting() = 0;
  virtual void Close() = 0;
  virtual std::string LocalHostName() = 0;
  virtual std::string LocalAddress() = 0;
  virtual uint32_t LocalAddr() = 0;
  virtual int LocalPort() = 0;
  virtual std::string PeerAddress() = 0;
  virtual int PeerPort() = 0;
  virtual std::string PeerHostName() = 0;
  virtual std::string WinSockDescription() = 0;
};

// The events a link reports to its window.
struct TServerLinkEvents {
  std::function<void()> OnConnect, OnDisconnect, OnRead, OnTimeOut;
  std::function<void(int Code)> OnInfo;
};

// Makes the link of a new connect attempt (the socket component by default).
using TServerLinkFactory = std::function<std::unique_ptr<TServerLink>(TServerLinkEvents Events)>;
// Null goes back to the socket component.
void SetServerLinkFactory(TServerLinkFactory Factory);
std::unique_ptr<TServerLink> MakeClientSocketLink(TServerLinkEvents Events);

// Freed sockets of a window are released from the message loop, never from
// inside one of their own handlers.
constexpr UINT WM_RELEASESOCKET = WM_USER + 1043;
// Reads what waited in the socket while the connection was not registered.
constexpr UINT WM_READWAITING = WM_USER + 1044;
// A send or receive failed and the socket layer closed the socket: the
// connection is lost as if the server had closed it.
constexpr UINT WM_LINKLOST = WM_USER + 1045;

// One parsed server line as the handlers see it. The views point into the
// window's per-line buffer and live as long as the handler runs.
struct TIrcMessage {
  std::string_view Prefix;    // the whole prefix without its ":"
  std::string_view Nick;      // at most 45; empty without a prefix
  std::string_view UserHost;  // at most 80; empty without a prefix
  std::string Command;        // upper-cased by the look-up
  int32_t Numeric = 0;        // the command word's value when it is a number
  const char* Rest = "";      // the parameters; handlers move it token by token
  TIrcRoute Route = TIrcRoute::Unknown;
};

// The form side of a server window.
class TServerView {
 public:
  virtual ~TServerView() = default;
  // A line for the status view (the text view's Add and AddLine).
  virtual void AddLine(const std::string& Text) = 0;
  virtual void AddPCharLine(const std::string& Text) { AddLine(Text); }
  // Caption, buttons or the socket state text changed.
  virtual void StateChanged() {}
  virtual void FocusCommandLine() {}
};

// Services of the program around the server windows; every default does
// nothing, so a window works without them.
class TServerHost {
 public:
  virtual ~TServerHost() = default;
  virtual void SetBusy(bool Busy) { (void)Busy; }
  virtual void AddNetworkLines(TServerWindow& Server) { (void)Server; }
  virtual void RemoveNetwork(const std::string& Network) { (void)Network; }
  virtual void MaintainLog(TServerWindow& Server, bool Open) { (void)Server, (void)Open; }
  virtual bool CloseChannelWindows(TServerWindow& Server) { return (void)Server, true; }
  // A line of the receive path offered to the /CALLBACK script of its
  // command word; false hides the line.
  virtual bool RunMessageCallback(TServerWindow& Server, const std::string& Script, const std::string& Line) {
    return (void)Server, (void)Script, (void)Line, true;
  }
  // Runs a command line that the built-in entry does not take.
  virtual bool ExecuteCommand(TServerWindow& Server, void* Sender, std::string& Line) {
    return (void)Server, (void)Sender, (void)Line, false;
  }
};
void SetServerHost(TServerHost* Host);
TServerHost& ServerHost();

class TServerWindow {
 public:
  explicit TServerWindow(const std::string& ProfileFile, TServerView* View = nullptr);
  ~TServerWindow();
  TServerWindow(const TServerWindow&) = delete;
  TServerWindow& operator=(const TServerWindow&) = delete;

  // Every live server window, oldest first.
  static const std::vector<TServerWindow*>& ServerWindows();

  void InitServerWindow();
  void SetView(TServerView* View) { FView = View; }
  HWND Handle() const { return FHandle; }

  // --- Status view ---------------------------------------------------------
  void DisplayMessage(const std::string& Text);
  void DisplayMessageBreak(const std::string& Text);
  void DisplayPChar(const std::string& Text);

  // --- Connection and registration ------------------------------------------
  void ConnectBtnClick();
  void DisconnectBtnClick();
  void IRCClientSocketConnect();
  void IRCClientSocketDisconnect();
  void IRCClientSocketTimeOut();
  void IRCClientSocketInfo(int Code);
  void RegisteronNetwork();
  void CloseConnection();
  void ReconnectMessage();
  void ReleaseNetwork();
  void SetNewNick(const std::string& Nick);
  std::string EncodeUserMode() const;
  void DecodeUserMode(const std::string& Text, bool Reset);

  // --- Receive path -----------------------------------------------------------
  void IRCClientSocketRead();
  void ParseMessage(std::string& Line);
  void HandleUnknown(TIrcMessage& Msg);

  // --- Outgoing queue ----------------------------------------------------------
  void ProcessCommand(void* Window, const std::string& Line);
  void ExecuteCommand(void* Sender, std::string& Line);
  void SendRaw(std::string_view Line);
  bool OutQueuePending() const { return !FOutQueue.empty(); }
  void NoFloodTimerTimer();
  void ApplyWindowOptions();

  // --- Server message handlers ---------------------------------------------------
  void HandlePrivmsg(TIrcMessage& Msg);
  void HandleJoin(TIrcMessage& Msg);
  void HandlePart(TIrcMessage& Msg);
  void HandleQuit(TIrcMessage& Msg);
  void HandleMode(TIrcMessage& Msg);
  void HandleNick(TIrcMessage& Msg);
  void HandlePing(TIrcMessage& Msg);
  void HandleKick(TIrcMessage& Msg);
  void HandleWallops(TIrcMessage& Msg);
  void HandleTopic(TIrcMessage& Msg);
  void HandleInvite(TIrcMessage& Msg);
  void HandleWelcome(TIrcMessage& Msg);
  void HandleUserMode(TIrcMessage& Msg);
  void HandleUserhost(TIrcMessage& Msg);
  void HandleIson(TIrcMessage& Msg);
  void HandleAwayReply(TIrcMessage& Msg);
  void HandleWhoisIdle(TIrcMessage& Msg);
  void HandleListStart(TIrcMessage& Msg);
  void HandleListEntry(TIrcMessage& Msg);
  void HandleListEnd(TIrcMessage& Msg);
  void HandleChannelMode(TIrcMessage& Msg);
  void HandleCreationTime(TIrcMessage& Msg);
  void HandleTopicReply(TIrcMessage& Msg);
  void HandleTopicSetBy(TIrcMessage& Msg);
  void HandleInviting(TIrcMessage& Msg);
  void HandleWhoReply(TIrcMessage& Msg);
  void HandleNames(TIrcMessage& Msg);
  void AddLinkLine(TIrcMessage& Msg);
  void HandleLinksDone(TIrcMessage& Msg);
  void HandleEndOfNames(TIrcMessage& Msg);
  void HandleBanList(TIrcMessage& Msg);
  void HandleErrorReply(TIrcMessage& Msg);
  void HandleNickInUse(TIrcMessage& Msg);
  void HandleNumeric(TIrcMessage& Msg);

  // Called with every parsed line before its handler (tests and traces).
  std::function<void(const TIrcMessage&)> OnDispatch;
  // When set and true for a line, the line's handler is not called.
  std::function<bool(TIrcMessage&)> OnIntercept;

  // --- State (the form binds these) --------------------------------------------
  std::string Caption = "Server/Status";
  std::string ConnectBtnCaption = "Connect";
  bool ConnectBtnEnabled = false;
  bool DisconnectBtnEnabled = false;
  bool ListBtnEnabled = false;
  bool ModeBtnEnabled = false;
  std::string SocketInfoText = "Inactive";
  bool Logservertofile1Checked = false;
  std::string NetworkText;                   // NetworkCombo
  std::string ConnectionText;                // ConnectionCombo
  std::vector<std::string> ConnectionItems;  // ConnectionCombo's list

  OptionsRecord FOptions;
  std::string FProfileFile;  // at most 79
  std::string FTag;

  std::unique_ptr<TServerLink> FSocket;
  std::string FServerHost;
  std::string FPort;
  std::string FPortList;
  std::string FNetworkName;                  // at most 25
  std::string FServerName = "Server/Status";  // at most 80
  std::string FNick;                         // at most 45
  std::string FAltNick;                      // at most 45
  bool FAltNickTried = false;
  std::string FPassword;  // at most 45
  std::string FUserName;  // at most 20
  std::string FRealName;  // at most 80
  std::string FLocalHost, FLocalIP;
  uint32_t FLocalAddr = 0;
  bool FModeInvisible = false, FModeServerMsg = false, FModeWallops = false, FModeOper = false;
  bool FConnecting = false;
  bool FSocksPending = false;
  bool FRegistered = false;
  bool FLoggedOn = false;
  bool FUserQuit = false;
  bool FReconnectNextPort = false;
  bool FVerbose = false;
  std::vector<std::string> FPendingJoins;
  std::vector<std::string> FNotifyOnline;

  // Receive path.
  std::vector<char> FReceiveBuffer;  // 16383 bytes read at most, plus a NUL
  TLineAssembler FLineBuffer;
  bool FInParse = false;
  std::vector<std::pair<std::string, std::string>> FCallbacks;  // word -> script name
  bool FLinksAsText = false;
  std::vector<std::string> FLinkLines;
  std::string FSocksReply;  // the proxy's reply as far as it has come
  bool FIsonByTimer = false;

  // Outgoing queue.
  std::deque<std::string> FOutQueue;
  TTimer NoFloodTimer;
  TTimer NotificationTimer;
  TTimer Dcctimer;
  int32_t FFloodCount = 0;
  int32_t FFloodLimit = 0;
  int32_t FKeepAliveTicks = 0;

  static constexpr int ReadSize = 16383;

 private:
  // A status line of message type Type.
  void ShowLine(char Type, const std::string& Text) {
    std::string line(1, Type);
    line += Text;
    DisplayMessage(line);
  }
  void ShowError(const std::string& Text) { ShowLine('\x0f', Text); }
  void StateChanged();
  bool SocketConnected() const;
  void SendToSocket(const std::string& Bytes);
  void WriteRegistrationLine(const std::string& Text);
  void SendNickRetry();
  void Logon();
  void ReleaseSocketLater();
  LRESULT WindowProc(UINT Msg, WPARAM wParam, LPARAM lParam);
  void CutLines();
  void Dispatch(TIrcMessage& Msg);
  bool OfferToCallback(const TIrcMessage& Msg);
  void AbandonAttempt();
  void ShowRaw(const TIrcMessage& Msg);
  // With SOCKS on: Host and Port become the proxy's, and true.
  bool SocksProxy(std::string& Host, int& Port) const;
  bool SendSocks4Request();
  void ReadSocksReply();

  TServerView* FView = nullptr;
  HWND FHandle = NullWindow;
  std::string FLine;  // the per-line buffer of ParseMessage
  std::vector<std::unique_ptr<TServerLink>> FReleasedSockets;
};

// Parses a server entry of ConnectionCombo: the host, ended by a blank, ":"
// or ";", then the port list, ended by a blank, "(", ":", ";" or "[".
void SplitServerEntry(const std::string& Entry, std::string& Host, std::string& PortList);
// Cuts the first port (up to ",") from PortList.
std::string CutFirstPort(std::string& PortList);

}  // namespace vemba
