#pragma once
// Scripted raw IRC peers for tests, independent of the client's own socket
// layer: a client of a real server (connect, register, send lines, wait for
// a line, keep everything received) and a tiny server that accepts one
// client and replays scripted lines (bursts, odd replies). Both run on the
// Qt event loop, so the program under test keeps running while they wait;
// every wait is bounded.

#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {

using TLinePredicate = std::function<bool(const std::string&)>;

// Lines that contain Text.
TLinePredicate LineContains(const std::string& Text);
// Lines whose command word (the first word after an optional ":prefix") is
// Command, e.g. "PRIVMSG" or "376".
TLinePredicate LineCommandIs(const std::string& Command);

// One line-based connection: received bytes are kept whole and cut into
// lines at LF (a CR before it is dropped).
class TRawIrcConnection {
 public:
  virtual ~TRawIrcConnection();

  // Sends Line followed by CR LF.
  void Send(const std::string& Line);
  // Sends bytes exactly as given.
  void SendBytes(const std::string& Bytes);
  // Waits until everything sent has been handed to the system.
  bool Flush(int TimeoutMs = 5000);

  // Waits for a line matching Pred among the lines not yet matched by an
  // earlier wait; the search then continues after it.
  bool WaitFor(const TLinePredicate& Pred, int TimeoutMs = 5000, std::string* Line = nullptr);
  bool WaitForBytes(std::size_t Count, int TimeoutMs = 5000);
  bool WaitForDisconnect(int TimeoutMs = 5000);

  const std::vector<std::string>& Lines() const { return FLines; }
  const std::string& Received() const { return FReceived; }
  bool Connected() const;
  // Drops the connection at once (what waits to be sent is lost).
  void Close();
  // Ends the connection as a server does: what waits is sent, then the end.
  void Disconnect();

  // Stops taking bytes from the socket: at most Bytes more are read, then
  // the system's buffers fill and the sender's writes would block.
  // Resuming reads everything that waited.
  void PauseReading(int Bytes = 4096);
  void ResumeReading();
  // A flood: Chunk is written again and again, topped up whenever fewer
  // than Backlog bytes wait in this end's own buffer, until StopFlood. So a
  // peer that stops reading holds the flood back through TCP, and this end's
  // memory stays bounded. Flooded() counts the bytes the system took.
  void StartFlood(const std::string& Chunk, long long Backlog = 256 * 1024);
  void StopFlood();
  long long Flooded() const { return FFlooded; }
  // This end's and the other end's port (0 without a connection).
  int LocalPort() const;
  int PeerPort() const;

  // Answer "PING x" with "PONG x" by itself.
  bool AutoPong = false;

 protected:
  void Attach(QTcpSocket* Socket);  // takes ownership
  QTcpSocket* Socket() const { return FSocket.get(); }

 private:
  void ReadReady();
  void TopUpFlood();

  std::unique_ptr<QTcpSocket> FSocket;
  std::string FReceived;
  std::string FPartial;
  std::vector<std::string> FLines;
  std::size_t FScanFrom = 0;
  bool FPaused = false;
  std::string FFloodChunk;
  long long FFloodBacklog = 0;
  long long FFlooded = 0;
  bool FFlooding = false;
};

class TRawIrcClient : public TRawIrcConnection {
 public:
  TRawIrcClient() { AutoPong = true; }
  bool Connect(int Port, int TimeoutMs = 5000);
  // NICK and USER, then waits for the end of the MOTD (376) or its absence
  // (422). False on a refused nick or no answer in time.
  bool Register(const std::string& Nick, const std::string& User = "raw", int TimeoutMs = 5000);
  const std::string& Nick() const { return FNick; }

 private:
  std::string FNick;
};

class TScriptedIrcServer : public TRawIrcConnection {
 public:
  TScriptedIrcServer();
  ~TScriptedIrcServer() override;
  // Listens on a free 127.0.0.1 port.
  bool Listen();
  int Port() const;
  // Waits for the one client and takes it.
  bool WaitForClient(int TimeoutMs = 5000);
  // Sends each line with CR LF, all in one write.
  void Replay(const std::vector<std::string>& Lines);

 private:
  std::unique_ptr<QTcpServer> FServer;
};

}  // namespace vemba::test
