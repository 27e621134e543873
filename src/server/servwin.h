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
//   servwin_ctcp.cpp      CTCP answers and the CTCP flood guard
//   chanlist.cpp          the channel listing (321, 322, 323) and its panel

#include "server/command_sender.h"
#include "server/logfile.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "server/ircline.h"
#include "server/isupport.h"
#include "server/message_codes.h"
#include "server/option32.h"
#include "server/user_popup.h"
#include "server/variables.h"
#include "server/window_kind.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QObject;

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
  virtual int LastError() const = 0;  // error carried by the current notification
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
  // OnWrite: the socket takes data again after a send that would block.
  std::function<void()> OnConnect, OnDisconnect, OnRead, OnWrite, OnTimeOut;
  std::function<void(int Code)> OnInfo;
};

// Makes the link of a new connect attempt (the socket component by default).
using TServerLinkFactory = std::function<std::unique_ptr<TServerLink>(TServerLinkEvents Events)>;
// Null goes back to the socket component.
void SetServerLinkFactory(TServerLinkFactory Factory);
std::unique_ptr<TServerLink> MakeClientSocketLink(TServerLinkEvents Events);

// One parsed server line as the handlers see it. The views point into the
// received line, which lives as long as the handler runs.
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
  // --- window operations of the commands (servwin_commands*.cpp) ---
  // Closes the form; it is deleted once control is back in the main loop.
  virtual void CloseWindow() {}
  virtual void SetWindowState(int State) { (void)State; }  // 0 normal, 1 minimized, 2 maximized
  virtual void ClearView() {}
  // Whether the form is the active window, and a change of FActivity that
  // the main window's tab bar shows.
  virtual bool IsActiveWindow() const { return false; }
  virtual void ActivityChanged() {}
  // The connection's options changed: the status view takes its glyphs,
  // font and scroll-back length again, the command line the view's font.
  virtual void ApplyOptions() {}
  // The user's popup items (FPopupMenu) were built anew.
  virtual void UserPopupChanged() {}
  // --- the channel list panel (chanlist.cpp) ---
  // A listing's progress: Maximum above 0 shows the gauge at Position,
  // -1 hides it.
  virtual void ChannelListProgress(int Position, int Maximum) { (void)Position, (void)Maximum; }
  // ChannelListItems or ChannelListHeader changed; Show brings the panel
  // into view.
  virtual void ChannelListChanged(bool Show) { (void)Show; }
  // The outermost running command or pump has returned (a deletion the
  // form held back can go now).
  virtual void CommandsReturned() {}
  // A LINKS listing ended (the replies, the latest first): false when the
  // view shows no links tree, and the status view lists them instead.
  virtual bool ShowLinkWindow(const std::deque<std::string>& Lines) { return (void)Lines, false; }
};

// Services of the program around the server windows; every default does
// nothing, so a window works without them.
class TServerHost {
 public:
  virtual ~TServerHost() = default;
  virtual void SetBusy(bool Busy) { (void)Busy; }
  // Opens or closes the window's server log (by default its own MaintainLog).
  virtual void MaintainLog(TServerWindow& Server, bool Open);
  // A line of the receive path offered to the /CALLBACK script of its
  // command word; false hides the line. By default the script runs for the
  // server window with "0" = Line, and a result of 0 hides the line.
  virtual bool RunMessageCallback(TServerWindow& Server, const std::string& Script, const std::string& Line);
  // The main window tiles (else cascades) its windows; the program ends
  // once the running command has returned.
  virtual void ArrangeWindows(bool Tile) { (void)Tile; }
  virtual void ExitProgram() {}
  // Runs a command line that the built-in entry does not take.
  virtual bool ExecuteCommand(TServerWindow& Server, TCommandSender Sender, std::string& Line) {
    return (void)Server, (void)Sender, (void)Line, false;
  }
};
void SetServerHost(TServerHost* Host);
TServerHost& ServerHost();

// === Server message hand-overs (servwin_messages*.cpp) =======================

// The variables an alias, event or script runs with. Each is set on its
// own: a value is never joined into a text that is split again, so a value
// from a server or peer cannot hold another variable.
using TCommandVariables = TVariableList;

// Look-ups by lower-cased nick, oldest first.
using TDeferredByNick = std::vector<std::pair<std::string, std::unique_ptr<TDeferredCommands>>>;

// The channel count of the last 254 reply of any connection.
extern int32_t NetworkChannelCount;

// What a window look-up by name found: a conversation window of the
// connection, or a server window.
class TTargetWindow;
struct TRouteTarget {
  bool Conversation = false;
  TServerWindow* Server = nullptr;
  TTargetWindow* Window = nullptr;  // the conversation window, when the look-up knows it
  bool Found() const { return Conversation || Server; }
};

// Where the message handlers deliver what is not a status line: the
// conversation windows (channel events and private text), the window
// factory, the user's events, the ignore list, the CTCP answers and the
// look-up continuations. The default knows no conversation window: the
// handlers then take their no-window paths, and what only a window would
// have shown (a kick, a private message) goes to the status view.
class TMessageRouter {
 public:
  virtual ~TMessageRouter() = default;
  virtual TRouteTarget Find(TServerWindow& Server, const std::string& Name);
  virtual void ProcessEvent(TServerWindow& Server, const std::string& Name, int Code, const std::string& Nick,
                            const std::string& Address, const std::string& Text);
  virtual void ProcessText(TServerWindow& Server, const std::string& Name, int Code, const std::string& Nick,
                           const std::string& Address, const std::string& Text);
  // Every conversation window of the connection.
  virtual void ProcessEventAll(TServerWindow& Server, int Code, const std::string& Nick,
                               const std::string& Address, const std::string& Text);
  // Frees the window at once, without a PART.
  virtual void FreeWindow(TServerWindow& Server, const std::string& Name);
  virtual void FreeAllWindows(TServerWindow& Server);
  // A new conversation window (a channel, a query, the shared messages
  // window or a display window); a channel window tiles the frame when the
  // AutoTile option says so.
  virtual bool NewWindow(TServerWindow& Server, const std::string& Name, TWindowKind Kind, TWindowMode Mode);
  virtual bool ActiveChildMaximized();
  // The channel window applies a 324 reply; false without one.
  virtual bool SetChannelModes(TServerWindow& Server, const std::string& Name, const std::string& Modes);
  // The channel window takes a NAMES list: -1 there is none, 0 its first
  // list, 1 it had names before.
  virtual int FillNamesList(TServerWindow& Server, const std::string& Name,
                            const std::vector<std::string>& Names);
  // Raises a server event; returns whether the default action stays on.
  virtual bool FireServerEvent(TServerWindow& Server, const std::string& EventName, const std::string& Nick,
                               const std::string& Address, const std::string& Channel,
                               const TCommandVariables& ExtraVars, const std::string& Text);
  virtual bool IsIgnoredAddress(TServerWindow& Server, const std::string& Mask);
  // The CTCP answers; true when the line was consumed. Code may become 0
  // (an action) or 25 (a sound).
  virtual bool HandleCtcp(TServerWindow& Server, int& Code, const std::string& UserHost, bool Ignored,
                          std::string& Text, const std::string& Target, const std::string& Nick);
  virtual void RunDeferred(TServerWindow& Server, const TDeferredCommands& Commands);
  // The window whose tab is current, as a handle that the router alone
  // looks into (it may name a window that has gone since), and what it is.
  virtual QObject* CurrentWindow();
  virtual TRouteTarget WindowKind(QObject* Window);
  virtual void ProcessTextIn(QObject* Window, int Code, const std::string& Nick, const std::string& Address,
                             const std::string& Text);
  // A new message window must not take the focus: mark its unseen text and,
  // while the application is active (or always, without CheckActive), make
  // Remembered active again.
  virtual void KeepFocus(TServerWindow& Server, const std::string& Name, QObject* Remembered,
                         bool CheckActive);
  // What a conversation window would have shown, when there is none.
  virtual void Undelivered(TServerWindow& Server, const std::string& Name, int Code, bool IsText,
                           const std::string& Nick, const std::string& Address, const std::string& Text);
  // The connection's options changed: every conversation window of Server,
  // those in the frame first, then the torn-off ones, lays itself out again.
  virtual void ArrangeLayouts(TServerWindow& Server) { (void)Server; }
  // Server is being destroyed: whatever is kept for it by its address goes,
  // so that a later window at that address starts afresh.
  virtual void ServerWindowGone(TServerWindow& Server) { (void)Server; }
};
void SetMessageRouter(TMessageRouter* Router);  // null: the default
TMessageRouter& MessageRouter();

// === end of the server message hand-overs =====================================
// === Conversation windows, automation and the command interpreter ==========
// (servwin_commands*.cpp, servwin_events.cpp)

// A conversation window as its server window sees it. The conversation
// windows register themselves (RegisterTargetWindow) while they exist, so
// that the server window can find them by name, hand them server lines and
// broadcast typed input to them, without knowing their widgets.
class TTargetWindow {
 public:
  virtual ~TTargetWindow() = default;
  virtual TServerWindow* ServerWindow() const = 0;
  virtual std::string Target() const = 0;  // channel, nick, "DCC-" + nick, or a display name
  virtual TWindowKind Kind() const = 0;
  // The caption; its first word (cut at NUL or blank) is the window's name.
  virtual std::string Caption() const { return Target(); }
  // Taken out of the MDI frame: looked at before the MDI children.
  virtual bool TornOff() const { return false; }
  // A channel event by command code or numeric reply, and a private text.
  virtual void ProcessEvent(int Code, const std::string& Nick, const std::string& Address,
                            const std::string& Text) {
    (void)Code, (void)Nick, (void)Address, (void)Text;
  }
  virtual void ProcessText(int Code, const std::string& Nick, const std::string& Address,
                           const std::string& Text) {
    (void)Code, (void)Nick, (void)Address, (void)Text;
  }
  // One typed line: "/" lines go to the interpreter, others to the target.
  virtual void HandleInput(const std::string& Text, bool AddToHistory) { (void)Text, (void)AddToHistory; }
  virtual void AddLine(const std::string& Text) { (void)Text; }
  // The window's close operation; the window goes only when control is
  // back in the main loop.
  virtual void CloseWindow() {}
  virtual void SetWindowState(int State) { (void)State; }  // 0 normal, 1 minimized, 2 maximized
  virtual void ClearView() {}
  // Closing with the server window: may the window close, and forget that
  // the channel is joined so that it sends no PART.
  virtual bool CloseQuery() { return true; }
  virtual void ClearJoined() {}
  // /CHANMODE from this window: a channel window opens its mode dialog.
  virtual void ChannelModeDialog() {}
  // Command lines of a popup item or a function key's alias, run as an
  // alias for this window.
  virtual void RunPopupCommand(const std::vector<std::string>& Lines) { (void)Lines; }
};
void RegisterTargetWindow(TTargetWindow* Window);
void UnregisterTargetWindow(TTargetWindow* Window);
// A registered window's caption changed: the registry looks its name up
// again (FindTargetWindow finds windows by name through an index).
void TargetWindowRenamed(TTargetWindow* Window);
// Every registered conversation window: torn-off windows first, then the
// others, each in the order they registered.
std::vector<TTargetWindow*> TargetWindows();
bool IsTargetWindow(const TTargetWindow* Window);

// What a server-window look-up found: a conversation window, or the server
// window itself.
struct TFoundWindow {
  TTargetWindow* Window = nullptr;
  TServerWindow* Server = nullptr;
  explicit operator bool() const { return Window || Server; }
};

// A /TIMER timer of the connection.
struct TUserTimer {
  std::string Command;
  std::string Name;                // "Timer" and a number
  TTargetWindow* Owner = nullptr;  // the conversation window it was typed in, if any
  std::unique_ptr<TTimerIterate> Timer;
};

// === end of the interpreter's seams =======================================

class TServerWindow {
 public:
  explicit TServerWindow(const std::string& ProfileFile, TServerView* View = nullptr);
  ~TServerWindow();
  TServerWindow(const TServerWindow&) = delete;
  TServerWindow& operator=(const TServerWindow&) = delete;

  // Every live server window, oldest first.
  static const std::vector<TServerWindow*>& ServerWindows();
  // Window is one of them (not one that was freed).
  static bool IsServerWindow(const TServerWindow* Window);

  void InitServerWindow();
  void SetView(TServerView* View) { FView = View; }
  TServerView* View() const { return FView; }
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
  // Leaves the server (a QUIT past the queue while connected) and connects
  // to Entry ("host:ports").
  void ChangeServer(const std::string& Entry);
  void ReconnectMessage();
  void ReleaseNetwork();
  void SetNewNick(const std::string& Nick);
  std::string EncodeUserMode() const;
  void DecodeUserMode(const std::string& Text, bool Reset);

  // --- Receive path -----------------------------------------------------------
  // Notified: called for a read notification, whose error the socket's
  // last-error field carries; false for bytes found waiting (ReadWaiting),
  // where that field holds whatever the last call left.
  void IRCClientSocketRead(bool Notified = true);
  // Reads what waits in the socket, without a notification: bytes that
  // came before registration, or while the parser was held.
  void ReadWaiting();
  // One received line (without its LF); one trailing CR is dropped.
  void ParseMessage(std::string& Line);
  // One received line without its LF and CR; the byte after Line must be a
  // NUL (as after a std::string's text or a line cut in place), since the
  // handlers read the parameters up to it.
  void ParseLine(std::string_view Line);
  // Cuts the buffered lines and parses each where it lies (nothing while
  // the parser is held).
  void CutLines();
  void HandleUnknown(TIrcMessage& Msg);

  // --- Outgoing queue ----------------------------------------------------------
  void ProcessCommand(TCommandSender Sender, const std::string& Line);
  void ExecuteCommand(TCommandSender Sender, std::string& Line);
  void SendRaw(std::string_view Line);
  // Also true while bytes wait for the socket, so that a writer that waits
  // for the queue does not outrun a server that reads slowly.
  bool OutQueuePending() const { return !FOutQueue.empty() || PendingOutputBytes() > 0; }
  void NoFloodTimerTimer();
  void ApplyWindowOptions();
  // The options dialog's values take the place of the live record, and the
  // windows show them.
  void SetOptions(const OptionsRecord& Options);
  // The connection's mask or nick list List (made when it has none); the
  // caller holds it while it adds entries, across prompts that may replace
  // the record.
  TOptionList OptionList(TOptionList OptionsRecord::*List);
  // The protection list acts from now on (a member was added to it).
  void EnableProtection() { FOptions.prEnabled = true; }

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

  // Read through RuntimeOptions(), written through SetRuntimeOption and
  // SetOptions.
 private:
  OptionsRecord FOptions;

 public:
  std::string FProfileFile;  // whole: a path that does not fit is refused before a window is made
  std::string FTag;

  std::unique_ptr<TServerLink> FSocket;
  std::string FServerHost;
  std::string FPort;
  std::string FPortList;
  std::string FNetworkName;                   // at most 25
  std::string FServerName = "Server/Status";  // at most 80
  std::string FNick;                          // at most 45
  std::string FAltNick;                       // at most 45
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

  // --- Notify list (servwin_notify.cpp) ---------------------------------------------
  // The notify check: an ISON of the notify list's nicks, marked as the
  // timer's.
  void NotificationTimer1Timer();
  // An ISON goes out: the check rests until its reply, or until the reply
  // time-out has passed, after which the next tick asks again.
  void IsonRequested();
  bool FNotifyReported = false;  // the first check's report is made
  TTimer IsonReplyTimer;
  static constexpr int IsonReplyTimeOutMs = 60000;

  // Receive path.
  std::vector<char> FReceiveBuffer;  // 16383 bytes read at most, plus a NUL
  TLineAssembler FLineBuffer;
  bool FInParse = false;
  // A read notification came while the parser was held and left its bytes
  // in the socket: the running read goes on once the parse returns.
  bool FReadDeferred = false;
  std::vector<std::pair<std::string, std::string>> FCallbacks;  // word -> script name
  // /CALLBACK: Word's script (an existing entry's name replaced), and its
  // removal (false when Word had none).
  void SetCallback(const std::string& Word, const std::string& Script);
  bool RemoveCallback(const std::string& Word);
  bool FLinksAsText = false;
  // The 364 lines of a listing without their leading blanks, the latest
  // first (the links tree is built from that order).
  std::deque<std::string> FLinkLines;
  TListCap FLinkLinesCap{"links list", MaxLinkLines};
  int FLinksListings = 0;          // /LINKS asked whose 365 has not come
  bool FLinksDonePending = false;  // WM_LINKSDONE is posted and has not run
  // /LINKS: a listing that starts while no other is under way drops what
  // an earlier one left.
  void BeginLinksListing();
  // WM_LINKSDONE: the collected lines are shown and dropped.
  void LinksCompleteMessage();
  // Whether a list the server fills takes one more entry (Count held);
  // the first refusal of a listing shows an Error line.
  bool AdmitListEntry(TListCap& Cap, size_t Count);
  std::string FSocksReply;  // the proxy's reply as far as it has come
  bool FIsonByTimer = false;

  // Outgoing queue.
  std::deque<std::string> FOutQueue;
  TListCap FOutQueueCap{"outgoing queue", MaxOutQueueLines};  // until it runs dry
  // Bytes the socket has not taken yet, in order: whole lines are added at
  // the end, and the line at the front may be partly sent. The write
  // notification sends the rest; the connection's end drops it.
  std::string FPendingOutput;
  std::size_t FPendingSent = 0;  // bytes at the front already sent
  bool FDroppingOutput = false;  // the drop has been reported
  bool FFlushing = false;
  static constexpr std::size_t PendingOutputLimit = std::size_t(1) << 20;
  std::size_t PendingOutputBytes() const { return FPendingOutput.size() - FPendingSent; }
  void IRCClientSocketWrite();
  void ClearPendingOutput();
  TTimer NoFloodTimer;
  TTimer NotificationTimer;
  TTimer Dcctimer;
  int32_t FFloodCount = 0;
  int32_t FFloodLimit = 0;
  int32_t FKeepAliveTicks = 0;

  // === Server message handlers' state (servwin_messages*.cpp) ================
  TISupport FISupport;                                   // from the server's 005 replies
  std::unique_ptr<std::vector<std::string>> FNamesList;  // 353 ... 366, sorted
  TListCap FNamesListCap{"names list", MaxNamesListEntries};
  TDeferredByNick FPendingLookups;  // WHOIS look-ups
  std::deque<std::unique_ptr<TDeferredCommands>> FPendingWho;
  TDeferredByNick FPendingUserhost;
  bool FDebug = false;  // /SET DEBUG: error replies show the sender
  void RunLookupContinuation(TDeferredByNick& List, size_t Index, const TCommandVariables& Vars);
  // Sends "WHOIS " + Nick and keeps Continuation, which runs as an alias
  // for this window once the reply is in (with $nick, $ident, $address).
  void LookupHostCommand(const std::string& Nick, const std::string& Continuation);
  // The address look-up of the other subsystems: Command (all pass
  // "/WHOIS") + " " + Nick runs as a command, and Continuation runs for
  // TargetName once the WHOIS reply is in.
  void LookupAddress(const std::string& Nick, const std::string& Command, const std::string& Continuation,
                     const std::string& TargetName);
  // The channel list's filter (/LIST and the filter dialog): the channel
  // mask in upper case, the topic mask, the member counts (-1 no limit).
  std::string FListChannelMask;
  std::string FListTopicMask;
  int32_t FListMinMembers = -1;
  int32_t FListMaxMembers = -1;
  // The end of a connection: look-ups, a half-received names list and the
  // server's announcements are dropped.
  void ClearPendingLookups();
  // === end of the handlers' state ============================================
  // === CTCP answers and the CTCP flood guard (servwin_ctcp.cpp) ==============
  // One sender host's latest CTCP request (milliseconds of the tick count).
  struct TCTCPTracker {
    explicit TCTCPTracker(uint32_t Tick) : LastTick(Tick) {}
    bool Ignoring = false;
    uint32_t LastTick = 0;
  };
  // A PRIVMSG (Code 1) or NOTICE (Code 2) framed by \x01: answers requests,
  // shows replies to the user's own. True: the line was consumed. Text is
  // emptied whenever the line is finished; Code becomes 0 for an action and
  // 25 for a sound or media request, whose rest of text the caller shows.
  bool HandleCTCP(int& Code, const std::string& UserHost, const std::string& Nick, const std::string& Target,
                  std::string& Text, bool Ignored);
  // True: the request from UserHost is to be dropped.
  bool CTCPCheckFlooding(const std::string& UserHost);
  // The connection's sound and media player (Requester empty: a local play).
  void PlayMedia(std::string Requester, const std::string& UserHost, const std::string& Target,
                 std::string& FileName, bool RaiseNoSound);
  // "VEMBA32:WIN 95/WIN NT:" + release + ":" + build date as yy.mm.dd.
  static std::string CTCPVersionText();
  std::vector<std::pair<std::string, TCTCPTracker>> FCTCPTrackers;  // sender host -> tracker, unsorted
  bool DisableCTCPChecked = false;  // the "Disable CTCP" menu item: requests are shown, not answered
  // DCC and bio offers waiting for Dcctimer: "nick!user@host" + " " + offer.
  std::vector<std::string> FDccOffers, FBioOffers;
  static constexpr size_t MaxPendingOffers = 64;
  // An offer is being carried out (its question may be on screen): the
  // timer's ticks do nothing meanwhile (dcc_offers.cpp).
  bool DccBusy = false;
  void DCCTimerTimer();
  // Moves the oldest DCC (or bio) offer to Entry; false when none waits.
  bool TakeOffer(bool Bio, std::string& Entry);
  // The offer timer runs again exactly when an offer waits.
  void ResumeOfferTimer();
  // A handler carries out an offer: the timer rests (DccBusy) until
  // ReleaseOffers, which lets it run again when an offer waits.
  void HoldOffers();
  void ReleaseOffers();
  // The tick count the flood guard reads; null: the system's.
  std::function<uint32_t()> FTickCount;
  // === end of the CTCP block ===================================================
  // === Command interpreter and server events (servwin_commands*.cpp,
  // servwin_events.cpp) =======================================================
  // The sender's kind; a conversation or server window that is not
  // registered (one being destroyed, or freed) counts as no window.
  static TSenderKind SenderKind(TCommandSender Sender);
  bool FireServerEvent(const std::string& EventName, const std::string& Nick, const std::string& Address,
                       const std::string& Channel, const TCommandVariables& ExtraVars, const char* Text,
                       bool& DoDefault);
  TFoundWindow FindTargetWindow(const std::string& Name, bool Dcc = false) const;
  void BroadcastCommand(bool ToServers, bool ToChannels, const std::string& Text, bool ToAllWindows);
  bool IsIgnoredAddress(const std::string& Address, bool StrictNick) const;
  void UserTimerExec(TTimer* Timer);
  void UserTimerFinished(TTimer* Timer);
  // Runs an alias body for a command with the words of Rest as parameters.
  void RunCommandAlias(TCommandSender Sender, const std::vector<std::string>& Body, const std::string& Rest);
  // Runs command lines as an alias for Sender: the first pass, then the
  // second while this window (and SenderWindow, when given) is still there:
  // the first pass may close either.
  void RunAliasLines(TCommandSender Sender, const std::vector<std::string>& Lines,
                     const std::string& TargetName, TCommandVariables& Vars,
                     const TTargetWindow* SenderWindow = nullptr);
  // The user's items of the status view's popup menu, and a click on the
  // item with index Tag (servwin_events.cpp).
  void BuildUserPopup();
  void UserPopupClick(int Tag);
  // The target name an alias or script of a command expands with.
  std::string CommandTargetName(TCommandSender Sender) const;
  // Alive while the window is; a command checks it after anything that can
  // pump messages or run other commands.
  std::weak_ptr<const TServerWindow> LifeGuard() const { return FLifeGuard; }
  // Close operation of the window (/CLOSE); the view closes the form, which
  // goes once control is back in the main loop.
  void CloseWindow();
  // Closes this connection's conversation windows except DCC chats; false
  // when one refuses.
  bool CloseChannelWindows();
  void SetWindowState(int State);
  void ClearView();
  int CommandDepth() const { return FCommandDepth; }
  // The outermost running command or pump has returned: sockets released
  // meanwhile can go now.
  void DepthEnded();

  // The connection's live settings.
  const OptionsRecord& RuntimeOptions() const { return FOptions; }
  // The record itself, for tests that arrange a whole record before each
  // case of a table; the program writes through the setters.
  OptionsRecord& OptionsForTesting() { return FOptions; }
  // A run-time change of one setting (/SET, a check that holds one for its
  // length), never saved to the profile; ApplyWindowOptions shows the
  // changes that need it. Every write from outside the window comes here.
  template <class T, class V>
  void SetRuntimeOption(T OptionsRecord::*Field, V&& Value) {
    FOptions.*Field = std::forward<V>(Value);
  }
  bool DebugReplies() const { return FDebug; }
  void SetDebugReplies(bool On) { FDebug = On; }
  void SetVerbose(bool On) { FVerbose = On; }
  void SetWindowTag(const std::string& Tag) { FTag = Tag.substr(0, 25); }
  void SetCTCPDisabled(bool On) { DisableCTCPChecked = On; }

  std::vector<TUserTimer> UserTimers;
  std::vector<std::unique_ptr<TTimerIterate>> FFinishedTimers;  // stopped, freed later
  void ReleaseUserTimer(std::vector<TUserTimer>::iterator Entry);
  // The timer named Name (exact), or null.
  TUserTimer* FindUserTimer(const std::string& Name);
  // A new timer Name running Command for Owner (null: this window) every
  // IntervalMs, Ticks times (-1: until stopped); it is enabled.
  TUserTimer& AddUserTimer(const std::string& Name, const std::string& Command, TTargetWindow* Owner,
                           int IntervalMs, int Ticks);
  // Every timer owned by Window goes, each with its Notice line.
  void KillWindowTimers(const TTargetWindow* Window);
  std::vector<std::string> FPopupCommands;
  TPopupMenuItems FPopupMenu;  // the items whose tags index FPopupCommands
  int FCommandDepth = 0;

  // Status view, server log and posted status lines (servwin_log.cpp).
  void MaintainLog(bool Open);
  // Queues a status line from another window and posts WM_SERVERTEXT, so
  // it shows once control is back in the loop (Break adds the separator).
  void PostServerText(const std::string& Text, bool Break);
  void PostedDisplay(WPARAM wParam, LPARAM lParam);
  void Logservertofile1Click() { MaintainLog(!FLogging); }
  bool FActivity = false;
  bool FLogging = false;
  std::string FLogFileName;
  std::deque<std::pair<std::string, bool>> FPostedTexts;
  TLogFile FLogFile;
  void WriteLogLine(const std::string& Text) { FLogFile.WriteLine(Text); }
  // The command line's history (oldest first, the last 10) and the entry
  // shown while browsing it (-1: none).
  std::deque<std::string> FCmdHistory;
  int FHistoryIndex = -1;
  void NoteActivity(char Type, bool PChar);
  // The alias and event files of the profile: [Main] "Aliases" and
  // "Events", by default "aliases.irc" and "events.ini" in the program's
  // folder (servwin_log.cpp).
  void LoadServerScripts(bool Save);
  // The editors switched the window to another alias or event file.
  void SetAliasFile(const std::string& FileName) { FAliasFile = FileName; }
  void SetEventFile(const std::string& FileName) { FEventFile = FileName; }
  std::string FAliasFile, FEventFile;
  std::shared_ptr<const TServerWindow> FLifeGuard{this, [](const TServerWindow*) {}};
  // === end of the interpreter block ==========================================
  // === Channel list panel (chanlist.cpp) ========================================
  std::unique_ptr<std::vector<std::string>> FChannelListEntries;  // a listing under way
  int FChannelListCount = 0;                                      // entries of that listing so far
  TListCap FChannelListCap{"channel list", MaxChannelListEntries};
  std::vector<std::string> ChannelListItems;  // the panel's entries, sorted
  std::string ChannelListHeader = "List of Channels";
  void ShowChannelList();
  // The connection ended: a listing under way is dropped.
  void AbandonChannelListing();
  void ClearChannelList();
  void ListBtnClick();
  // The channel of the entry at Index (-1: none selected).
  bool SelectedChannelName(int Index, std::string& Name) const;
  // Command and the channel at Index, for this window; nothing without one.
  void RunOnChannel(int Index, const std::string& Command);
  // === end of the channel list block ==========================================

  static constexpr int ReadSize = 16383;
  // What one read notification takes at most before the loop runs again
  // (the socket notifies again for the rest): so many bytes, or a frame's
  // time when the handlers are slow. Each return to the loop costs, so a
  // burst is taken in large steps.
  static constexpr std::size_t ReadBudget = std::size_t(1) << 20;
  static constexpr int ReadTimeSliceMs = 16;
  int FReadTimeSliceMs = ReadTimeSliceMs;  // a test under load lifts it
  // The form was closed; the window goes once its running calls return.
  bool FWindowClosed = false;
  // True when the window went, or was closed, while a call let messages run
  // (Guard taken before it): the caller stops there.
  static bool ClosedMeanwhile(const std::weak_ptr<const TServerWindow>& Guard) {
    auto window = Guard.lock();
    return !window || window->FWindowClosed;
  }

 private:
  // A status line of message type Type.
  void ShowLine(char Type, const std::string& Text) {
    std::string line(1, Type);
    line += Text;
    DisplayMessage(line);
  }
  void ShowError(const std::string& Text) { ShowLine('\x0f', Text); }
  // The notify check's report of a timer ISON reply (servwin_notify.cpp).
  void ReportNotifyChange(const std::vector<std::string>& Nicks);
  // 0 nothing, 1 a WHOIS sent, 2 an address look-up started, 3 both.
  int NotifyFollowUp(const std::string& Nick);
  // True when the line went to this window's status view.
  bool ShowNotifyLine(const std::string& Text);
  void StateChanged();
  bool SocketConnected() const;
  // Every byte for the server goes through here, in order: queued lines,
  // registration, the keep-alive and the SOCKS request.
  void SendToSocket(const std::string& Bytes);
  void FlushPendingOutput();
  void WriteRegistrationLine(const std::string& Text);
  void SendNickRetry();
  void Logon();
  void ReleaseSocketLater();
  // Freed sockets go from the message loop, never from inside one of their
  // own handlers.
  void PostReleaseSockets();
  // A send or receive failed and the socket layer closed the socket: once
  // the loop runs, the connection is lost as if the server had closed it.
  void PostLinkLost();
  void PostReadWaiting();
  LRESULT WindowProc(UINT Msg, WPARAM wParam, LPARAM lParam);
  void ReadAndParse(const std::weak_ptr<const TServerWindow>& Guard, int Error);
  // Lets messages run, then posts WM_RECONNECT (a connect failed).
  void ReconnectLater();
  // Fills Msg from Split, a split of Line, routes it and hands it on.
  void ParseSplitLine(std::string_view Line, const TIrcLine& Split, TIrcMessage& Msg);
  void Dispatch(TIrcMessage& Msg);
  bool OfferToCallback(const TIrcMessage& Msg);
  void AbandonAttempt();
  // With SOCKS on: Host and Port become the proxy's, and true.
  bool SocksProxy(std::string& Host, int& Port) const;
  bool SendSocks4Request();
  void ReadSocksReply();

  TServerView* FView = nullptr;
  HWND FHandle = NullWindow;
  std::vector<std::unique_ptr<TServerLink>> FReleasedSockets;
};

// Counts a running command (or a nested message loop) in a window, as long
// as the window lives: while the count is above zero the form defers its
// deletion, so a window closed meanwhile outlives the caller.
class TCommandDepth {
 public:
  explicit TCommandDepth(TServerWindow& Server) : FServer(Server), FGuard(Server.LifeGuard()) {
    ++FServer.FCommandDepth;
  }
  ~TCommandDepth() {
    if (!FGuard.expired() && --FServer.FCommandDepth == 0) FServer.DepthEnded();
  }
  TCommandDepth(const TCommandDepth&) = delete;
  TCommandDepth& operator=(const TCommandDepth&) = delete;

 private:
  TServerWindow& FServer;
  std::weak_ptr<const TServerWindow> FGuard;
};

// Parses a server entry of ConnectionCombo: the host, ended by a blank, ":"
// or ";", then the port list, ended by a blank, "(", ":", ";" or "[".
void SplitServerEntry(const std::string& Entry, std::string& Host, std::string& PortList);
// Cuts the first port (up to ",") from PortList.
std::string CutFirstPort(std::string& PortList);

}  // namespace vemba
