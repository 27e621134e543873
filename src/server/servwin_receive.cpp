// The receive path: reading the connection, cutting lines, splitting them
// and handing each to the handler of its command word or numeric reply.

#include "server/servwin.h"

#include "foundation/tolvsock.h"
#include "platform/messages.h"
#include "platform/strings.h"
#include "server/automation_seam.h"
#include "server/ircline_scan.h"
#include "textview/line_codes.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <span>
#include <string_view>
#include <utility>

namespace vemba {

namespace {

using THandler = void (TServerWindow::*)(TIrcMessage&);

// One handler per route, in the order of TIrcRoute.
constexpr std::array<THandler, size_t(TIrcRoute::Count)> Handlers = {
    &TServerWindow::HandlePrivmsg,      &TServerWindow::HandleJoin,       &TServerWindow::HandlePart,
    &TServerWindow::HandleQuit,         &TServerWindow::HandleMode,       &TServerWindow::HandleNick,
    &TServerWindow::HandlePing,         &TServerWindow::HandleKick,       &TServerWindow::HandleWallops,
    &TServerWindow::HandleTopic,        &TServerWindow::HandleInvite,     &TServerWindow::HandleWelcome,
    &TServerWindow::HandleUserMode,     &TServerWindow::HandleUserhost,   &TServerWindow::HandleIson,
    &TServerWindow::HandleAwayReply,    &TServerWindow::HandleWhoisIdle,  &TServerWindow::HandleListStart,
    &TServerWindow::HandleListEntry,    &TServerWindow::HandleListEnd,    &TServerWindow::HandleChannelMode,
    &TServerWindow::HandleCreationTime, &TServerWindow::HandleTopicReply, &TServerWindow::HandleTopicSetBy,
    &TServerWindow::HandleInviting,     &TServerWindow::HandleWhoReply,   &TServerWindow::HandleNames,
    &TServerWindow::AddLinkLine,        &TServerWindow::HandleLinksDone,  &TServerWindow::HandleEndOfNames,
    &TServerWindow::HandleBanList,      &TServerWindow::HandleErrorReply, &TServerWindow::HandleNickInUse,
    &TServerWindow::HandleNumeric,      &TServerWindow::HandleUnknown,
};

}  // namespace

void TServerWindow::IRCClientSocketRead(bool Notified) {
  // Handlers run in the pump below and in the parse, and the user may close
  // the window meanwhile: its deletion waits for the depth count.
  auto guard = LifeGuard();
  TCommandDepth depth(*this);
  // The notification's error, before the pump lets other calls of the
  // socket replace it.
  const TServerLink* notifying = FSocket.get();
  const int error = Notified && FSocket ? FSocket->LastError() : 0;
  // Keep the interface live under heavy traffic; this can re-enter.
  if (!FSocksPending) {
    ProcessMessages();
    if (ClosedMeanwhile(guard)) return;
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
    if (guard.expired()) return;
    ShowError(e.what());
    PostLinkLost();
    return;
  }
  if (FInParse) {
    // The parser is held by a handler's nested loop (a prompt, say). The
    // bytes stay in the socket, which notifies no more until it is read, so
    // TCP holds the server back; the read that runs the parse goes on once
    // the handler returns.
    FReadDeferred = true;
    return;
  }
  ReadAndParse(guard, FSocket.get() == notifying ? error : 0);
}

void TServerWindow::ReadAndParse(const std::weak_ptr<const TServerWindow>& Guard, int Error) {
  std::size_t taken = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FReadTimeSliceMs);
  // Read until the socket would block (or the budget is used), one parse
  // pass per read, so unparsed bytes never pile up.
  for (bool first = true;; first = false) {
    if (!FSocket || !FRegistered) return;
    int n = 0;
    try {
      // Read even when nothing is waiting: the read re-enables the socket's
      // notifications, and a closed connection is then reported.
      const int room = int(std::min<std::size_t>(std::size_t(ReadSize), FLineBuffer.Room()));
      if (room > 0) {
        // Straight into the line buffer where the bytes fit there.
        if (char* area = FLineBuffer.ReceiveArea(size_t(room))) {
          n = FSocket->Receive(area, room);
          if (n > 0) FLineBuffer.Received(size_t(n));
        } else {
          n = FSocket->Receive(FReceiveBuffer.data(), room);
          if (n > 0) FLineBuffer.Append(FReceiveBuffer.data(), size_t(n));
        }
      }
      FReadDeferred = false;
    } catch (const std::exception& e) {
      // The socket layer closed the socket, which lets messages run.
      if (ClosedMeanwhile(Guard)) return;
      ShowError(e.what());
      PostLinkLost();
      n = 0;
    }
    if (first && Error != 0) {
      ShowError(GetSocketErrorText(Error) + " " + std::to_string(n) + " bytes data not processed");
      DisplayMessage("-");
      return;
    }
    if (n > 0) taken += size_t(n);
    // Also without new bytes: lines a failed handler left are cut now.
    CutLines();
    if (ClosedMeanwhile(Guard)) return;
    if (n <= 0 || taken >= ReadBudget || std::chrono::steady_clock::now() >= deadline) break;
  }
  // A notification that came during the last parse found the parser held and
  // read nothing: without a read the socket does not notify again.
  if (std::exchange(FReadDeferred, false)) PostReadWaiting();
}

inline void TServerWindow::Dispatch(TIrcMessage& Msg) {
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

// Inline: the read loop below runs it for every line.
inline void TServerWindow::ParseSplitLine(std::string_view Line, const TIrcLine& Split, TIrcMessage& Msg) {
  // Msg may hold the line before: every member is set again.
  Msg.Prefix = Split.Prefix;
  Msg.Nick = Split.Nick;
  Msg.UserHost = Split.UserHost;
  Msg.Numeric = 0;
  Msg.Rest = Line.data() + Split.RestOffset;
  Msg.Route = TIrcRoute::Unknown;
  if (Split.HasPrefix) [[likely]] {
    if (!FCallbacks.empty()) {
      // A callback sees the word as received.
      Msg.Command.assign(Split.Command);
      if (!OfferToCallback(Msg)) return;
    }
    Msg.Route = ircscan::RouteSplitWord(Split, Msg.Command, FLinksAsText, Msg.Numeric);
  } else {
    Msg.Command.assign(Split.Command);
    Msg.Route = RoutePrefixless(Msg.Command);
  }
  Dispatch(Msg);
}

void TServerWindow::CutLines() {
  if (FInParse) return;
  FInParse = true;
  // Cleared on every way out, a failing handler's too, unless the window
  // is gone.
  struct TParseGuard {
    TServerWindow& Window;
    std::weak_ptr<const TServerWindow> Alive;
    ~TParseGuard() {
      if (!Alive.expired()) Window.FInParse = false;
    }
  } parse{*this, LifeGuard()};
  // Each line is parsed where it was received. Its handler may clear the
  // buffer (the connection ends), read into it again (a nested loop once a
  // new connection has registered) or free the window: the line is held
  // meanwhile, so its bytes stay put, and nothing is touched once the
  // window is gone.
  struct TLineHold {
    TLineAssembler& Buffer;
    const std::weak_ptr<const TServerWindow>& Alive;
    TLineHold(TLineAssembler& B, const std::weak_ptr<const TServerWindow>& A) : Buffer(B), Alive(A) {
      Buffer.Hold();
    }
    ~TLineHold() {
      if (!Alive.expired()) Buffer.Release();
    }
  };
  // One message for the lines of this pass: its command word keeps its
  // storage from line to line.
  TIrcMessage msg;
  std::span<char> line;
  while (FLineBuffer.NextLine(line)) {
    if (!line.empty() && line.back() == '\r') {
      line.back() = '\0';
      line = line.first(line.size() - 1);
    }
    {
      TLineHold hold(FLineBuffer, parse.Alive);
      const std::string_view text(line.data(), line.size());
      if (FRegistered) ParseSplitLine(text, SplitReceivedLine(text), msg);
    }
    if (parse.Alive.expired()) return;
    if (!FRegistered) {
      // The line ended the connection: what is left belongs to it.
      FLineBuffer.Clear();
      break;
    }
  }
}

void TServerWindow::ParseMessage(std::string& Line) {
  Line.resize(StripOneCR(Line).size());
  ParseLine(Line);
}

void TServerWindow::ParseLine(std::string_view Line) {
  if (!FRegistered) return;
  TIrcMessage msg;
  ParseSplitLine(Line, SplitIrcLine(Line), msg);
}

bool TServerWindow::OfferToCallback(const TIrcMessage& Msg) {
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

bool TServerHost::RunMessageCallback(TServerWindow& Server, const std::string& Script,
                                     const std::string& Line) {
  TCommandVariables vars;
  vars.SetString("0", Line);
  std::string result;
  if (!Automation().RunScript(Server, &Server, Script, result, Server.CommandTargetName(&Server), vars))
    return true;
  return result != "0";
}

void TServerWindow::SetCallback(const std::string& Word, const std::string& Script) {
  auto it = std::find_if(FCallbacks.begin(), FCallbacks.end(),
                         [&](const auto& entry) { return SameText(entry.first, Word); });
  if (it != FCallbacks.end())
    it->second = Script;
  else
    FCallbacks.emplace_back(Word, Script);
}

bool TServerWindow::RemoveCallback(const std::string& Word) {
  auto it = std::find_if(FCallbacks.begin(), FCallbacks.end(),
                         [&](const auto& entry) { return SameText(entry.first, Word); });
  if (it == FCallbacks.end()) return false;
  FCallbacks.erase(it);
  return true;
}

void TServerWindow::HandleUnknown(TIrcMessage& Msg) {
  DisplayMessageBreak(TypeTag(mtInfo) + "[" + Msg.Command + "] " + Msg.Rest);
}

}  // namespace vemba
