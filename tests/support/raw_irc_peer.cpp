/*
 * Speaks raw IRC over a Qt socket, either as a client that connects or as a scripted server that
 * accepts one client. Both hand their socket to Attach, after which readyRead drives ReadReady: it
 * stores the raw bytes, cuts them into lines and answers PING if asked. The WaitFor methods look
 * at that stored data, with a scan position shared between calls, so tests must wait for lines in
 * the order they arrive. Flooding and paused reading let a test put pressure on either direction
 * of the stream.
 */
#include "support/raw_irc_peer.h"

#include "support/test_support.h"

#include <QHostAddress>

namespace vemba::test {

TLinePredicate LineContains(const std::string& Text) {
  return [Text](const std::string& L) { return L.find(Text) != std::string::npos; };
}

// The command is the first word, or the second after a ':' prefix. In ":irc.test.local 376 bob"
// the blank is at 15, so the word from 16 to 19, "376", is compared, whole and case-sensitive.
TLinePredicate LineCommandIs(const std::string& Command) {
  return [Command](const std::string& L) {
    std::size_t start = 0;
    if (!L.empty() && L[0] == ':') {
      start = L.find(' ');
      if (start == std::string::npos) return false;
      start = L.find_first_not_of(' ', start);
      if (start == std::string::npos) return false;
    }
    std::size_t end = L.find(' ', start);
    return L.compare(start, end == std::string::npos ? std::string::npos : end - start, Command) == 0;
  };
}

TRawIrcConnection::~TRawIrcConnection() = default;

// Takes ownership of Socket; a socket held before is deleted.
void TRawIrcConnection::Attach(QTcpSocket* Socket) {
  FSocket.reset(Socket);
  QObject::connect(FSocket.get(), &QTcpSocket::readyRead, FSocket.get(), [this] { ReadReady(); });
  // Bytes that came in before the connect above would raise no new signal, so they are read now.
  ReadReady();
}

void TRawIrcConnection::StartFlood(const std::string& Chunk, long long Backlog) {
  if (!FSocket || Chunk.empty()) return;
  // Drops the earlier handler, or two of them would count the same bytes.
  if (!FFloodChunk.empty() || FFlooding) StopFlood();
  FFloodChunk = Chunk;
  FFloodBacklog = Backlog;
  FFlooding = true;
  QObject::connect(FSocket.get(), &QTcpSocket::bytesWritten, FSocket.get(), [this](qint64 Bytes) {
    if (!FFlooding) return;
    FFlooded += Bytes;
    TopUpFlood();
  });
  TopUpFlood();
}

// Refills by whole chunks until the backlog is reached: with 1000-byte chunks and a backlog of
// 2500, it stops at 3000 unsent bytes. Each bytesWritten signal calls it again.
void TRawIrcConnection::TopUpFlood() {
  while (FFlooding && FSocket && FSocket->bytesToWrite() < FFloodBacklog)
    FSocket->write(FFloodChunk.data(), static_cast<qint64>(FFloodChunk.size()));
}

// Chunks already queued in the socket are still sent.
void TRawIrcConnection::StopFlood() {
  FFlooding = false;
  if (FSocket) QObject::disconnect(FSocket.get(), &QTcpSocket::bytesWritten, nullptr, nullptr);
}

void TRawIrcConnection::ReadReady() {
  if (!FSocket || !FSocket->isOpen() || FPaused) return;
  const QByteArray data = FSocket->readAll();
  if (data.isEmpty()) return;
  FReceived.append(data.constData(), static_cast<std::size_t>(data.size()));
  FPartial.append(data.constData(), static_cast<std::size_t>(data.size()));
  std::size_t lf;
  // A read can end in mid-line: "PING a\r\nNI" yields the line "PING a" and leaves "NI" in
  // FPartial for the next read.
  while ((lf = FPartial.find('\n')) != std::string::npos) {
    std::string line = FPartial.substr(0, lf);
    FPartial.erase(0, lf + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (AutoPong && line.compare(0, 5, "PING ") == 0) Send("PONG " + line.substr(5));
    FLines.push_back(std::move(line));
  }
}

void TRawIrcConnection::Send(const std::string& Line) { SendBytes(Line + "\r\n"); }

void TRawIrcConnection::SendBytes(const std::string& Bytes) {
  if (FSocket) FSocket->write(Bytes.data(), static_cast<qint64>(Bytes.size()));
}

bool TRawIrcConnection::Flush(int TimeoutMs) {
  return WaitUntil([this] { return !FSocket || FSocket->bytesToWrite() == 0; }, TimeoutMs);
}

bool TRawIrcConnection::WaitFor(const TLinePredicate& Pred, int TimeoutMs, std::string* Line) {
  return WaitUntil(
      [&] {
        // The position outlives the call. Lines passed over are not looked at again, and a wait
        // that times out has used up all lines it saw.
        for (; FScanFrom < FLines.size(); ++FScanFrom) {
          if (Pred(FLines[FScanFrom])) {
            if (Line) *Line = FLines[FScanFrom];
            ++FScanFrom;
            return true;
          }
        }
        return false;
      },
      TimeoutMs);
}

bool TRawIrcConnection::WaitForBytes(std::size_t Count, int TimeoutMs) {
  return WaitUntil([&] { return FReceived.size() >= Count; }, TimeoutMs);
}

bool TRawIrcConnection::Connected() const {
  return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

bool TRawIrcConnection::WaitForDisconnect(int TimeoutMs) {
  return WaitUntil([this] { return !Connected(); }, TimeoutMs);
}

// Qt takes a buffer size of 0 as unlimited, so zero or less becomes 1.
void TRawIrcConnection::PauseReading(int Bytes) {
  if (!FSocket) return;
  FPaused = true;
  // The socket's own buffer is capped, so it stops reading from the system
  // once it holds that much. The system's receive buffer keeps its size: a
  // window shrunk now would make the sender fall back to slow zero-window
  // probes once reading resumes.
  FSocket->setReadBufferSize(Bytes > 0 ? Bytes : 1);
}

void TRawIrcConnection::ResumeReading() {
  FPaused = false;
  if (!FSocket) return;
  FSocket->setReadBufferSize(0);
  // Data held back during the pause may bring no further signal; FPaused must already be false
  // here, or nothing would be read.
  ReadReady();
}

int TRawIrcConnection::LocalPort() const { return FSocket ? FSocket->localPort() : 0; }

int TRawIrcConnection::PeerPort() const { return FSocket ? FSocket->peerPort() : 0; }

// Drops unsent data, whereas Disconnect lets it go out first.
void TRawIrcConnection::Close() {
  if (FSocket) FSocket->abort();
}

void TRawIrcConnection::Disconnect() {
  if (FSocket) FSocket->disconnectFromHost();
}

bool TRawIrcClient::Connect(int Port, int TimeoutMs) {
  auto* s = new QTcpSocket;
  Attach(s);
  s->connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(Port));
  return WaitUntil([s] { return s->state() == QAbstractSocket::ConnectedState; }, TimeoutMs);
}

// The end of the MOTD (376) or its absence (422) marks success; a refusal ends the wait at once
// instead of at the timeout.
bool TRawIrcClient::Register(const std::string& Nick, const std::string& User, int TimeoutMs) {
  FNick = Nick;
  Send("NICK " + Nick);
  Send("USER " + User + " 0 * :raw test peer");
  std::string line;
  // 432/433/436/437: the nick was refused; ERROR: the server closed on us.
  const TLinePredicate done = [](const std::string& L) {
    for (const char* c : {"376", "422", "432", "433", "436", "437", "ERROR"})
      if (LineCommandIs(c)(L)) return true;
    return false;
  };
  if (!WaitFor(done, TimeoutMs, &line)) return false;
  return LineCommandIs("376")(line) || LineCommandIs("422")(line);
}

TScriptedIrcServer::TScriptedIrcServer() : FServer(std::make_unique<QTcpServer>()) {}

TScriptedIrcServer::~TScriptedIrcServer() = default;

bool TScriptedIrcServer::Listen() {
  FServer->setMaxPendingConnections(1);
  return FServer->listen(QHostAddress(QHostAddress::LocalHost), 0);
}

int TScriptedIrcServer::Port() const { return FServer->serverPort(); }

bool TScriptedIrcServer::WaitForClient(int TimeoutMs) {
  if (!WaitUntil([this] { return FServer->hasPendingConnections(); }, TimeoutMs)) return false;
  QTcpSocket* s = FServer->nextPendingConnection();
  // The server is the socket's parent and would delete it too, although FSocket owns it from here
  // on.
  s->setParent(nullptr);
  Attach(s);
  // One client is all it serves; later connects are refused.
  FServer->close();
  return true;
}

// Joined into one write, so the client may find many lines in a single read.
void TScriptedIrcServer::Replay(const std::vector<std::string>& Lines) {
  std::string all;
  for (const std::string& l : Lines) all += l + "\r\n";
  SendBytes(all);
}

}  // namespace vemba::test
