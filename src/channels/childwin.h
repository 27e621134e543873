#pragma once
// TMessageWindow: the conversation window of a server connection (channel,
// query, the non-dedicated message window, DCC chat, display). This class
// holds the window's state and logic and no widgets; the form shows it
// through TMessageView. Member functions are spread over files by concern:
//   childwin.cpp         creation, target, caption, header, closing
//   childwin_names.cpp   the names list and its bookkeeping
//   childwin_modes.cpp   channel modes and the server's mode syntax (005)
//   childwin_events.cpp  ProcessEvent, topic and ban list
//   childwin_text.cpp    ProcessText, AddLine, AddLineStr
//   childwin_input.cpp   the input line: split, HandleInput, the keys
//                        (history, recent targets, function-key aliases),
//                        Tab completion, style codes
//   childwin_logging.cpp the window's log file
//   childwin_server.cpp  the seam to the server window: registry, events,
//                        window factory
//   childwin_playfile.cpp text file playback and its commands

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QtCore/qnamespace.h>

#include "platform/timers.h"
#include "server/alias_names.h"
#include "server/channel_operations.h"
#include "server/inputkeys.h"
#include "server/logfile.h"
#include "server/message_codes.h"
#include "server/servwin.h"

namespace vemba {

// The profile section that keeps a kind's default window size.
const char* KindSectionName(TWindowKind Kind);

// The target of the non-dedicated window, in the program's 8-bit text.
inline const std::string NonDedicatedTarget =
    "\xAB"
    "Messages"
    "\xBB";

// --- Channel mode syntax of a server (ISUPPORT, numeric 005) ----------------

// Which mode letters take a parameter and which nick prefixes the server
// uses. Without a 005 the RFC 1459 set holds: b, k always, l when set, o
// and v as member prefixes "@" and "+".
struct TChannelModeSyntax {
  std::string ListModes = "b";     // CHANMODES type A: parameter always
  std::string AlwaysParam = "k";   // type B: parameter always
  std::string SetParam = "l";      // type C: parameter when set
  std::string PrefixModes = "ov";  // PREFIX letters, highest first
  std::string PrefixChars = "@+";  // their symbols

  bool TakesParameter(char Letter, bool Plus) const;
  // The symbol of a member-prefix letter, or 0.
  char PrefixOf(char Letter) const;
  // The symbols that may lead a names entry: the server's and the common set.
  std::string AllPrefixChars() const;
};

// The eight channel mode flags with the key and the limit, as the mode
// dialog and a channel window hold them.
struct TChannelModes {
  bool M = false, I = false, N = false, T = false, S = false, K = false, L = false, P = false;
  std::string Key, Limit;
};
// "+" and the letters of the set flags in the order m, i, n, t, s, k, l, p;
// WithMinus adds "-" and the clear ones; a sign with no letter is dropped;
// then " " + key and " " + limit when not empty.
std::string ComposeModeString(const TChannelModes& Modes, bool WithMinus);

// --- Names list ---------------------------------------------------------------

struct TNameItem {
  std::string Text;                    // nick with "@"/"%"/... in front, "+" behind
  std::optional<std::string> Address;  // the TAddressObject: user@host, at most 80
};

// The nick of a names entry without its leading member prefixes and a
// trailing "+" (Prefixes: the symbols that count as prefixes).
std::string StripNickPrefix(std::string_view Item, std::string_view Prefixes = "~&@%+");

// One item of a names list with what keeps it in order and in the index.
struct TNameNode {
  TNameItem Item;
  uint64_t Seq = 0;     // arrival: orders items of equal text
  std::string Key;      // the bare nick, folded
  size_t HostSlot = 0;  // its place among the nodes of its address's host
};

// What a view of a names list is told, around each change, in the terms of
// a list model: the Begin call comes before the list changes, the End call
// after it.
class TNamesListener {
 public:
  virtual ~TNamesListener() = default;
  virtual void BeginInsert(int Row) = 0;
  virtual void EndInsert() = 0;
  virtual void BeginRemove(int Row) = 0;
  virtual void EndRemove() = 0;
  // The item at From goes to To (its row once moved).
  virtual void BeginMove(int From, int To) = 0;
  virtual void EndMove() = 0;
  virtual void Changed(int Row) = 0;
  virtual void BeginReset() = 0;
  virtual void EndReset() = 0;
};

// A names list kept sorted as the sorted list box keeps it: by ASCII text
// without regard to case, equal texts in the order they came. Every change
// touches one item, so it costs a binary search and a move of pointers; a
// nick is found through an index of the bare nicks folded to lower case,
// which holds each nick once: adding a nick that is present updates that
// item in place.
class TNamesList {
 public:
  TNamesList();
  ~TNamesList();
  TNamesList(const TNamesList&) = delete;
  TNamesList& operator=(const TNamesList&) = delete;

  int Count() const { return int(FRows.size()); }
  const TNameItem& Item(int Index) const { return FRows[size_t(Index)]->Item; }

  class TItems {
   public:
    class iterator {
     public:
      using Base = std::vector<TNameNode*>::const_iterator;
      explicit iterator(Base At) : FAt(At) {}
      const TNameItem& operator*() const { return (*FAt)->Item; }
      const TNameItem* operator->() const { return &**this; }
      iterator& operator++() { return ++FAt, *this; }
      bool operator==(const iterator& Other) const = default;

     private:
      Base FAt;
    };
    explicit TItems(const TNamesList& List) : FList(List) {}
    iterator begin() const { return iterator(FList.FRows.begin()); }
    iterator end() const { return iterator(FList.FRows.end()); }
    size_t size() const { return FList.FRows.size(); }

   private:
    const TNamesList& FList;
  };
  TItems Items() const { return TItems(*this); }

  // The item's row; a nick that is present (without regard to case) keeps
  // its row and text and takes the address when one is given.
  int Add(std::string Text, std::optional<std::string> Address = std::nullopt);
  void Delete(int Index);
  // A new text for an item, its address kept; returns the new index. A new
  // nick that another item holds takes that item's place: the other goes.
  int Replace(int Index, std::string Text);
  void SetAddress(int Index, std::string Address);
  // The whole list at once (a names reply), in one reset of the view; a
  // nick given twice is kept once, as it came first.
  void Assign(const std::vector<std::string>& Texts);
  void Clear();

  // The symbols that lead a names entry; the index is rebuilt when they change.
  void SetPrefixes(std::string_view Prefixes) const;
  // The bare nick of an entry: without its prefixes and trailing "+", at
  // most 45 characters.
  std::string BareNick(std::string_view Text) const;
  // The row of the item whose bare nick equals Nick without regard to case
  // (IgnoreCase) or exactly; -1 when none.
  int Find(std::string_view Nick, bool IgnoreCase) const;

  void SetListener(TNamesListener* Listener) { FListener = Listener; }
  int ItemIndex = -1;

  // The host of an item's stored address (after its first "@"); empty
  // without an address or "@".
  static std::string_view HostOf(const TNameItem& Item);
  // How many items have an address with this host, and those items from
  // the top of the list.
  size_t HostCount(std::string_view Host) const;
  std::vector<const TNameItem*> ItemsOfHost(std::string_view Host) const;

 private:
  friend class TItems;
  int RowOf(const TNameNode& Node) const;
  // Where a node with this text and sequence number stands.
  size_t InsertionPoint(const std::string& Text, uint64_t Seq) const;
  std::string KeyOf(std::string_view Text) const;
  void RebuildIndex() const;
  void Unindex(const TNameNode& Node);
  void FreeRows();
  void AddToHost(TNameNode& Node);
  void RemoveFromHost(const TNameNode& Node);
  void SetNodeAddress(TNameNode& Node, std::optional<std::string> Address);

  // Owned. Plain pointers move as one block of memory when rows shift.
  std::vector<TNameNode*> FRows;
  // Follows the prefixes, which the server may announce at any time.
  mutable std::unordered_map<std::string, TNameNode*> FIndex;
  // The nodes of each host, in no order: a join finds its clones without a
  // walk over the list.
  std::unordered_map<std::string, std::vector<TNameNode*>> FHosts;
  mutable std::string FPrefixes;
  uint64_t FNextSeq = 0;
  TNamesListener* FListener = nullptr;
};

// --- The form side --------------------------------------------------------------

class TMessageWindow;

class TMessageView {
 public:
  virtual ~TMessageView() = default;
  // A line for the text view: Add (a string) or AddLine (null-terminated).
  virtual void AddLine(const std::string& Line, bool PChar) = 0;
  virtual void CaptionChanged() {}
  virtual void OpControlsChanged() {}
  virtual void HeaderChanged() {}
  virtual void TabRenamed() {}
  virtual void TabsChanged() {}  // a new-text mark to redraw
  virtual bool IsActiveForm() const { return true; }
  virtual bool ApplicationActive() const { return true; }
  // The window asks to be closed; the form closes it once control is back
  // in the message loop.
  virtual void CloseLater() {}
  // The ban list dialog over the collected masks (WM_BANLISTEND).
  virtual void ShowBanListDialog(const std::vector<std::string>& Masks) { (void)Masks; }
  // The channel mode dialog (/CHANMODE).
  virtual void ShowChannelModeDialog() {}
  // WM_BANLISTEND to the window itself; without a form it is handled at once.
  virtual void PostBanListEnd(TMessageWindow& Window);
  // The input line's text, for the non-dedicated window's "/msg " preset.
  virtual void SetInputText(const std::string& Text) { (void)Text; }
  // FLogging changed: the check mark of "&Log Channel to File".
  virtual void LoggingChanged() {}
  // The names-list items the user has selected, in list order.
  virtual std::vector<int> SelectedNames() const { return {}; }
  // The user's popup items (FNamesListPopup, FTextPanePopup) were built anew.
  virtual void UserPopupsChanged() {}
};

// What the protection check is asked about.
enum class TProtectKind { Kick, Deop, Ban };

// The result of raising a user event.
struct TEventResult {
  bool Matched = false;
  int Show = 0;  // -1: a matched line ended ":-"; 1: ":+"; 0: neither
};

class TMessageWindow final : public TTargetWindow, public TChannelOperations {
 public:
  // Kinds 0 to 2 (CreateWindow) and 3; Display for CreateDisplay.
  TMessageWindow(TServerWindow& Server, std::string Target, TWindowKind Kind, TMessageView* View = nullptr);
  ~TMessageWindow() override;
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;

  void SetView(TMessageView* View) { FView = View; }
  TMessageView* View() const { return FView; }
  TServerWindow& Server() const { return *FServerWindow; }
  const OptionsRecord& Options() const;
  // What the form's layout reads of the connection's options.
  struct TLayoutOptions {
    bool EnhEvents, LeftNickList, WideNickList, MultiLine, WindowTags, UseOpPanel, Usetimestamps, AutoWrap;
    int ScrollBufSz;
    std::string Font;  // the kind's font string
    std::string ProfileFile;
  };
  TLayoutOptions LayoutOptions() const;
  int EditHeight(int EditFontHeight, int SystemFontHeight, int BorderHeight) const;
  const std::string& OwnNick() const;
  // --- As the server window sees it
  TServerWindow* ServerWindow() const override { return FServerWindow; }
  std::string Target() const override { return FTarget; }
  TWindowKind Kind() const override { return FKind; }
  std::string Caption() const override { return FCaption; }
  bool TornOff() const override { return FTornOff; }
  void CloseWindow() override;
  void ClearJoined() override { FJoined = false; }
  void ChannelModeDialog() override {
    if (IsChannel() && FView) FView->ShowChannelModeDialog();
  }
  bool Closing() const override { return FClosing; }
  bool IsChannel() const { return FKind == TWindowKind::Channel; }

  // --- Creation, target, caption -------------------------------------------------
  // The creation steps that need no widget (after the form exists).
  void InitWindow();
  void SetTarget(const std::string& Target);
  void UpdateCaption();
  void UpdateHeader(const std::string& Nick);
  // The tab text: the target, "DCC-" + target for a DCC chat.
  std::string TabText() const;
  // FormClose: a joined channel parts.
  void FormClose();
  void SendStatusLine(const std::string& Line, bool Separator);

  // --- Names list ------------------------------------------------------------------
  void FillNamesList(const std::vector<std::string>& Entries);
  // The names list, its index following the server's member prefixes.
  const TNamesList& Names() const;
  TNamesList& Names();
  int FindNick(const std::string& Nick) const;
  void NoteAddress(const std::string& Nick, const std::string& Address);
  bool RemoveNick(const std::string& Nick);
  std::string BareNick(const std::string& Item) const;
  // /OPNOTICE and /OPMSG: the text to every operator of the channel.
  void SendToAllOps(const std::string& Channel, const std::string& Command, const std::string& Text) override;

  // --- Operator actions on members (childwin_ops.cpp) -------------------------------
  // Entries are bare nicks, "@" in front for an operator, "!" + user@host
  // behind when the address is known.
  std::vector<std::string> LookupNicks(const std::string& Nicks, bool SkipUnknown) const override;
  std::vector<std::string> GetSelectedEntries() const;
  // The bare nick of the N-th (1-based) selected member.
  bool GetSelectedNick(int N, std::string& Nick) const;
  // '+' ops every entry without "@", '-' deops every entry with it; the own
  // nick is never included.
  void SetOpStatus(const std::vector<std::string>& Entries, char Sign) override;
  void DeopNicks(const std::vector<std::string>& Entries) { SetOpStatus(Entries, '-'); }
  void KickNicks(const std::vector<std::string>& Entries) override;
  // MaskType outside 0..5 means the BanMethod option. Entries without an
  // address are looked up with WHOIS and banned when the reply is in.
  void BanNicks(const std::vector<std::string>& Entries, int MaskType, bool Unban) override;
  // The operator button and the voice item: each selected member's status
  // toggled, in MODE lines of at most 6 nicks.
  void OpBtnClick();
  void SetVoiceClick();
  // Kick, ban or both on the selected members, after the kick prompt or
  // confirmation.
  void KickBanClick(bool Kick, bool Ban);
  // The members' masks into one of the connection's option lists.
  enum class TOptionListKind { Ignore, Protect, AutoOp, Notify };
  void AddToOptionList(TOptionListKind Kind);
  // The names list's menu items that run a command per selected member.
  void WhoisSelected();
  void QuerySelected();  // also the double click
  void CtcpSelected(const std::string& Request);
  void ChatSelected();
  // "&Send..." (the first selected member preset) and "&Drag && Drop
  // Sender...": the DCC file sender window.
  void SendSelected(bool DragDrop);
  // A file dropped for Nick: offered by DCC with Word ("SEND" or "TSEND").
  void OfferDroppedFile(const std::string& Nick, const std::string& Path, const std::string& Word);
  void LookupUserIP();
  // The state of the selected members for the operator and voice captions.
  struct TSelectionCaptions {
    bool Any = false;  // something selected: kick, ban and both enabled
    std::string OpCaption = "Operator", VoiceCaption = "Voice";
  };
  TSelectionCaptions SelectionCaptions() const;

  // --- Modes -------------------------------------------------------------------------
  void ProcessMode(const std::string& Nick, const std::string& Address, const std::string& ModeText);
  void ParseModeString(const std::string& ModeText, bool Reset);
  std::string ComposeModeString(bool WithMinus) const;
  void SetChannelModes(const std::string& ModeText);
  void EnableOpControls(bool On);

  // --- Channel events --------------------------------------------------------------------
  void ProcessEvent(int Code, const std::string& Nick, const std::string& Address,
                    const std::string& Text) override;
  void StoreTopic(const std::string& Topic);
  void ShowTopic() override;
  void ShowBanList();  // WM_BANLISTEND

  // --- Protection, auto-op and clones (childwin_protect.cpp) -----------------------------
  // A joiner matching entries of the auto-op list gets +o, once per entry.
  void CheckAutoOp(const std::string& Nick, const std::string& Address);
  // Address (nick!user@host, or a mask) is covered by the protect list.
  bool IsProtected(const std::string& Address) const;
  // Offender (nick!user@host) kicked, deopped or banned Victim (nick!*@*
  // for a kick or deop, the mask for a ban): the kind's event, then, while
  // the user is operator and protection is on, the revenge.
  void ProtectUser(const std::string& Offender, const std::string& Victim, TProtectKind Kind);
  // A join from a host that another member has already: "ON CLONES".
  void CheckClones(const std::string& Nick, const std::string& Address);
  TEventResult FireEvent(const std::string& Name, const std::string& Nick, const std::string& Address,
                         const std::string& Victim, const std::vector<std::string>& Extra,
                         const std::string& Text);

  // --- Incoming text and output --------------------------------------------------------------
  void ProcessText(int Code, const std::string& Nick, const std::string& Address,
                   const std::string& Text) override;
  void AddLine(const std::string& Line) override;
  void AddLineStr(const std::string& Line);
  bool GetNewText() const { return FNewText; }
  // The window holds text the user has not seen (it came up without the
  // focus): its tab shows it until the window is activated.
  void MarkNewText();
  void Activated();  // FormActivate / WM_NCACTIVATE

  // --- DCC chat: the session tells the window how its link stands ---------------------------
  // (the window reaches the session through DccChatSeam(), channels/dccchat_seam.h).
  // The partner's user@host (at most 80).
  void SetPartnerAddress(const std::string& Address);
  void DccChatClosed() {
    FDccClosed = true;
    FDccListening = false;
  }
  void DccChatListening() { FDccListening = true; }
  void DccChatOpened() { FDccClosed = false; }

  // --- Input line ---------------------------------------------------------------------------------
  // The limit of one piece of typed text so that the message line fits.
  size_t SplitLimit() const;
  // Enter: the whole typed text, cut into pieces, each offered to ON INPUT
  // and sent.
  void EnterPressed(const std::string& Text);
  void HandleInput(const std::string& Text, bool AddToHistory) override;
  // Tab: Line completed in place; true when a completion was made.
  bool CompleteNick(std::string& Line) const;
  // Runs command lines for this window as a popup item does: "#" is the
  // target; in a channel "1", "2", ... are the selected members' nicks, in
  // other windows "1" and "nick" the partner, with "address" and
  // "addrmask". Also runs the function-key aliases of the input line.
  void RunPopupCommand(const std::vector<std::string>& Lines) override;
  // The user's popup items from the shared definitions: a channel's names
  // list (commands in FPopupLines) and text pane (FChannelPopupLines), the
  // text pane of a query or DCC chat (FPopupLines); other kinds get none.
  void BuildPopups();
  // A click on a user item of the names list or of the text pane: its
  // command lines run with RunPopupCommand; a stale tag runs nothing.
  void UserPopupClick(bool NamesList, int Tag);
  // A click on a marked web address in the text view: the scheme's alias
  // lines with "1" = the address, else the web browser.
  void TextScroller1URLClick(const std::string& Url, const std::vector<std::string>* AliasList);

  // --- Log (childwin_logging.cpp) ----------------------------------------------------
  // Opens or closes the window's log; reports go to the status view.
  void SetLogging(bool On);
  void LogToFileClick();  // "&Log Channel to File"
  // "&View Log File": the log in the user's editor.
  void ViewLogFile1Click();
  // "Edit Notes...": the shared notes file in the text editor; a failed
  // start is reported in the status view.
  void EditNotes1Click();
  // A shown line, while the log is open.
  void WriteLog(const std::string& Line);

  // --- Text file playback (childwin_playfile.cpp) -----------------------------------
  // PLAYFILE's text: ["-n"] file [delay in ms]. The lines go to the target
  // as messages (notices with -n), one per delay, or at once for a delay of
  // 0 or 1.
  void PlayTextFile(const std::string& Arguments);
  void PlayLine(const std::string& Line);
  void PlayFileTimerTimer();
  std::deque<std::string> FPlayQueue;  // oldest first, each ended by CR LF
  bool FPlayAsNotice = false;
  TTimer PlayFileTimer;  // its interval is the delay between lines

  // --- State ------------------------------------------------------------------------------
  std::string FTarget;
  TServerWindow* FServerWindow;
  TWindowKind FKind;
  std::string FTopic;     // at most 200, no characters below 32
  std::string FModeText;  // at most 65
  bool FModeS = false, FModeT = false, FModeI = false, FModeM = false, FModeN = false, FModeK = false,
       FModeP = false, FModeL = false;
  std::string FKey, FLimit;
  bool FJoined = true;
  bool FOwnOp = false;
  bool FOpControlsEnabled = false;
  bool FNewText = false;
  bool FFillingNames = false;
  bool FActivitySeen = false;
  std::string FPartnerAddress;  // at most 80
  std::string FPartnerMask;     // at most 80
  bool FFontSetByUser = false;
  bool FLogging = false;
  std::string FLogFileName;
  TLogFile FLogFile;
  bool FMultiLine = false;
  bool FHeaderShown = false;
  std::string FHeaderText;
  std::string FCaption;
  bool FTornOff = false;
  TNamesList NamesList;
  std::unique_ptr<std::deque<std::string>> FInputHistory;  // oldest first; nil in a display window
  int FHistoryIndex = -1;
  std::unique_ptr<std::vector<std::string>> FBanList;
  TListCap FBanListCap{"ban list", MaxBanListEntries};
  bool FDccClosed = true;
  bool FDccListening = false;
  bool FClosing = false;
  bool FCloseRequested = false;  // closes itself once the current call returns
  std::vector<std::string> FPopupLines, FChannelPopupLines;
  TPopupMenuItems FNamesListPopup, FTextPanePopup;

 private:
  void ApplyVoice(bool Plus, const std::string& Nick);
  void ApplyOp(bool Plus, const std::string& Nick, const std::string& Setter, const std::string& Address,
               bool ByServer);
  void ApplyMemberPrefix(char Symbol, bool Plus, const std::string& Nick);
  std::string ComposeHilite(const std::string& Nick, const std::string& Text, bool Highlight) const;
  // A line sent on the open DCC chat, shown as the user's own.
  std::string DccChatEcho(const std::string& Text) const;

  TMessageView* FView = nullptr;
};

// Runs one command line for Window; false once Window or its server window
// has gone, so a caller stops sending.
bool IssueWindowCommand(TMessageWindow& Window, const std::string& Line);

// An auto-op entry (the pattern) against nick!address, by wildcard.
bool IsAutoOp(const std::string& Nick, const std::string& Address, const std::string& Entry);
// The text before the first "!" (all of it without one).
std::string NickFromAddress(const std::string& Address);

// --- Free routines of the input line ---------------------------------------------

// Appends one more of every toggle code (every character below 32 except
// 3 and 4) that occurs an odd number of times, in ascending order.
void CloseFormatCodes(std::string& Text);
// How many characters CloseFormatCodes would append.
size_t ClosingCodesLength(std::string_view Text);
// Cuts typed text into pieces: at every CR and LF (CR LF alike), and each
// piece so that it with its closing codes holds at most Limit bytes: at
// the last blank within the limit, which then leads the next piece, else
// at the limit (never inside a UTF-8 sequence). Empty pieces are left out.
std::vector<std::string> SplitInputText(std::string_view Text, size_t Limit);
// Selection [SelStart, SelStart+SelLength) of Text: code + selection + code,
// else the code at the caret; Caret moves after the insert.
void InsertFormatCode(std::string& Text, int SelStart, int SelLength, char Code, int& Caret);

// --- The seam to the server window (childwin_server.cpp) -----------------------------

// The conversation window of a server with that target (without regard to
// case); with DccOnly, the DCC chat window of that nick.
TMessageWindow* FindMessageWindow(const TServerWindow& Server, const std::string& Name, bool DccOnly);
// The own user@host as the server shows it to others (learned from the own
// JOIN); empty until seen.
std::string& OwnAddressOf(const TServerWindow& Server);
// The server's channel mode syntax (from its 005 lines).
TChannelModeSyntax& ModeSyntaxOf(const TServerWindow& Server);
// The hand-over of server lines that needs a conversation window's own
// operations: NAMES lists and the 324 reply, and new windows through the
// factory (the main window's, or a test's).
class TChannelRouter : public TMessageRouter {
 public:
  using TFactory = std::function<TMessageWindow*(TServerWindow& Server, const std::string& Name,
                                                 TWindowKind Kind, TWindowMode Mode)>;
  TFactory Factory;
  bool NewWindow(TServerWindow& Server, const std::string& Name, TWindowKind Kind, TWindowMode Mode) override;
  bool SetChannelModes(TServerWindow& Server, const std::string& Name, const std::string& Modes) override;
  int FillNamesList(TServerWindow& Server, const std::string& Name,
                    const std::vector<std::string>& Names) override;
  void ServerWindowGone(TServerWindow& Server) override;
};

// Drops what the channels code keeps for a server window that goes.
void ForgetServerWindow(const TServerWindow& Server);

// The event matcher of the user's events; without one nothing matches.
using TEventHook = std::function<TEventResult(
    TMessageWindow& Window, const std::string& Name, const std::string& Nick, const std::string& Address,
    const std::string& Victim, const std::vector<std::string>& Extra, const std::string& Text)>;
void SetEventHook(TEventHook Hook);

// The web-address catcher: handed text of messages when enabled.
void SetUrlCatcher(std::function<void(const std::string& Text)> Catcher);
void CatchUrlsOf(const std::string& Text);

// A drag that carries this format comes from the media player's file list:
// dropped on a conversation window's text, it plays the file there as the
// sound request the maker gives for the window ("" or no maker: nothing).
inline constexpr const char* SoundRequestMimeType = "application/x-vemba-sound-request";
using TSoundRequestMaker = std::function<std::string(TMessageWindow& Window)>;
void SetSoundRequestMaker(TSoundRequestMaker Maker);
std::string SoundRequestFor(TMessageWindow& Window);

}  // namespace vemba
