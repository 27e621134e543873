// Connecting through a SOCKS 4 proxy: once the proxy accepts the TCP
// connection the CONNECT request goes straight to the socket, and
// registration waits for the whole 8-byte reply.

#include "server/servwin.h"

#include "foundation/proxy.h"
#include "foundation/utils.h"

#include <exception>

namespace vemba {

bool TServerWindow::SocksProxy(std::string& Host, int& Port) const {
  if (!SocksSettings.Enabled) return false;
  Host = SocksSettings.SocksHost;
  int32_t port = 0;
  Port = StrToIntStrict(SocksSettings.SocksPort, port) ? port : 0;
  return true;
}

bool TServerWindow::SendSocks4Request() {
  int length = 0;
  std::string request;
  auto status = [this](const std::string& Line) { DisplayMessage(Line); };
  auto guard = LifeGuard();
  bool built = false;
  {
    // The look-up inside the request builder lets messages run.
    TCommandDepth depth(*this);
    built = BuildSocks4Request(status, FServerHost, FPort, length, request);
  }
  if (ClosedMeanwhile(guard)) return true;
  if (!built) return false;
  if (!FSocket) return true;
  FSocksPending = true;
  FRegistered = true;
  FConnecting = false;
  FSocksReply.clear();
  SendToSocket(request.substr(0, size_t(std::max(length, 0))));
  return true;
}

void TServerWindow::ReadSocksReply() {
  char part[Socks4ReplySize];
  int want = Socks4ReplySize - int(FSocksReply.size());
  int n = FSocket->Receive(part, want);
  if (n > 0) FSocksReply.append(part, size_t(n));
  if (FSocksReply.size() < size_t(Socks4ReplySize)) return;
  int code = static_cast<unsigned char>(FSocksReply[1]);
  FSocksReply.clear();
  ShowLine('\x09', SocksReplyText(code));
  FSocksPending = false;
  if (code == Socks4Granted)
    RegisteronNetwork();
  else
    CloseConnection();
}

}  // namespace vemba
