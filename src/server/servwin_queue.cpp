// The outgoing queue: every line for the server except registration, the
// nick retry, the SOCKS request and the keep-alive leaves through SendRaw.
// With flood control on, NoFloodTimer paces the queue; otherwise it drains
// at once.

#include "server/servwin.h"

#include <exception>

namespace vemba {

void TServerWindow::SendToSocket(const std::string& Bytes) {
  // A send error closes the socket in the socket layer; the disconnect
  // handling follows from its notification. Here it is only shown.
  try {
    FSocket->Send(Bytes.data(), static_cast<int>(Bytes.size()));
  } catch (const std::exception& e) {
    ShowError(e.what());
    PostMessage(FHandle, WM_LINKLOST);
  }
}

void TServerWindow::SendRaw(std::string_view Line) {
  std::string wire = FormatRawLine(Line);
  if (wire.empty()) return;
  FOutQueue.push_back(std::move(wire));
  if (NoFloodTimer.Enabled()) return;
  do {
    std::string line = std::move(FOutQueue.front());
    FOutQueue.pop_front();
    if (SocketConnected())
      SendToSocket(line);
    else
      ShowError("Not connected");
  } while (!FOutQueue.empty() && FSocket);
}

void TServerWindow::NoFloodTimerTimer() {
  TPacingStep step = PacingTick(FFloodCount, FFloodLimit, FKeepAliveTicks, FOutQueue.empty());
  if (step.KeepAlive && FSocket) {
    std::string pong = FormatRawLine(std::string("PONG " + FServerName).substr(0, 85));
    if (!pong.empty()) SendToSocket(pong);
  }
  if (step.SendLine && !FOutQueue.empty()) {
    std::string line = std::move(FOutQueue.front());
    FOutQueue.pop_front();
    if (FSocket) SendToSocket(line);
  }
}

void TServerWindow::ProcessCommand(void* Window, const std::string& Line) {
  std::string buffer = Line.substr(0, 512);
  ExecuteCommand(Window, buffer);
}

}  // namespace vemba
