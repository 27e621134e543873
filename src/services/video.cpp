/*
 * Runs the viewer's side of a video link over one UDP socket, driven by socket messages to a
 * hidden window. SendVideoLogin fixes the peer; its login reply sizes the buffers and triggers the
 * header request, and a valid header triggers the frame request. ReceiveDatagram walks through the
 * messages of a datagram and counts what it refuses, while VideoRetryTick repeats whichever
 * request is still unanswered. FPeer.Addr is 0 until a login, and datagrams from other addresses
 * are dropped. Event handlers run inside these calls and may close the session, so the socket is
 * checked again after them.
 */
#include "services/video.h"

#include "foundation/ircutil.h"
#include "foundation/tolvsock.h"

#include <algorithm>
#include <cstdio>

namespace vemba {

std::uint16_t& VideoServerPort() {
  // Kept in host byte order; SendVideoLogin converts it.
  static std::uint16_t port = 85;
  return port;
}

TVideoSession::TVideoSession(TEvents Events) : FEvents(std::move(Events)) {
  FRecvBuffer.assign(VideoInitialReceiveSize, 0);
  // The window has to exist before CreateVideoSocket, which names it as the target of the socket's
  // messages. The handler captures this, so the window must not outlive the session.
  FWindow = AllocateHWnd([this](UINT Msg, WPARAM w, LPARAM l) -> LRESULT {
    if (Msg == WM_VIDEOSOCKET) VideoSocketMessage(w, l);
    return 0;
  });
  CreateVideoSocket();
}

TVideoSession::~TVideoSession() {
  // Closing reports "No Connection", so the Status handler must still be callable here. The server
  // is not told; that takes an earlier EndLink.
  CloseVideoSocket();
  FreeVideoBuffers();
  DeallocateHWnd(FWindow);
}

void TVideoSession::Status(int Panel, const std::string& Text) {
  if (FEvents.Status) FEvents.Status(Panel, Text);
}

void TVideoSession::CreateVideoSocket() {
  try {
    StartWinSock();
  } catch (const ESockError&) {
  }
  FSocket = WsDatagramSocket();
  if (FSocket == INVALID_SOCKET) {
    ReportVideoError(WSAGetLastError(), "socket()");
    return;
  }
  if (WSAAsyncSelect(FSocket, FWindow, WM_VIDEOSOCKET, FD_READ) == SOCKET_ERROR)
    ReportVideoError(WSAGetLastError(), "WSAAsyncSelect()");
}

void TVideoSession::CloseVideoSocket() {
  // Makes repeated calls harmless, with the state shown once. The peer and the progress flags
  // survive closing.
  if (FSocket == INVALID_SOCKET) return;
  WsCloseSocket(FSocket);
  FSocket = INVALID_SOCKET;
  Status(1, "No Connection");
}

std::uint16_t TVideoSession::LocalPort() const {
  TSockAddrIn local;
  if (FSocket == INVALID_SOCKET || WsGetSockName(FSocket, local) == SOCKET_ERROR) return 0;
  return WsNtohs(local.Port);
}

void TVideoSession::ConnectFromDccOffer(const std::string& Nick, const std::string& Arguments) {
  // Without a blank the whole of Arguments is taken as the number.
  const std::string number = Arguments.substr(0, Arguments.find(' '));
  SendVideoLogin(Nick, "", VideoServerPort(), LongIpToIp(number));
  Caption = Nick;
}

// Callers check the socket and the peer first. A failure goes to ReportVideoError, which itself
// sends through here again.
void TVideoSession::SendBytes(const std::string& Bytes, const char* Failed, const char* Partial) {
  const int sent = WsSendTo(FSocket, Bytes.data(), int(Bytes.size()), FPeer);
  if (sent == SOCKET_ERROR)
    ReportVideoError(WSAGetLastError(), Failed);
  else if (std::size_t(sent) < Bytes.size())
    ReportVideoError(WSAGetLastError(), Partial);
}

void TVideoSession::SendVideoLogin(const std::string& Name, const std::string& Text, std::uint16_t Port,
                                   const std::string& Address) {
  // A session logs in to one peer only: once FPeer.Addr is set, further logins are ignored, even
  // after the socket has closed.
  if (FSocket == INVALID_SOCKET || FPeer.Addr != 0) return;
  FPeer = TSockAddrIn{};
  FPeer.Port = WsHtons(Port);
  std::uint32_t addr = 0;
  FPeer.Addr = WsInetPton(Address, addr) ? addr : 0;
  SendBytes(BuildVideoLogin(Name, Text), "client sendto() Error connecting",
            "client sendto() unable to send entire login datagram");
}

void TVideoSession::SendVideoCommand(std::uint8_t Command) {
  if (FSocket == INVALID_SOCKET || FPeer.Addr == 0) return;
  SendBytes(BuildVideoCommand(Command), "client sendto() Error Sending Command",
            "client sendto() unable to send entire Command");
}

void TVideoSession::ReportVideoError(int Code, const std::string& Text) {
  // Shown before the end-link command goes out, so if that fails too, its own error replaces this
  // one on the panel. The socket stays open.
  Status(0, "Error:" + std::to_string(Code) + " " + Text);
  // A failing end-of-link command reports itself without sending again.
  if (FReportingError) return;
  FReportingError = true;
  SendVideoCommand(vcEndLink);
  FReportingError = false;
}

void TVideoSession::VideoSocketMessage(WPARAM wParam, LPARAM lParam) {
  // A message may still be queued for a socket that has since been closed.
  if (FSocket == INVALID_SOCKET || TSocket(wParam) != FSocket) return;
  const unsigned error = WSAGETSELECTERROR(lParam);
  if (error) ReportVideoError(int(error), "FD_READ");
  // The socket is tested again because the Status handler called for the error may have closed it.
  if (!(WSAGETSELECTEVENT(lParam) & FD_READ) || FSocket == INVALID_SOCKET) return;
  TSockAddrIn sender;
  const int n = WsRecvFrom(FSocket, FRecvBuffer.data(), int(FRecvBuffer.size()), sender);
  if (n == SOCKET_ERROR) {
    // An error already reported from the message itself is not reported twice.
    if (!error) ReportVideoError(WSAGetLastError(), "recvfrom()");
    return;
  }
  // The buffer may be replaced by a login reply in the datagram: a copy.
  const std::vector<std::uint8_t> datagram(FRecvBuffer.begin(), FRecvBuffer.begin() + n);
  ReceiveDatagram(datagram.data(), datagram.size(), sender);
}

// A message that is cut short or of unknown type ends the datagram, since the start of the next
// one cannot be found. A frame too small for its picture has a known length, so only that message
// is skipped.
void TVideoSession::ReceiveDatagram(const std::uint8_t* Data, std::size_t Size, const TSockAddrIn& Sender) {
  if (!FromPeer(Sender)) {
    ++FDropped;
    return;
  }
  std::size_t pos = 0;
  // The socket test ends the loop when a handler closes the link midway.
  while (pos < Size && FSocket != INVALID_SOCKET) {
    const std::uint8_t* at = Data + pos;
    const std::size_t left = Size - pos;
    switch (at[0]) {
      case vmLoginReply:
        if (left < VideoLoginReplySize) {
          ++FDropped;
          return;
        }
        FLoginReply = ParseVideoLoginReply(at);
        // Advanced before the handler runs, so the next message is read from the right place
        // whatever the handler does.
        pos += VideoLoginReplySize;
        HandleVideoLoginReply(Sender);
        FLoginReplied = true;
        break;
      case vmCommand:
        if (left < VideoCommandSize) {
          ++FDropped;
          return;
        }
        pos += VideoCommandSize;
        if (at[1] == vcServerEnded) {
          Status(0, "0 fps");
          Status(1, "No Connection");
        }
        break;
      case vmHeader: {
        TVideoPicture picture;
        std::string reason;
        // Without ready buffers FHeader is empty and its size says nothing about the message's
        // length.
        if (!FBuffersReady || left < FHeader.size() ||
            !ParseVideoHeader(at, FHeader.size(), picture, reason)) {
          ++FDropped;
          return;
        }
        std::copy(at, at + FHeader.size(), FHeader.begin());
        pos += FHeader.size();
        FPicture = std::move(picture);
        HandleVideoHeader(Sender);
        FHeaderReceived = true;
        break;
      }
      case vmFrame: {
        if (!FBuffersReady) {
          ++FDropped;
          return;
        }
        // With an image size of 1000 and 1500 bytes left, 1000 belong to this frame and the other
        // 500 are read as the next message.
        const std::size_t length = std::min(FImage.size(), left);
        pos += length;
        // Only a frame that holds the whole picture the header describes.
        if (!FPicture || length < VideoFramePixelOffset + FPicture->PixelBytes()) {
          ++FDropped;
          break;
        }
        std::copy(at, at + length, FImage.begin());
        FImageLength = length;
        FFrameReceived = true;
        FrameArrived();
        break;
      }
      default:
        ++FDropped;
        return;
    }
    if (FOldVersion) return;
  }
}

void TVideoSession::FrameArrived() {
  ++FFrameCount;
  ++FFramesShown;
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - FFpsTick).count();
  // The rate covers the time since the last report: 30 frames in 1500 ms give 30 / 1.5, shown as
  // "20.0 fps". FFramesShown keeps counting while FFrameCount starts over.
  if (elapsed >= 1000) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f fps", double(FFrameCount) / (double(elapsed) * 0.001));
    Status(0, rate);
    FFpsTick = now;
    FFrameCount = 0;
  }
  if (FEvents.Frame) FEvents.Frame();
}

// The pointer goes into FImage, so it holds only until the next frame or a change of buffers. It
// is null when the stored frame is too short for the current header's picture, as after a header
// for a larger one.
const std::uint8_t* TVideoSession::Pixels() const {
  if (!FPicture || FImageLength < VideoFramePixelOffset + FPicture->PixelBytes()) return nullptr;
  return FImage.data() + VideoFramePixelOffset;
}

void TVideoSession::HandleVideoLoginReply(const TSockAddrIn& Sender) {
  if (FSocket == INVALID_SOCKET || !FromPeer(Sender)) return;
  Status(1, WsInetNtoa(FPeer.Addr));
  if (FLoginReply.Version != VideoProtocolVersion) {
    // Set first, as it also stops VideoRetryTick and the rest of the datagram.
    FOldVersion = true;
    const std::string text =
        Caption + " has an old version of RODUZUZA and will need to upgrade to video-conference with you.";
    if (FEvents.Message) FEvents.Message(text);
    // Must come before closing, because sending needs an open socket.
    SendVideoCommand(vcEndLink);
    CloseVideoSocket();
    return;
  }
  FreeVideoBuffers();
  SetupVideoBuffers();
  SendVideoCommand(vcSendHeader);
}

void TVideoSession::SetupVideoBuffers() {
  if (FLoginReply.HeaderSize < 1 || FLoginReply.FrameSize < 1) return;
  // The peer's sizes, held to what one datagram can carry.
  const std::size_t receive =
      std::clamp<std::size_t>(FLoginReply.ReceiveSize, VideoLoginReplySize, MaxVideoDatagram);
  if (FRecvBuffer.size() != receive) FRecvBuffer.assign(receive, 0);
  FHeader.assign(std::min<std::size_t>(FLoginReply.HeaderSize, MaxVideoHeaderSize), 0);
  FImage.assign(std::min<std::size_t>(FLoginReply.FrameSize, receive), 0);
  FImageLength = 0;
  FBuffersReady = true;
}

// FPicture and FPalette stay, but header and frame messages are refused until a new login reply
// sets the buffers up again.
void TVideoSession::FreeVideoBuffers() {
  FHeader.clear();
  FImage.clear();
  FImageLength = 0;
  FBuffersReady = false;
}

void TVideoSession::HandleVideoHeader(const TSockAddrIn& Sender) {
  if (!FromPeer(Sender) || !FPicture) return;
  if (FEvents.Header) FEvents.Header(FPicture->Width, FPicture->Height);
  // Tested after the event, whose handler may have freed the buffers.
  if (FBuffersReady) {
    CreateVideoPalette();
    SendVideoCommand(vcSendFrames);
  }
}

void TVideoSession::CreateVideoPalette() {
  // Other depths leave the previous palette in place.
  if (FPicture && (FPicture->BitsPerPixel == 4 || FPicture->BitsPerPixel == 8)) FPalette = FPicture->Palette;
}

void TVideoSession::VideoRetryTick() {
  if (FOldVersion || FSocket == INVALID_SOCKET || FPeer.Addr == 0) return;
  std::uint8_t command = 0;
  // Before a login reply nothing is repeated, not even the login, and after the first whole frame
  // the retries stop.
  if (FLoginReplied && !FHeaderReceived)
    command = vcSendHeader;
  else if (FHeaderReceived && !FFrameReceived)
    command = vcSendFrames;
  if (!command) return;
  ++FRetryCount;
  Status(0, std::to_string(FRetryCount));
  SendVideoCommand(command);
}

void TVideoSession::EndLink() {
  if (FSocket == INVALID_SOCKET) return;
  // The order matters: the command needs the open socket, and the notifications are cancelled
  // before it closes.
  SendVideoCommand(vcEndLink);
  WSAAsyncSelect(FSocket, NullWindow, 0, 0);
  CloseVideoSocket();
}

}  // namespace vemba
