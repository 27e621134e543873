#pragma once
// A scripted DCC chat link: the test puts the partner's bytes in Inbound,
// fires the link's events itself and reads every byte sent in Sent.

#include "services/dccchat_link.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace vemba::test {

struct FakeChatState {
  TDccChatLinkEvents Events;
  std::string Inbound, Sent;
  bool Listening = false, Connecting = false, Closed = false;
  std::string Address;
  int Port = 0, TimeOut = 0;
  std::string ConnectError;
  int MaxRead = 1 << 30;
  std::string Peer = "10.1.2.3";  // the partner's address
};

class FakeChatLink final : public TDccChatLink {
 public:
  explicit FakeChatLink(std::shared_ptr<FakeChatState> S) : S(std::move(S)) {}
  int Listen() override {
    S->Listening = true;
    return 5000;
  }
  void Connect(const std::string& Address, int Port, int TimeOut) override {
    if (!S->ConnectError.empty()) throw std::runtime_error(S->ConnectError);
    S->Connecting = true;
    S->Address = Address;
    S->Port = Port;
    S->TimeOut = TimeOut;
  }
  int Send(const char* Data, int Count) override {
    S->Sent.append(Data, size_t(Count));
    return Count;
  }
  int Receive(char* Buffer, int Count) override {
    const size_t n = std::min({S->Inbound.size(), size_t(Count), size_t(S->MaxRead)});
    S->Inbound.copy(Buffer, n);
    S->Inbound.erase(0, n);
    return int(n);
  }
  std::string PeerAddress() override { return S->Peer; }
  void Close() override {
    S->Closed = true;
    S->Events = {};
  }

 private:
  std::shared_ptr<FakeChatState> S;
};

}  // namespace vemba::test
