// The receive path: reading the connection, cutting lines, splitting them
// and handing each to the handler of its command word or numeric reply.

#include "server/servwin.h"

#include "foundation/tolvsock.h"
#include "platform/messages.h"
#include "platform/strings.h"

#include <algorithm>
#include <array>
#include <exception>

namespace vemba {

namespace {

using THandler = void (TServerWindow::*)(TIrcMessage&);

// One handler per route, in the order of TIrcRoute.
constexpr std::array<THandler, size_t(TIrcRoute::Count)> Handlers = {
    &TServerWindow::HandlePrivmsg,     &TServerWindow::HandleJoin,         &TServerWindow::HandlePart,
    &TServerWindow::HandleQuit,        &TServerWindow::HandleMode,         &TServerWindow::HandleNick,
    &TServerWindow::HandlePing,        &TServerWindow::HandleKick,         &TServerWindow::HandleWallops,
    &TServerWindow::HandleTopic,       &TServerWindow::HandleInvite,       &TServerWindow::HandleWelcome,
    &TServerWindow::HandleUserMode,    &TServerWindow::HandleUserhost,     &TServerWindow::HandleIson,
    &TServerWindow::HandleAwayReply,   &TServerWindow::HandleWhoisIdle,    &TServerWindow::HandleListStart,
    &TServerWindow::HandleListEntry,   &TServerWindow::HandleListEnd,      &TServerWindow::HandleChannelMode,
    &TServerWindow::HandleCreationTime, &TServerWindow::HandleTopicReply,  &TServerWindow::HandleTopicSetBy,
    &TServerWindow::HandleInviting,    &TServerWindow::HandleWhoReply,     &TServerWindow::HandleNames,
    &TServerWindow::AddLinkLine,       &TServerWindow::HandleLinksDone,    &TServerWindow::HandleEndOfNames,
    &TServerWindow::HandleBanList,     &TServerWindow::HandleErrorReply,   &TServerWindow::HandleNickInUse,
    &TServerWindow::HandleNumeric,     &TServerWindow::HandleUnknown,
};

}  // namespace

void TServerWindow::IRCClientSocketRead() {
  // Handlers run in the pump below and in the parse, and the user may close
  // the window meanwhile: its deletion waits for the depth count.
  auto guard = LifeGuard();
  TCommandDepth depth(*this);
  // Keep the interface live under heavy traffic; this can re-enter.
  if (!FSocksPending) {
    ProcessMessages();
    if (guard.expired()) return;
  }
  if (FReceiveBuffer.size() < size_t(ReadSize) + 1) FReceiveBuffer.assign(ReadSize + 2, '\0');
  try {
    if (FSocket && !FRegistered && FSocket->Cancelled() && FSocket->BytesWaiting() > 0) {
      // Late input of a connection being closed is drained and dropped.
      FSocket->Receive(FReceiveBuffer.data(), ReadSize);
      return;
    }
    if (!FSocket || !FRegistered) return;
    if (FSocksPending) {
      ReadSocksReply();
      return;
    }
  } catch (const std::exception& e) {
    ShowError(e.what());
    PostMessage(FHandle, WM_LINKLOST);
    return;
  }
  // Read even when nothing is waiting: the read re-enables the socket's
  // notifications, and a closed connection is then reported.
  int error = FSocket->LastError();
  int n = 0;
  try {
    n = FSocket->Receive(FReceiveBuffer.data(), ReadSize);
  } catch (const std::exception& e) {
    ShowError(e.what());
    n = 0;
    PostMessage(FHandle, WM_LINKLOST);
  }
  if (error != 0) {
    ShowError(GetSocketErrorText(error) + " " + std::to_string(n) + " bytes data not processed");
    DisplayMessage("-");
    return;
  }
  if (n > 0) {
    FReceiveBuffer[size_t(n)] = '\0';
    FLineBuffer.Append(FReceiveBuffer.data(), size_t(n));
  }
  CutLines();
}

void TServerWindow::CutLines() {
  if (FInParse) return;
  FInParse = true;
  struct Guard {
    bool& Flag;
    ~Guard() { Flag = false; }
  } guard{FInParse};
  while (FLineBuffer.NextLine(FLine)) {
    ParseMessage(FLine);
    if (!FRegistered) {
      // The line ended the connection: what is left belongs to it.
      FLineBuffer.Clear();
      break;
    }
  }
}

void TServerWindow::ParseMessage(std::string& Line) {
  if (!FRegistered) return;
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  TIrcLine split = SplitIrcLine(Line);
  TIrcMessage msg;
  msg.Nick = split.Nick;
  msg.UserHost = split.UserHost;
  msg.Command.assign(split.Command);
  msg.Rest = Line.c_str() + split.RestOffset;
  if (split.HasPrefix) {
    msg.Prefix = split.Prefix;
    if (!OfferToCallback(msg)) return;
    msg.Route = RouteCommand(msg.Command, FLinksAsText, msg.Numeric);
  } else {
    msg.Route = RoutePrefixless(msg.Command);
  }
  Dispatch(msg);
}

void TServerWindow::Dispatch(TIrcMessage& Msg) {
  if (OnDispatch) OnDispatch(Msg);
  if (OnIntercept && OnIntercept(Msg)) return;
  // A failing handler (or a window or script it hands the line to) is
  // reported here as an Error line: no message box opens from inside a
  // socket notification, and the lines after it are still handled.
  try {
    (this->*Handlers[size_t(Msg.Route)])(Msg);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

bool TServerWindow::OfferToCallback(const TIrcMessage& Msg) {
  if (FCallbacks.empty()) return true;
  auto it = std::find_if(FCallbacks.begin(), FCallbacks.end(),
                         [&](const auto& entry) { return SameText(entry.first, Msg.Command); });
  if (it == FCallbacks.end()) return true;
  std::string script = it->second;
  UpperCaseAscii(script);
  std::string text;
  if (Msg.Nick != Msg.UserHost) {
    text.append(Msg.Nick).append("!").append(Msg.UserHost);
  } else {
    text.append(Msg.UserHost);
  }
  text.append(" ").append(Msg.Command).append(" ").append(Msg.Rest);
  return ServerHost().RunMessageCallback(*this, script, text);
}

void TServerWindow::HandleUnknown(TIrcMessage& Msg) {
  DisplayMessageBreak("\x10[" + Msg.Command + "] " + Msg.Rest);
}

}  // namespace vemba
