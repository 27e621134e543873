#pragma once
// A video server of the tests' own on 127.0.0.1 over UDP, independent of
// the client's socket layer: it answers a login with its reply, command 2
// with the picture header, and command 3 with a stream of frames (colour
// bars that move one step per frame) until command 4. Tests also send it
// raw datagrams to the viewer, from its own socket or from another
// loopback address.

#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {

class TTestVideoServer {
 public:
  struct TOptions {
    std::uint16_t Version = 258;
    int Width = 160, Height = 120, Bits = 8;
    // 0: the sizes the picture needs.
    std::uint32_t ReceiveSize = 0, HeaderSize = 0, FrameSize = 0;
    bool AnswerHeader = true;
    bool AnswerFrames = true;
    int FrameIntervalMs = 40;
    std::string Name = "videoserver";
  };

  TTestVideoServer();
  ~TTestVideoServer();
  bool Listen(const TOptions& Options);
  bool Listen() { return Listen(TOptions{}); }
  std::uint16_t Port() const;

  // The messages as the server builds them.
  std::string LoginReply() const;
  std::string Header() const;
  std::string Frame(int Index) const;
  std::uint32_t HeaderSize() const;
  std::uint32_t FrameSize() const;
  // The colour of palette entry Index (bars: white, yellow, cyan, green,
  // magenta, red, blue, black, repeated), 0xRRGGBB.
  static std::uint32_t BarColour(int Index);

  // To the viewer that logged in last, from the server's socket.
  void SendToViewer(const std::string& Bytes);
  // The same from a socket bound to From (another loopback address).
  bool SendToViewerFrom(const QHostAddress& From, const std::string& Bytes);

  // Waits until Count commands of that code have come.
  bool WaitForCommand(int Command, int Count = 1, int TimeoutMs = 5000);
  bool WaitForLogin(int TimeoutMs = 5000);
  int CommandCount(int Command) const;

  int Logins = 0;
  std::string LoginName;
  std::uint16_t LoginVersion = 0;
  std::vector<int> Commands;
  int FramesSent = 0;
  bool Streaming() const { return FFrames.isActive(); }

 private:
  void ReadPending();
  void SendFrame();

  TOptions FOptions;
  std::unique_ptr<QUdpSocket> FSocket;
  QHostAddress FViewer;
  std::uint16_t FViewerPort = 0;
  QTimer FFrames;
};

}  // namespace vemba::test
