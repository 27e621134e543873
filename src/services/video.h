#pragma once
// The video viewer's link to another user's video server, without its
// window: one UDP socket, the login, the header and frame requests with
// their retries, and the checks every datagram passes before it is used.

#include "platform/messages.h"
#include "platform/winsock.h"
#include "services/video_wire.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vemba {

// The video server's port: 85, which tests move to a free one.
std::uint16_t& VideoServerPort();

class TVideoSession {
 public:
  struct TEvents {
    // Panel 0: rate, counters and errors; panel 1: the peer or the state.
    std::function<void(int Panel, const std::string& Text)> Status;
    // A header arrived: the picture's size and the palette are new.
    std::function<void(int Width, int Height)> Header;
    // A frame to draw.
    std::function<void()> Frame;
    // The link cannot go on: Text replaces the picture.
    std::function<void(const std::string& Text)> Message;
  };

  // FormCreate: the receive buffer and the socket.
  explicit TVideoSession(TEvents Events);
  // FormDestroy.
  ~TVideoSession();
  TVideoSession(const TVideoSession&) = delete;
  TVideoSession& operator=(const TVideoSession&) = delete;

  // Arguments of a DCC VIDEO offer: the server's address as a decimal
  // number first; the offer's port is not used.
  void ConnectFromDccOffer(const std::string& Nick, const std::string& Arguments);
  void SendVideoLogin(const std::string& Name, const std::string& Text, std::uint16_t Port,
                      const std::string& Address);
  void SendVideoCommand(std::uint8_t Command);
  // WM_VIDEOSOCKET.
  void VideoSocketMessage(WPARAM wParam, LPARAM lParam);
  // One datagram from Sender, message by message.
  void ReceiveDatagram(const std::uint8_t* Data, std::size_t Size, const TSockAddrIn& Sender);
  // Every 10 seconds (the main window's time-out timer).
  void VideoRetryTick();
  void ReportVideoError(int Code, const std::string& Text);
  void FreeVideoBuffers();  // "Disconnect"
  void CloseVideoSocket();
  // FormCloseQuery: the server is told, then the socket closes.
  void EndLink();

  bool SocketValid() const { return FSocket != INVALID_SOCKET; }
  const TSockAddrIn& Peer() const { return FPeer; }
  // The local end, for tests (0 before the first send).
  std::uint16_t LocalPort() const;
  std::string Caption = "RemoteVideoWindow";
  bool LoginReplied() const { return FLoginReplied; }
  bool HeaderReceived() const { return FHeaderReceived; }
  bool FrameReceived() const { return FFrameReceived; }
  bool OldVersion() const { return FOldVersion; }
  bool BuffersReady() const { return FBuffersReady; }
  int RetryCount() const { return FRetryCount; }
  std::size_t ReceiveSize() const { return FRecvBuffer.size(); }
  std::size_t HeaderSize() const { return FHeader.size(); }
  std::size_t ImageSize() const { return FImage.size(); }
  const TVideoLoginReply& LoginReply() const { return FLoginReply; }
  // The latest valid header's picture; its palette is FPalette.
  const std::optional<TVideoPicture>& Picture() const { return FPicture; }
  const std::vector<std::uint32_t>& Palette() const { return FPalette; }
  // The pixel data of the latest frame that held a whole picture.
  const std::uint8_t* Pixels() const;
  int FramesShown() const { return FFramesShown; }
  // Datagrams and messages refused by the checks.
  int Dropped() const { return FDropped; }

 private:
  void CreateVideoSocket();
  void HandleVideoLoginReply(const TSockAddrIn& Sender);
  void HandleVideoHeader(const TSockAddrIn& Sender);
  void SetupVideoBuffers();
  void CreateVideoPalette();
  void FrameArrived();
  void Status(int Panel, const std::string& Text);
  bool FromPeer(const TSockAddrIn& Sender) const { return FPeer.Addr != 0 && Sender.Addr == FPeer.Addr; }
  void SendBytes(const std::string& Bytes, const char* Failed, const char* Partial);

  TEvents FEvents;
  HWND FWindow = NullWindow;
  TSocket FSocket = INVALID_SOCKET;
  TSockAddrIn FPeer;
  std::vector<std::uint8_t> FRecvBuffer;
  TVideoLoginReply FLoginReply;
  std::vector<std::uint8_t> FHeader, FImage;
  std::size_t FImageLength = 0;  // bytes of the latest frame
  bool FBuffersReady = false;
  std::optional<TVideoPicture> FPicture;
  std::vector<std::uint32_t> FPalette;
  bool FLoginReplied = false, FHeaderReceived = false, FFrameReceived = false, FOldVersion = false;
  bool FReportingError = false;
  int FRetryCount = 0;
  int FFrameCount = 0;
  std::chrono::steady_clock::time_point FFpsTick{};
  int FFramesShown = 0;
  int FDropped = 0;
};

}  // namespace vemba
