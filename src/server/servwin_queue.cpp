// The outgoing queue: every line for the server except registration, the
// nick retry, the SOCKS request and the keep-alive leaves through SendRaw.
// With flood control on, NoFloodTimer paces the queue; otherwise it drains
// at once. All of them, queued or not, then pass through the window's
// pending output, so what the socket cannot take yet is sent, in order,
// when it can.

#include "server/servwin.h"

#include <algorithm>
#include <exception>

namespace vemba {

void TServerWindow::SendToSocket(const std::string& Bytes) {
  if (Bytes.empty()) return;
  // A server that stops reading must not make the window grow without end.
  // Whole lines are dropped, never part of one, so the server still sees
  // well-formed lines once it reads again.
  if (PendingOutputBytes() + Bytes.size() > PendingOutputLimit) {
    if (!FDroppingOutput) {
      FDroppingOutput = true;
      ShowError("The server is not taking output: lines to it are being dropped");
    }
    return;
  }
  // Always behind what waits already, even when the socket could take it now.
  FPendingOutput += Bytes;
  FlushPendingOutput();
}

void TServerWindow::FlushPendingOutput() {
  // A nested call (a handler run while the socket layer pumps messages)
  // leaves its bytes queued; the running loop sends them in turn.
  if (FFlushing || !FSocket) return;
  FFlushing = true;
  // A send that fails closes the socket, which lets messages run.
  auto guard = LifeGuard();
  TCommandDepth depth(*this);
  try {
    // A short count means the socket took what it could: try again at once,
    // so the loop ends either empty or on a send that would block, and the
    // socket layer then reports when it can take more (FD_WRITE).
    // Nothing can append between taking the pointer and the send: the
    // send's "Sending" report changes nothing in the window, and the socket
    // layer pumps messages only once the send has failed.
    while (FSocket && PendingOutputBytes() > 0) {
      int count = int(std::min<std::size_t>(PendingOutputBytes(), std::size_t(1) << 30));
      int n = FSocket->Send(FPendingOutput.data() + FPendingSent, count);
      if (n <= 0) break;
      FPendingSent += std::min<std::size_t>(std::size_t(n), PendingOutputBytes());
    }
  } catch (const std::exception& e) {
    if (guard.expired()) return;
    // The socket layer has closed the socket; the disconnect handling
    // follows from the posted message, and nothing left can be sent.
    FFlushing = false;
    ClearPendingOutput();
    ShowError(e.what());
    PostLinkLost();
    return;
  }
  FFlushing = false;
  if (PendingOutputBytes() == 0) {
    ClearPendingOutput();
  } else if (FPendingSent >= (std::size_t(1) << 16) && FPendingSent * 2 >= FPendingOutput.size()) {
    // Sent bytes are cut off the front now and then, not on every send.
    FPendingOutput.erase(0, FPendingSent);
    FPendingSent = 0;
  }
}

void TServerWindow::ClearPendingOutput() {
  FPendingOutput.clear();
  // A burst's buffer is not kept for the rest of the connection.
  if (FPendingOutput.capacity() > (std::size_t(1) << 16)) FPendingOutput.shrink_to_fit();
  FPendingSent = 0;
  FDroppingOutput = false;
}

void TServerWindow::IRCClientSocketWrite() { FlushPendingOutput(); }

void TServerWindow::SendRaw(std::string_view Line) {
  std::string wire = FormatRawLine(Line);
  if (wire.empty()) return;
  if (FOutQueue.empty()) FOutQueueCap.Reset();
  if (!AdmitListEntry(FOutQueueCap, FOutQueue.size())) return;
  FOutQueue.push_back(std::move(wire));
  if (NoFloodTimer.Enabled()) return;
  auto guard = LifeGuard();
  do {
    std::string line = std::move(FOutQueue.front());
    FOutQueue.pop_front();
    if (SocketConnected())
      SendToSocket(line);
    else
      ShowError("Not connected");
    if (guard.expired()) return;
  } while (!FOutQueue.empty() && FSocket);
}

void TServerWindow::NoFloodTimerTimer() {
  TPacingStep step = PacingTick(FFloodCount, FFloodLimit, FKeepAliveTicks, FOutQueue.empty());
  auto guard = LifeGuard();
  if (step.KeepAlive && FSocket) {
    std::string pong = FormatRawLine(std::string("PONG " + FServerName).substr(0, 85));
    if (!pong.empty()) SendToSocket(pong);
    if (guard.expired()) return;
  }
  if (step.SendLine && !FOutQueue.empty()) {
    std::string line = std::move(FOutQueue.front());
    FOutQueue.pop_front();
    if (FSocket) SendToSocket(line);
  }
}

void TServerWindow::ProcessCommand(TCommandSender Sender, const std::string& Line) {
  std::string buffer = Line.substr(0, 512);
  ExecuteCommand(Sender, buffer);
}

}  // namespace vemba
