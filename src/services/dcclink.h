#pragma once
// The data connection of one DCC transfer as its session uses it: a client
// that connects to the offerer, or a listener that takes the one peer, over
// the socket components. Sessions run the same over a test's fake.

#include <functional>
#include <memory>
#include <string>

namespace vemba {

class TDccLink {
 public:
  virtual ~TDccLink() = default;
  // Starts connecting to a dotted IPv4 address; the outcome comes as
  // OnConnect or OnFailed. A connect that cannot start raises with the
  // socket layer's text.
  virtual void Connect(const std::string& Address, int Port, int TimeOutSeconds) = 0;
  // Listens on a port the system chooses, on every local address, for one
  // peer (OnConnect when it came); returns the port. Raises on failure.
  virtual int Listen() = 0;
  // The bytes the system took: 0 when the socket would block (OnWrite
  // follows). Raises on an error, after which the link is closed.
  virtual int Send(const char* Data, int Count) = 0;
  // Bytes read; 0 when nothing waits; -1 when the peer has closed. Raises on
  // an error.
  virtual int Receive(char* Buffer, int Count) = 0;
  // Blocks up to Microseconds until something can be received; true when
  // it can (a peer that answers that fast is served without a loop pass).
  virtual bool WaitForData(int Microseconds) = 0;
  // No event comes from the link afterwards.
  virtual void Close() = 0;
  virtual bool Connected() const = 0;
  virtual std::string PeerAddress() = 0;
  virtual int PeerPort() = 0;
};

struct TDccLinkEvents {
  std::function<void()> OnConnect, OnRead, OnWrite, OnClose, OnTimeOut;
  std::function<void(const std::string& Message)> OnFailed;  // a connect that failed
  std::function<void(const std::string& State)> OnState;     // the socket's state text
};

using TDccLinkFactory = std::function<std::unique_ptr<TDccLink>(TDccLinkEvents Events)>;
std::unique_ptr<TDccLink> MakeSocketDccLink(TDccLinkEvents Events);
// The factory new sessions use; null goes back to the sockets.
void SetDccLinkFactory(TDccLinkFactory Factory);
std::unique_ptr<TDccLink> MakeDccLink(TDccLinkEvents Events);

}  // namespace vemba
