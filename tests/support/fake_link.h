#pragma once
// A scripted connection for server windows: the caller puts bytes where the
// window reads them, fires the socket events itself, and sees every byte the
// window writes; and a recording status view and host. Free of the test
// framework, so the fuzz targets use it too.

#include "server/servwin.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vemba::test {

struct FakeLinkState {
  std::string Inbound;         // bytes waiting to be read
  std::string Sent;            // everything written
  std::vector<int> ReadSizes;  // bytes asked for by each Receive
  bool Connected = false;
  bool Cancelled = false;
  int LastError = 0;
  bool FailSend = false;
  // The system buffer: each send takes at most Chunk bytes of the Room -
  // Used that fit and answers "would block" (0) when it is full. A test
  // empties it by setting Used to 0 and firing OnWrite.
  std::size_t Room = std::size_t(-1);
  std::size_t Chunk = std::size_t(-1);
  std::size_t Used = 0;
  int WouldBlock = 0;     // sends that found the buffer full
  std::string OpenError;  // Open raises this when set
  std::string OpenedHost;
  bool OpenedAsAddress = false;
  int OpenedPort = 0;
  int OpenedTimeOut = 0;
  int Closes = 0;
  bool Destroyed = false;
  // Runs where the socket layer lets messages run: the look-ups of Open and
  // PeerHostName, Close, and a send that fails (the layer closes first).
  std::function<void()> Pump;
  TServerLinkEvents Events;
};

class FakeLink final : public TServerLink {
 public:
  FakeLink(std::shared_ptr<FakeLinkState> State) : S(std::move(State)) {}
  ~FakeLink() override { S->Destroyed = true; }
  void Open(const std::string& Host, bool IsAddress, int Port, int TimeOut) override {
    S->OpenedHost = Host;
    S->OpenedAsAddress = IsAddress;
    S->OpenedPort = Port;
    S->OpenedTimeOut = TimeOut;
    std::string error = S->OpenError;
    RunPump();
    if (!error.empty()) throw std::runtime_error(error);
  }
  bool HasSocket() const override { return true; }
  bool Connected() const override { return S->Connected; }
  int LastError() const override { return S->LastError; }
  bool Cancelled() const override { return S->Cancelled; }
  void SetCancelled(bool On) override { S->Cancelled = On; }
  int Send(const char* Data, int Count) override {
    if (S->FailSend) {
      S->Connected = false;
      RunPump();
      throw std::runtime_error("Error 10054 (Connection reset by peer) sending");
    }
    if (!S->Connected) return 0;
    const std::size_t n = std::min({std::size_t(Count), S->Chunk, S->Room - S->Used});
    if (n == 0) ++S->WouldBlock;
    S->Sent.append(Data, n);
    S->Used += n;
    return int(n);
  }
  int Receive(char* Buffer, int Count) override {
    S->ReadSizes.push_back(Count);
    size_t n = std::min(S->Inbound.size(), size_t(Count));
    S->Inbound.copy(Buffer, n);
    S->Inbound.erase(0, n);
    return int(n);
  }
  int BytesWaiting() override { return int(S->Inbound.size()); }
  void Close() override {
    auto state = S;
    ++state->Closes;
    RunPump();
    state->Connected = false;
  }
  std::string LocalHostName() override { return "  client.local extra"; }
  std::string LocalAddress() override { return "127.0.0.1"; }
  uint32_t LocalAddr() override { return 0x0100007f; }
  int LocalPort() override { return 40000; }
  std::string PeerAddress() override { return "127.0.0.1"; }
  int PeerPort() override { return 6667; }
  std::string PeerHostName() override {
    RunPump();
    return "irc.peer.local";
  }
  std::string WinSockDescription() override { return "Loopback sockets"; }

 private:
  // A copy: the pump may free this link and its window.
  void RunPump() {
    auto state = S;
    if (auto pump = state->Pump) pump();
  }
  std::shared_ptr<FakeLinkState> S;
};

// Every connection a window opens from now on is a fake one, its state
// appended to Links.
inline void UseFakeLinks(std::vector<std::shared_ptr<FakeLinkState>>& Links) {
  SetServerLinkFactory([&Links](TServerLinkEvents Events) {
    auto state = std::make_shared<FakeLinkState>();
    state->Events = std::move(Events);
    Links.push_back(state);
    return std::make_unique<FakeLink>(state);
  });
}

// A server window made ready to connect under the tests' identity.
inline std::unique_ptr<TServerWindow> MakeTestServerWindow(TServerView& View,
                                                           const std::string& ConnectionText) {
  auto win = std::make_unique<TServerWindow>("", &View);
  win->InitServerWindow();
  win->FNick = "me";
  win->FAltNick = "me_";
  win->FUserName = "user";
  win->FRealName = "Real Name";
  win->ConnectionText = ConnectionText;
  return win;
}

class RecordingView final : public TServerView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Text) override { Lines.push_back(Text); }
  int Count(const std::string& Line) const { return int(std::count(Lines.begin(), Lines.end(), Line)); }
  bool Has(const std::string& Line) const { return Count(Line) > 0; }
};

class RecordingHost final : public TServerHost {
 public:
  int Busy = 0;
  std::vector<std::string> CallbackLines;
  bool CallbackResult = true;
  void SetBusy(bool On) override { Busy += On ? 1 : -1; }
  bool RunMessageCallback(TServerWindow&, const std::string& Script, const std::string& Line) override {
    CallbackLines.push_back(Script + "|" + Line);
    return CallbackResult;
  }
};

}  // namespace vemba::test
