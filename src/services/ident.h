#pragma once
// The ident responder (RFC 1413): every query on its port is answered with
// the user id and system name the user chose. Widget-free: the window shows
// its settings and its log, this unit listens, answers and logs.

#include "foundation/tolvsock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vemba {

// "vident.ini", named without a folder so that the profile functions keep it
// in the Windows folder.
inline constexpr const char* IdentIniName = "vident.ini";
inline constexpr int DefaultIdentPort = 113;
// Received bytes taken per read, and the longest reply line with its CR LF.
inline constexpr std::size_t IdentReadLimit = 255;

struct TIdentSettings {
  std::string Ident = "ident";
  std::string System = "UNIX";
  std::string Port = "113";
  bool Enabled = false;
};
TIdentSettings ReadIdentSettings();
void WriteIdentSettings(const TIdentSettings& Settings);
// The port a setting names; 113 when the text is no port number.
int IdentListenPort(const std::string& PortText);

// The query of the received bytes: the text up to the first CR or LF, its
// control characters taken out, at most 255 characters.
std::string IdentQueryText(std::string_view Received);
// True for "port , port": digits with blanks around them, each 1..65535.
bool IsIdentPortPair(std::string_view Query);
// The reply line to a query, CR LF included and 255 characters at most:
// "<query> : USERID : <system> : <ident>", or "<query> : ERROR : INVALID-PORT"
// when the query is no port pair.
std::string IdentReply(const std::string& Query, const std::string& System, const std::string& Ident);

class TIdentServer {
 public:
  // The log view's lines, each with its message-type code first.
  using TLog = std::function<void(const std::string& Line)>;
  explicit TIdentServer(TLog Log);
  ~TIdentServer();
  TIdentServer(const TIdentServer&) = delete;
  TIdentServer& operator=(const TIdentServer&) = delete;

  std::string Ident = "ident";
  std::string System = "UNIX";

  // Listens on Port of every local address (backlog 5); raises ESockError
  // with the socket layer's text when the port cannot be bound.
  void StartListening(int Port);
  // Closes every client connection and the listener; errors are ignored.
  void StopListening();
  bool Listening() const { return FListening; }

 private:
  void Accept(TTolvSocket* Client);
  void Read(TTolvSocket* Client);
  void Disconnect(TTolvSocket* Client);
  void Log(const std::string& Line) const {
    if (FLog) FLog(Line);
  }

  TLog FLog;
  TOwned<TServerSocket> FSocket;
  bool FListening = false;
  // Connections that had an error answer and are being closed: what they
  // still send is not answered.
  std::map<std::uint64_t, bool> FClosing;
};

}  // namespace vemba
