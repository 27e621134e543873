/*
 * Keeps the ident settings in an ini file and answers queries on a listening socket. Read passes
 * received bytes through IdentQueryText and IdentReply, and IsIdentPortPair decides both the
 * wording of the answer and whether the connection stays open. The parsing functions hold no state
 * and need no socket. FClosing links Read and Disconnect: it marks connections whose further input
 * is dropped.
 */
#include "services/ident.h"

#include "platform/profile.h"
#include "textview/line_codes.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <vector>

namespace vemba {
namespace {

constexpr const char* IdentSection = "Ident";

std::string ReadIdentKey(const char* Key, const char* Default) {
  std::string value;
  GetPrivateProfileString(IdentSection, Key, Default, value, 80, IdentIniName);
  return value;
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

}  // namespace

TIdentSettings ReadIdentSettings() {
  TIdentSettings s;
  s.Ident = ReadIdentKey("ident", "ident");
  s.System = ReadIdentKey("system", "UNIX");
  s.Port = ReadIdentKey("port", "113");
  // Only this exact lower-case spelling enables the server: "TRUE" or "1" reads as disabled.
  s.Enabled = ReadIdentKey("Enabled", "false") == "true";
  return s;
}

void WriteIdentSettings(const TIdentSettings& Settings) {
  WritePrivateProfileKeys(IdentSection,
                          {{"Enabled", Settings.Enabled ? "true" : "false"},
                           {"system", Settings.System},
                           {"port", Settings.Port},
                           {"ident", Settings.Ident}},
                          IdentIniName);
}

int IdentListenPort(const std::string& PortText) {
  // The length limit keeps the number from overflowing; 70000 passes here and falls back to the
  // default at the range check.
  if (PortText.empty() || PortText.size() > 5) return DefaultIdentPort;
  int port = 0;
  for (char c : PortText) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return DefaultIdentPort;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535 ? port : DefaultIdentPort;
}

std::string IdentQueryText(std::string_view Received) {
  if (Received.size() > IdentReadLimit) Received = Received.substr(0, IdentReadLimit);
  std::string query;
  for (char c : Received) {
    if (c == '\r' || c == '\n') break;
    // Without the cast, bytes from 128 up would be negative where char is signed, and be dropped
    // too. A tab is removed here.
    if (static_cast<unsigned char>(c) < 32 || c == 127) continue;
    query += c;
  }
  return query;
}

bool IsIdentPortPair(std::string_view Query) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < Query.size() && IsBlank(Query[i])) ++i;
  };
  auto port = [&] {
    std::size_t start = i;
    long value = 0;
    // Takes up to six digits so that an overlong number shows: "123456" ends with a length of 6
    // and fails the test below.
    while (i < Query.size() && std::isdigit(static_cast<unsigned char>(Query[i])) && i - start < 6)
      value = value * 10 + (Query[i++] - '0');
    return i > start && i - start <= 5 && value >= 1 && value <= 65535;
  };
  skipBlanks();
  if (!port()) return false;
  skipBlanks();
  if (i >= Query.size() || Query[i] != ',') return false;
  ++i;
  skipBlanks();
  if (!port()) return false;
  skipBlanks();
  return i == Query.size();
}

std::string IdentReply(const std::string& Query, const std::string& System, const std::string& Ident) {
  // 253, leaving room for CR LF. The error answer has 23 characters, so at most 230 of the query
  // stay before it.
  const std::size_t limit = IdentReadLimit - 2;
  std::string answer =
      IsIdentPortPair(Query) ? " : USERID : " + System + " : " + Ident : " : ERROR : INVALID-PORT";
  // A long query is cut, not the answer that follows it.
  std::string reply = Query.substr(0, limit - std::min(limit, answer.size())) + answer;
  // Matters only when the answer alone exceeds the limit; the query is then already cut to
  // nothing.
  if (reply.size() > limit) reply.resize(limit);
  return reply + "\r\n";
}

TIdentServer::TIdentServer(TLog Log) : FLog(std::move(Log)) {}

// The socket's handlers capture this object, so they must be cleared before its members go.
TIdentServer::~TIdentServer() { StopListening(); }

void TIdentServer::StartListening(int Port) {
  StopListening();
  FSocket = MakeOwned<TServerSocket>();
  FSocket->OnAccept = [this](TSockCtrl*, TTolvSocket* c) { Accept(c); };
  FSocket->OnRead = [this](TSockCtrl*, TTolvSocket* c) { Read(c); };
  FSocket->OnDisconnect = [this](TSockCtrl*, TTolvSocket* c) { Disconnect(c); };
  FSocket->SetPort(static_cast<std::uint16_t>(Port));
  // If listening fails, the socket is dropped and the caller gets the exception; FListening is
  // still false from StopListening.
  try {
    FSocket->Listen(5);
  } catch (...) {
    FSocket.reset();
    throw;
  }
  FListening = true;
}

void TIdentServer::StopListening() {
  FListening = false;
  if (!FSocket) return;
  // Closing hands unread input to the handlers: they must not answer it.
  TOwned<TServerSocket> socket = std::move(FSocket);
  socket->OnAccept = nullptr;
  socket->OnRead = nullptr;
  socket->OnDisconnect = nullptr;
  try {
    socket->CloseAll();
  } catch (const std::exception&) {
  }
  FClosing.clear();
}

void TIdentServer::Accept(TTolvSocket* Client) {
  Log(TypeTag(mtNotice) + "Connection: " + Client->GetPeerAddress());
}

void TIdentServer::Read(TTolvSocket* Client) {
  if (FClosing.count(Client->Identity())) {
    // Whatever it still sends is dropped unread.
    char sink[IdentReadLimit];
    while (Client->Receive(sink, sizeof sink) > 0) {
    }
    return;
  }
  char buffer[IdentReadLimit];
  const int n = Client->Receive(buffer, sizeof buffer);
  if (n <= 0) return;
  const std::string query = IdentQueryText(std::string_view(buffer, static_cast<std::size_t>(n)));
  Log(TypeTag(mtInfo) + "Connection: " + Client->GetPeerAddress() + " " + query);
  const std::string reply = IdentReply(query, System, Ident);
  try {
    Client->SendString(reply);
    Log(TypeTag(mtInfo) + "Sent: " + reply.substr(0, reply.size() - 2));
    // After a valid pair the connection stays open for further queries.
    if (IsIdentPortPair(query)) return;
    // A malformed or oversized query ends the conversation after its answer.
    FClosing[Client->Identity()] = true;
    Client->Close();
  } catch (const std::exception& e) {
    Log(TypeTag(mtError) + e.what());
  }
  Disconnect(Client);
}

// Read also calls this directly; erasing an identity that was never marked does nothing.
void TIdentServer::Disconnect(TTolvSocket* Client) {
  FClosing.erase(Client->Identity());
  Log(TypeTag(mtNotice) + "Disconnected");
  Log(" ");
}

}  // namespace vemba
