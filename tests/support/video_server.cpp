/*
 * Plays the server side of a small UDP video protocol for one viewer at a time. Listen binds the
 * socket and wires readyRead to ReadPending, which notes the sender, counts logins and commands,
 * and answers with the messages built by LoginReply and Header. Command 3 starts a timer whose
 * ticks send successive frames, and command 4 stops it. Everything runs on the Qt event loop, so
 * the waits pump events until the counters filled by ReadPending reach what the test expects.
 */
#include "support/video_server.h"

#include "support/test_support.h"

#include <QNetworkDatagram>

#include <algorithm>

namespace vemba::test {
namespace {

// Little-endian, whatever the host: 258 (0x0102) is stored as 02 01. Bits above the low 16 are
// dropped, and B must already reach past At + 1.
void Put16(std::string& B, size_t At, std::uint32_t V) {
  B[At] = char(V & 0xFF);
  B[At + 1] = char(V >> 8 & 0xFF);
}
void Put32(std::string& B, size_t At, std::uint32_t V) {
  Put16(B, At, V & 0xFFFF);
  Put16(B, At + 2, V >> 16);
}

// Rows are padded to whole 32-bit words. A width of 10 at 4 bits is 40 bits, so (40 + 31) / 32 = 2
// words, or 8 bytes.
std::uint32_t Stride(int Width, int Bits) { return std::uint32_t((Width * Bits + 31) / 32 * 4); }

}  // namespace

TTestVideoServer::TTestVideoServer() {
  QObject::connect(&FFrames, &QTimer::timeout, [this] { SendFrame(); });
}

TTestVideoServer::~TTestVideoServer() = default;

bool TTestVideoServer::Listen(const TOptions& Options) {
  FOptions = Options;
  FSocket = std::make_unique<QUdpSocket>();
  // Port 0 lets the system pick a free port, which Port() then reports.
  if (!FSocket->bind(QHostAddress::LocalHost, 0)) return false;
  QObject::connect(FSocket.get(), &QUdpSocket::readyRead, [this] { ReadPending(); });
  FFrames.setInterval(FOptions.FrameIntervalMs);
  return true;
}

std::uint16_t TTestVideoServer::Port() const { return FSocket ? FSocket->localPort() : 0; }

std::uint32_t TTestVideoServer::BarColour(int Index) {
  static const std::uint32_t bars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                       0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
  return bars[Index % 8];
}

std::uint32_t TTestVideoServer::HeaderSize() const {
  if (FOptions.HeaderSize) return FOptions.HeaderSize;
  // One type byte, a 40-byte picture header and four bytes per palette entry: 1065 bytes at 8
  // bits, 105 at 4 bits.
  return 1 + 40 + (FOptions.Bits == 4 ? 16 : 256) * 4;
}

std::uint32_t TTestVideoServer::FrameSize() const {
  if (FOptions.FrameSize) return FOptions.FrameSize;
  // With the default options this is 13 + 160 * 120 = 19213 bytes.
  return 13 + Stride(FOptions.Width, FOptions.Bits) * std::uint32_t(FOptions.Height);
}

std::string TTestVideoServer::LoginReply() const {
  std::string r(89, '\0');
  r[0] = 3;
  // At most 63 bytes of the name are copied, so byte 64 stays zero and ends it before the version
  // at 65.
  std::copy(FOptions.Name.begin(), FOptions.Name.begin() + std::min<size_t>(FOptions.Name.size(), 63),
            r.begin() + 1);
  Put16(r, 65, FOptions.Version);
  Put32(r, 77, FOptions.ReceiveSize ? FOptions.ReceiveSize : FrameSize());
  Put32(r, 81, HeaderSize());
  Put32(r, 85, FrameSize());
  return r;
}

std::string TTestVideoServer::Header() const {
  const int colours = FOptions.Bits == 4 ? 16 : 256;
  std::string h(1 + 40 + size_t(colours) * 4, '\0');
  h[0] = 5;
  Put32(h, 1, 40);
  Put32(h, 5, std::uint32_t(FOptions.Width));
  Put32(h, 9, std::uint32_t(FOptions.Height));
  Put16(h, 13, 1);  // planes
  Put16(h, 15, std::uint32_t(FOptions.Bits));
  Put32(h, 21, Stride(FOptions.Width, FOptions.Bits) * std::uint32_t(FOptions.Height));
  for (int i = 0; i < colours; ++i) {
    const std::uint32_t c = BarColour(i);
    h[41 + size_t(i) * 4] = char(c & 0xFF);           // blue
    h[41 + size_t(i) * 4 + 1] = char(c >> 8 & 0xFF);  // green
    h[41 + size_t(i) * 4 + 2] = char(c >> 16);        // red
  }
  // Only ever lengthens the message. A HeaderSize option below the real size changes the announced
  // number in the login reply, not the bytes sent here.
  h.resize(std::max<size_t>(h.size(), HeaderSize()), '\0');
  return h;
}

std::string TTestVideoServer::Frame(int Index) const {
  const std::uint32_t stride = Stride(FOptions.Width, FOptions.Bits);
  // Sized from the picture, not from FrameSize(), so a FrameSize option alters only what the login
  // reply announces.
  std::string f(13 + size_t(stride) * size_t(FOptions.Height), '\0');
  f[0] = 6;
  for (int y = 0; y < FOptions.Height; ++y)
    for (int x = 0; x < FOptions.Width; ++x) {
      // Eight vertical bars, moved one bar to the left per frame; the
      // bottom row of the picture comes first.
      const int bar = (x * 8 / FOptions.Width + Index) % 8;
      // At width 160 each bar is 20 pixels wide: x = 20 shows bar 1 in frame 0 and bar 2 in frame
      // 1.
      const size_t row = 13 + size_t(FOptions.Height - 1 - y) * stride;
      if (FOptions.Bits == 8) {
        f[row + size_t(x)] = char(bar);
      } else {
        char& b = f[row + size_t(x / 2)];
        // Two pixels share a byte, the even x in the high half; the mask keeps the neighbour
        // already written.
        b = char(x % 2 ? (b & 0xF0) | bar : (b & 0x0F) | bar << 4);
      }
    }
  return f;
}

void TTestVideoServer::SendToViewer(const std::string& Bytes) {
  // FViewerPort is 0 until a first datagram has come, and nothing is sent before that.
  if (FViewerPort) FSocket->writeDatagram(Bytes.data(), qint64(Bytes.size()), FViewer, FViewerPort);
}

bool TTestVideoServer::SendToViewerFrom(const QHostAddress& From, const std::string& Bytes) {
  QUdpSocket other;
  if (!FViewerPort || !other.bind(From, 0)) return false;
  return other.writeDatagram(Bytes.data(), qint64(Bytes.size()), FViewer, FViewerPort) ==
         qint64(Bytes.size());
}

void TTestVideoServer::ReadPending() {
  while (FSocket->hasPendingDatagrams()) {
    const QNetworkDatagram d = FSocket->receiveDatagram();
    const QByteArray data = d.data();
    if (data.isEmpty()) continue;
    // Taken from each non-empty datagram before its type is checked, so replies go to whoever
    // wrote last.
    FViewer = d.senderAddress();
    FViewerPort = std::uint16_t(d.senderPort());
    if (data[0] == 2 && data.size() == 213) {
      ++Logins;
      LoginName = std::string(data.constData() + 1);
      // The casts to unsigned bytes keep a value of 0x80 or more from being sign-extended into the
      // other half.
      LoginVersion = std::uint16_t(std::uint8_t(data[81]) | std::uint8_t(data[82]) << 8);
      SendToViewer(LoginReply());
    } else if (data[0] == 4 && data.size() == 6) {
      const int command = data[1];
      Commands.push_back(command);
      if (command == 2 && FOptions.AnswerHeader) SendToViewer(Header());
      // A repeated command 3 leaves a running timer alone, so the frame rhythm is not restarted.
      if (command == 3 && FOptions.AnswerFrames && !FFrames.isActive()) FFrames.start();
      if (command == 4) FFrames.stop();
    }
  }
}

// The index runs on across a stop and a new start, so the bars continue where they were.
void TTestVideoServer::SendFrame() { SendToViewer(Frame(FramesSent++)); }

int TTestVideoServer::CommandCount(int Command) const {
  return int(std::count(Commands.begin(), Commands.end(), Command));
}

bool TTestVideoServer::WaitForCommand(int Command, int Count, int TimeoutMs) {
  // Counts from the object's creation: commands that came before the call satisfy it at once.
  return WaitUntil([&] { return CommandCount(Command) >= Count; }, TimeoutMs);
}

bool TTestVideoServer::WaitForLogin(int TimeoutMs) {
  return WaitUntil([&] { return Logins > 0; }, TimeoutMs);
}

}  // namespace vemba::test
