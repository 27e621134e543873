/*
 * Runs the state of one connection's window apart from its view, which may be null. The
 * constructor prepares the message handle and the stopped timers and enters the window in the
 * shared registry; InitServerWindow then clears the session state, loads the profile and applies
 * it. Options pass through ApplyWindowOptions to the view, the sound hook, the timers and the
 * layouts. Work that must not happen inside a running call is posted to the handle and checks the
 * state again when it runs.
 */
#include "server/servwin.h"

#include "platform/prompts.h"
#include "server/automation_seam.h"
#include "server/play_media.h"

#include <algorithm>

namespace vemba {

namespace {

TServerHost DefaultHost;
TServerHost* CurrentHost = &DefaultHost;
std::vector<TServerWindow*> Registry;
int NextServerTag = 0;

}  // namespace

// A null Host brings back the default one, so CurrentHost always points to an object.
void SetServerHost(TServerHost* Host) { CurrentHost = Host ? Host : &DefaultHost; }
TServerHost& ServerHost() { return *CurrentHost; }
void TServerHost::MaintainLog(TServerWindow& Server, bool Open) { Server.MaintainLog(Open); }

const std::vector<TServerWindow*>& TServerWindow::ServerWindows() { return Registry; }
bool TServerWindow::IsServerWindow(const TServerWindow* Window) {
  // Compares addresses without reading through Window, so the pointer need not lead to a live
  // window.
  return Window && std::find(Registry.begin(), Registry.end(), Window) != Registry.end();
}

TServerWindow::TServerWindow(const std::string& ProfileFile, TServerView* View)
    : FProfileFile(ProfileFile), FView(View) {
  FTag = std::to_string(NextServerTag++);
  FHandle = AllocateHWnd(
      [this](UINT Msg, WPARAM wParam, LPARAM lParam) { return WindowProc(Msg, wParam, lParam); });
  NoFloodTimer.SetEnabled(false);
  NoFloodTimer.SetInterval(500);
  NoFloodTimer.SetOnTimer([this] { NoFloodTimerTimer(); });
  NotificationTimer.SetEnabled(false);
  NotificationTimer.SetInterval(15000);
  NotificationTimer.SetOnTimer([this] { NotificationTimer1Timer(); });
  IsonReplyTimer.SetEnabled(false);
  IsonReplyTimer.SetInterval(IsonReplyTimeOutMs);
  // Fires once: the handler stops its own timer, then sets the notification timer from noEnabled,
  // but only while logged on.
  IsonReplyTimer.SetOnTimer([this] {
    IsonReplyTimer.SetEnabled(false);
    if (FLoggedOn) NotificationTimer.SetEnabled(FOptions.noEnabled);
  });
  Dcctimer.SetEnabled(false);
  Dcctimer.SetInterval(1000);
  Dcctimer.SetOnTimer([this] { DCCTimerTimer(); });
  Registry.push_back(this);
}

TServerWindow::~TServerWindow() {
  // The router and the automation are told first, while the window is still registered and its
  // view, log and sockets are intact.
  MessageRouter().ServerWindowGone(*this);
  Automation().ServerWindowGone(*this);
  // Cleared before the log and the sockets go, so a DisplayMessage or StateChanged reached from
  // their closing skips the view.
  FView = nullptr;
  if (FLogFile.IsOpen()) MaintainLog(false);
  Registry.erase(std::remove(Registry.begin(), Registry.end(), this), Registry.end());
  DeallocateHWnd(FHandle);
  NoFloodTimer.SetEnabled(false);
  FSocket.reset();
  FReleasedSockets.clear();
}

void TServerWindow::InitServerWindow() {
  FInParse = false;
  FFloodCount = FFloodLimit = 0;
  // FRegistered must be false before ApplyWindowOptions below, which then leaves the flood and
  // notification timers alone.
  FAltNickTried = FLoggedOn = FRegistered = false;
  FServerHost.clear();
  FPort.clear();
  FServerName.clear();
  FReceiveBuffer.assign(ReadSize + 2, '\0');
  FLineBuffer.Clear();
  LoadOptions(FProfileFile, FOptions);
  ApplyWindowOptions();
  BuildUserPopup();
  FSocket.reset();
  ConnectBtnEnabled = true;
  StateChanged();
}

LRESULT TServerWindow::WindowProc(UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_RECONNECT:
      ReconnectMessage();
      return 0;
    case WM_LINKSDONE:
      LinksCompleteMessage();
      return 0;
    case WM_SERVERTEXT:
      PostedDisplay(wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

void TServerWindow::DepthEnded() {
  if (!FReleasedSockets.empty()) PostReleaseSockets();
  if (FView) FView->CommandsReturned();
}

// The posted calls go with the window's handle: one that comes after the
// window went is dropped.
void TServerWindow::PostReleaseSockets() {
  PostCall(FHandle, [this] {
    // Not while a call of the window runs: one of the sockets may be the
    // one whose handler or close is still on the stack.
    if (FCommandDepth == 0) FReleasedSockets.clear();
  });
}

void TServerWindow::PostLinkLost() {
  PostCall(FHandle, [this] {
    // Tested when the call runs, not when it is posted: by then the socket may be gone or
    // connected again, or the loss already handled.
    if (FSocket && !FSocket->Connected() && (FRegistered || FLoggedOn)) IRCClientSocketDisconnect();
  });
}

void TServerWindow::PostReadWaiting() {
  PostCall(FHandle, [this] { ReadWaiting(); });
}

void TServerWindow::ReadWaiting() {
  if (FSocket && FRegistered && FSocket->BytesWaiting() > 0) IRCClientSocketRead(false);
}

void TServerWindow::StateChanged() {
  if (FView) FView->StateChanged();
}

// --- Status view --------------------------------------------------------------

void TServerWindow::DisplayMessage(const std::string& Text) {
  std::string line = Text;
  if (!line.empty()) NoteActivity(line[0], false);
  // Only the first line break is taken out, and the text around it is joined: "a\r\nb" becomes
  // "ab". The log and the view get the same line.
  size_t crlf = line.find("\r\n");
  if (crlf != std::string::npos) line.erase(crlf, 2);
  WriteLogLine(line);
  if (FView) FView->AddLine(line);
}

void TServerWindow::DisplayMessageBreak(const std::string& Text) {
  DisplayMessage(Text);
  DisplayMessage("-");
}

void TServerWindow::DisplayPChar(const std::string& Text) {
  if (!Text.empty()) NoteActivity(Text[0], true);
  if (FView) FView->AddPCharLine(Text);
  WriteLogLine(Text);
}

// --- Options ---------------------------------------------------------------------

void TServerWindow::SetOptions(const OptionsRecord& Options) {
  FOptions = Options;
  ApplyWindowOptions();
}

TOptionList TServerWindow::OptionList(TOptionList OptionsRecord::*List) {
  TOptionList& list = FOptions.*List;
  // A missing list is created inside FOptions, so what the caller adds to the returned list is
  // seen by the options too.
  if (!list) list = std::make_shared<TStringList>();
  return list;
}

void TServerWindow::ApplyWindowOptions() {
  if (FView) FView->ApplyOptions();
  {
    // Handlers run here and may close the window: its deletion waits for
    // the depth count, and a window freed all the same is not touched.
    auto guard = LifeGuard();
    TCommandDepth depth(*this);
    ProcessMessages();
    if (guard.expired()) return;
  }
  // The player may rebuild its folder list, which pumps no messages.
  if (SoundPathHook()) SoundPathHook()(FOptions.SoundPath);
  if (FRegistered) {
    // Has to precede the lines below, which copy FloodDelay into the timer and FloodLimit into
    // FFloodLimit; otherwise they would take the profile's raw values.
    ClampFloodOptions(FOptions);
    NotificationTimer.SetEnabled(FOptions.noEnabled);
    NoFloodTimer.SetEnabled(FOptions.FloodControl);
    NoFloodTimer.SetInterval(FOptions.FloodDelay);
    FFloodLimit = FOptions.FloodLimit;
  }
  MessageRouter().ArrangeLayouts(*this);
}

// --- User modes ------------------------------------------------------------------

std::string TServerWindow::EncodeUserMode() const {
  const bool flags[3] = {FModeInvisible, FModeServerMsg, FModeWallops};
  const char letters[3] = {'i', 's', 'w'};
  std::string plus, minus;
  // Each mode is named whether on or off: invisible and wallops alone give "+iw-s", none gives
  // "-isw". FModeOper is not part of the text.
  for (int i = 0; i < 3; ++i) (flags[i] ? plus : minus) += letters[i];
  std::string out;
  if (!plus.empty()) out += "+" + plus;
  if (!minus.empty()) out += "-" + minus;
  return out;
}

void TServerWindow::DecodeUserMode(const std::string& Text, bool Reset) {
  if (Reset) FModeInvisible = FModeServerMsg = FModeWallops = FModeOper = false;
  // A sign holds for the letters after it until the next sign, so "+iw-s" sets two modes and
  // clears one. Letters before any sign clear their mode, and unknown ones are skipped. Without
  // Reset, modes not named keep their value.
  bool on = false;
  for (char c : Text) {
    switch (c) {
      case '+':
        on = true;
        break;
      case '-':
        on = false;
        break;
      case 'i':
        FModeInvisible = on;
        break;
      case 's':
        FModeServerMsg = on;
        break;
      case 'w':
        FModeWallops = on;
        break;
      case 'O':
        FModeOper = on;
        break;
      default:
        break;
    }
  }
}

void TServerWindow::SetNewNick(const std::string& Nick) {
  // The caption is built from the shortened nick, so both show the same text.
  FNick = Nick.substr(0, MaxNickLength);
  Caption = FServerName + ":" + FNick;
  StateChanged();
}

}  // namespace vemba
