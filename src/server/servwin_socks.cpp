// Connecting through a SOCKS 4 proxy: the CONNECT request goes straight to
// the socket once the proxy answers, and registration waits for the whole
// 8-byte reply.

#include "server/servwin.h"

namespace vemba {

bool TServerWindow::SocksProxy(std::string& Host, int& Port) const {
  (void)Host, (void)Port;
  return false;
}

bool TServerWindow::SendSocks4Request() { return false; }

void TServerWindow::ReadSocksReply() {
  // The reply is 8 bytes (RFC-less SOCKS 4: VN, CD, DSTPORT, DSTIP); a part
  // of it waits in the socket until the rest has come.
  if (!FSocket || FSocket->BytesWaiting() < 8) return;
  char reply[8] = {};
  int n = FSocket->Receive(reply, 8);
  if (n < 8) return;
  int code = static_cast<unsigned char>(reply[1]);
  DisplayMessage("\x09SOCKS reply " + std::to_string(code));
  FSocksPending = false;
  if (code == 90)
    RegisteronNetwork();
  else
    CloseConnection();
}

}  // namespace vemba
