#pragma once
// The connection of a DCC chat as the session uses it: a listening socket
// that takes one partner (the offering side) or a connect out (the
// accepting side), behind one narrow face, so the session's logic runs the
// same over real sockets and over a test's fake. Operations that fail
// raise an exception whose message is the socket layer's error text.

#include <functional>
#include <memory>
#include <string>

namespace vemba {

struct TDccChatLinkEvents {
  // OnOpen: the partner connected (offerer) or the connect succeeded.
  // OnFailed: the connect attempt failed (its error text).
  // OnWrite: the socket takes data again after a send that would block.
  std::function<void()> OnOpen, OnRead, OnWrite, OnClosed, OnTimeOut;
  std::function<void(const std::string& Error)> OnFailed;
};

class TDccChatLink {
 public:
  virtual ~TDccChatLink() = default;
  // Listens for one partner on a port the system picks; returns the port.
  virtual int Listen() = 0;
  // Starts a connect to a dotted address.
  virtual void Connect(const std::string& Address, int Port, int TimeOutSeconds) = 0;
  // The bytes taken (fewer when the socket would block, 0 when it takes none).
  virtual int Send(const char* Data, int Count) = 0;
  // 0 when nothing is waiting.
  virtual int Receive(char* Buffer, int Count) = 0;
  virtual std::string PeerAddress() = 0;
  // Closes everything; no event follows.
  virtual void Close() = 0;
};

using TDccChatLinkFactory = std::function<std::unique_ptr<TDccChatLink>(TDccChatLinkEvents Events)>;
// Null goes back to the socket components.
void SetDccChatLinkFactory(TDccChatLinkFactory Factory);
std::unique_ptr<TDccChatLink> MakeDccChatLink(TDccChatLinkEvents Events);

}  // namespace vemba
