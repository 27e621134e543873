// Creation, target, caption, header and closing of a conversation window.

#include "channels/childwin.h"

#include "channels/dccchat_seam.h"
#include "foundation/addrmask.h"
#include "foundation/utils.h"
#include "platform/prompts.h"
#include "server/servwin.h"

namespace vemba {

namespace {

// Keeps a conversation window's identity and lifetime: it registers the window with the server
// side, builds its caption and header strings, and takes it through opening and closing. The
// constructor only stores and registers; InitWindow then sets the target, resets per-conversation
// state and starts logging. Text changes are stored in the window first and the view, which may be
// null, is told afterwards. Closing has two halves: CloseWindow records the request and asks the
// view, while FormClose ends the DCC link or parts the channel.
constexpr const char* SectionNames[] = {"ChannelWindow", "MessageWindow", "NonDedicated", "DccChatWindow",
                                        "DisplayWindow"};

}  // namespace

const char* KindSectionName(TWindowKind Kind) { return SectionNames[static_cast<int>(Kind) % 5]; }

TMessageWindow::TMessageWindow(TServerWindow& Server, std::string Target, TWindowKind Kind,
                               TMessageView* View)
    : FTarget(std::move(Target)), FServerWindow(&Server), FKind(Kind), FView(View) {
  RegisterTargetWindow(this);
  PlayFileTimer.SetEnabled(false);
  // The handler captures this, which stays valid because the class can be neither copied nor
  // assigned.
  PlayFileTimer.SetOnTimer([this] { PlayFileTimerTimer(); });
}

TMessageWindow::~TMessageWindow() {
  // FormDestroy: the log is closed with its closing line.
  if (FLogging) SetLogging(false);
  UnregisterTargetWindow(this);
  DccChatSeam().WindowGone(*this);
}

void TMessageWindow::CloseWindow() {
  FCloseRequested = true;
  if (FView) FView->CloseLater();
}

const OptionsRecord& TMessageWindow::Options() const { return FServerWindow->RuntimeOptions(); }
const std::string& TMessageWindow::OwnNick() const { return FServerWindow->FNick; }

TMessageWindow::TLayoutOptions TMessageWindow::LayoutOptions() const {
  const OptionsRecord& o = Options();
  const std::string& font = FKind == TWindowKind::Channel ? o.ChannelFont
                            : FKind == TWindowKind::Query ? o.MessageFont
                                                          : o.DccChatFont;
  // Positional initialisation: the values must follow the member order of TLayoutOptions. The
  // first eight are all bool, so swapping two would still compile.
  return {o.EnhEvents,
          o.LeftNickList,
          o.WideNickList,
          o.MultiLine,
          o.WindowTags,
          o.UseOpPanel,
          o.Usetimestamps,
          o.AutoWrap,
          o.ScrollBufSz,
          font,
          FServerWindow->FProfileFile};
}

int TMessageWindow::EditHeight(int EditFontHeight, int SystemFontHeight, int BorderHeight) const {
  return SetEditHeight(&Options(), EditFontHeight, SystemFontHeight, BorderHeight);
}

void TMessageWindow::InitWindow() {
  FPartnerAddress.clear();
  FPartnerMask.clear();
  // Assigns the target to itself for the side effects: the caption is composed and the view hears
  // of the tab text.
  SetTarget(FTarget);
  FNewText = false;
  const bool display = FKind == TWindowKind::Display;
  const bool dcc = FKind == TWindowKind::DccChat;
  if (!display && !dcc && FKind != TWindowKind::Channel && FKind != TWindowKind::NonDedicated) {
    Prompts().Beep();
    if (Options().AutoWhoisOnMsg) FServerWindow->ProcessCommand(this, "/WHOIS " + FTarget);
  }
  FOwnOp = false;
  FModeS = FModeT = FModeI = FModeM = FModeN = FModeK = FModeP = FModeL = false;
  FKey.clear();
  FLogFileName = LogFilePath(Options().LogDir, FTarget, dcc ? ".dcc" : ".log");
  if (FKind == TWindowKind::Channel) NamesList.Clear();
  // A display window falls into the last case, so LogPrivMsg decides for it too; the early return
  // comes only after this.
  const bool log = dcc                             ? Options().LogDCCChats
                   : FKind == TWindowKind::Channel ? Options().LogChannels
                                                   : Options().LogPrivMsg;
  if (log) SetLogging(true);
  // A display window leaves here with FInputHistory still null, so code that uses the history must
  // allow for that.
  if (display) return;
  FInputHistory = std::make_unique<std::deque<std::string>>();
  FBanList.reset();
  UpdateHeader(OwnNick());
  if (FKind == TWindowKind::NonDedicated && FView) FView->SetInputText("/msg ");
  BuildPopups();
}

std::string TMessageWindow::TabText() const {
  return FKind == TWindowKind::DccChat ? "DCC-" + FTarget : FTarget;
}

void TMessageWindow::SetTarget(const std::string& Target) {
  FTarget = Target;
  UpdateCaption();
  if (FView) FView->TabRenamed();
}

void TMessageWindow::UpdateCaption() {
  // A longer mode string is cut at 65 characters; a shorter one passes whole, and an empty one
  // leaves the brackets out of a channel's caption.
  FModeText = ComposeModeString(false).substr(0, 65);
  switch (FKind) {
    case TWindowKind::Channel:
      FCaption = FTarget;
      if (!FModeText.empty()) FCaption += " [" + FModeText + "]";
      if (!FTopic.empty()) FCaption += " Topic: " + FTopic;
      break;
    case TWindowKind::DccChat:
      FCaption = "DCC-" + FTarget;
      break;
    default:
      FCaption = FTarget;
      break;
  }
  TargetWindowRenamed(this);
  if (FView) FView->CaptionChanged();
}

void TMessageWindow::UpdateHeader(const std::string& Nick) {
  // The leading blank counts towards the 46, so at most 45 characters of the nick remain.
  FHeaderText = (" " + Nick).substr(0, 46) + " on " + FServerWindow->FServerHost;
  if (FView) FView->HeaderChanged();
}

void TMessageWindow::FormClose() {
  // The flag is set before any call goes out, so a second FormClose, even one made during those
  // calls, does nothing.
  if (FClosing) return;
  FClosing = true;
  // FDccClosed starts out true, so a chat still waiting for its partner is closed only because
  // FDccListening is checked as well.
  if (FKind == TWindowKind::DccChat && (!FDccClosed || FDccListening)) DccChatSeam().Close(*this);
  FDccListening = false;
  // After ClearJoined no /PART is sent.
  if (FKind == TWindowKind::Channel && FJoined) FServerWindow->ProcessCommand(this, "/PART " + FTarget);
}

void TMessageWindow::MarkNewText() {
  FNewText = true;
  if (FView) FView->TabsChanged();
}

void TMessageWindow::Activated() {
  // The view is told only when a mark was really set, so repeated activations cause no redraw of
  // the tabs.
  if (FNewText) {
    FNewText = false;
    if (FView) FView->TabsChanged();
  }
}

}  // namespace vemba
