#pragma once
// Local (Unix-domain) stream sockets between instances of the program: a
// listener whose peers are served by the event loop, and the one-shot
// exchange of the side that asks. Only peers of this user are ever served
// or believed: both sides check the other's user id.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace vemba {

// What the listener makes of the bytes a peer has sent so far.
struct TLocalRequest {
  bool Complete = false;       // false: wait for more bytes
  std::string Reply;           // written back once complete; then the peer is closed
  std::function<void()> Then;  // run after the peer is closed
};

class TLocalListener {
 public:
  // Read sees each peer's bytes so far, at most MaxBytes of them; a peer
  // whose request is not complete within TimeoutMs, or that ends first, is
  // closed without an answer; past MaxPeers at once, new peers are closed.
  using TRead = std::function<TLocalRequest(const std::string& Bytes)>;
  TLocalListener(TRead Read, std::size_t MaxBytes, int TimeoutMs, int MaxPeers);
  ~TLocalListener();
  TLocalListener(const TLocalListener&) = delete;
  TLocalListener& operator=(const TLocalListener&) = delete;

  // Listens on Path, a socket file only this user may open, replacing any
  // file of that name (a crashed instance leaves its socket behind). Close
  // removes the file.
  bool Listen(const std::string& Path);
  void Close();
  bool Listening() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

enum class TLocalExchange { NoPeer, Stranger, Failed, Answered };

// Connects to Path, makes sure the listener is this user, sends Request and
// reads the reply (up to ReplySize bytes, at least one), waiting at most
// TimeoutMs in all. NoPeer: nobody listens there.
TLocalExchange ExchangeLocal(const std::string& Path, const std::string& Request, std::string& Reply,
                             std::size_t ReplySize, int TimeoutMs);

}  // namespace vemba
