#pragma once
// The datagrams of the video link between the viewer and a video server
// over UDP. Every message starts with its type byte; numbers are
// little-endian; one datagram may carry several messages in a row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vemba {

enum TVideoMessageType : std::uint8_t {
  vmLogin = 2,       // viewer to server, 213 bytes
  vmLoginReply = 3,  // server to viewer, 89 bytes
  vmCommand = 4,     // both ways, 6 bytes
  vmHeader = 5,      // server to viewer, the announced header size
  vmFrame = 6,       // server to viewer, up to the announced frame size
};

enum TVideoCommand : std::uint8_t {
  vcSendHeader = 2,   // viewer: send the picture header
  vcSendFrames = 3,   // viewer: send frames
  vcEndLink = 4,      // viewer: the link ends
  vcServerEnded = 5,  // server: the link ends
};

constexpr std::uint16_t VideoProtocolVersion = 258;
constexpr std::size_t VideoLoginSize = 213;
constexpr std::size_t VideoCommandSize = 6;
constexpr std::size_t VideoLoginReplySize = 89;
constexpr std::size_t VideoNameLength = 63;
constexpr std::size_t VideoTextLength = 15;
constexpr std::size_t VideoBitmapInfoSize = 40;
// The type byte and the bitmap information header.
constexpr std::size_t VideoHeaderMinimum = 1 + VideoBitmapInfoSize;
// Where a frame's pixel data starts.
constexpr std::size_t VideoFramePixelOffset = 13;
constexpr int VideoInitialReceiveSize = 9600;

// What a peer may announce: a datagram is at most the largest UDP payload
// over IPv4, a header at most the bitmap information with 256 colours, and
// a picture side at most this.
constexpr std::size_t MaxVideoDatagram = 65507;
constexpr std::size_t MaxVideoHeaderSize = VideoHeaderMinimum + 256 * 4;
constexpr int MaxVideoPictureSide = 4096;

// The login: Name cut to 63 and Text to 15 characters, NUL-terminated.
std::string BuildVideoLogin(const std::string& Name, const std::string& Text);
std::string BuildVideoCommand(std::uint8_t Command);

struct TVideoLoginReply {
  std::string Name;  // the server user's
  std::uint16_t Version = 0;
  std::uint32_t ReceiveSize = 0;
  std::uint32_t HeaderSize = 0;
  std::uint32_t FrameSize = 0;
};
// Data holds VideoLoginReplySize bytes.
TVideoLoginReply ParseVideoLoginReply(const std::uint8_t* Data);

// The picture a header describes: a bottom-up device-independent bitmap
// of 4 or 8 bits per pixel with its colour table.
struct TVideoPicture {
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 0;
  std::vector<std::uint32_t> Palette;  // 0xRRGGBB, 16 or 256 entries

  // Bytes of one row: whole 32-bit words.
  std::size_t Stride() const { return (std::size_t(Width) * std::size_t(BitsPerPixel) + 31) / 32 * 4; }
  std::size_t PixelBytes() const { return Stride() * std::size_t(Height); }
};

// Reads a whole header message (type byte first). False with Reason unless
// it holds a 40-byte bitmap information header, uncompressed, of 4 or 8
// bits per pixel, with a size from 1 x 1 to the side limit whose pixel data
// fits one frame datagram, followed by its full colour table.
bool ParseVideoHeader(const std::uint8_t* Data, std::size_t Size, TVideoPicture& Picture,
                      std::string& Reason);

}  // namespace vemba
