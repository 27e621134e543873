/*
 * Builds the viewer's outgoing login and command messages and decodes the login reply and picture
 * header a server sends. The builders start from a zero-filled string of the full message size and
 * write fields at fixed offsets, so whatever they don't set stays NUL. The parsers assemble
 * numbers byte by byte, low byte first, which makes them independent of the host's byte order and
 * alignment. The reply parser relies on its caller for the length, while the header parser checks
 * Size itself.
 */
#include "services/video_wire.h"

#include <algorithm>

namespace vemba {
namespace {

// Text ends at its first NUL or at Limit; without a NUL, find gives npos and Limit wins. Replacing
// as many characters as go in keeps Buffer's length, so the later offsets stay right.
void PutText(std::string& Buffer, std::size_t Offset, const std::string& Text, std::size_t Limit) {
  const std::string cut = Text.substr(0, std::min(Limit, Text.find('\0')));
  Buffer.replace(Offset, cut.size(), cut);
}

void PutWord(std::string& Buffer, std::size_t Offset, std::uint16_t Value) {
  Buffer[Offset] = char(Value & 0xFF);
  Buffer[Offset + 1] = char(Value >> 8);
}

std::uint16_t Word(const std::uint8_t* Data) { return std::uint16_t(Data[0] | Data[1] << 8); }
std::uint32_t Long(const std::uint8_t* Data) {
  return std::uint32_t(Data[0]) | std::uint32_t(Data[1]) << 8 | std::uint32_t(Data[2]) << 16 |
         std::uint32_t(Data[3]) << 24;
}

}  // namespace

std::string BuildVideoLogin(const std::string& Name, const std::string& Text) {
  std::string login(VideoLoginSize, '\0');
  login[0] = char(vmLogin);
  // The name fills at most bytes 1 to 63 and the text bytes 65 to 79, so bytes 64 and 80 remain as
  // their terminators.
  PutText(login, 1, Name, VideoNameLength);
  PutText(login, 65, Text, VideoTextLength);
  // 258 is 0x0102, so byte 81 becomes 2 and byte 82 becomes 1.
  PutWord(login, 81, VideoProtocolVersion);
  return login;
}

std::string BuildVideoCommand(std::uint8_t Command) {
  std::string command(VideoCommandSize, '\0');
  command[0] = char(vmCommand);
  command[1] = char(Command);
  return command;
}

TVideoLoginReply ParseVideoLoginReply(const std::uint8_t* Data) {
  TVideoLoginReply reply;
  // The name's last byte counts as NUL whatever the peer put there.
  const char* name = reinterpret_cast<const char*>(Data + 1);
  reply.Name.assign(name, std::find(name, name + 63, '\0'));
  reply.Version = Word(Data + 65);
  reply.ReceiveSize = Long(Data + 77);
  reply.HeaderSize = Long(Data + 81);
  reply.FrameSize = Long(Data + 85);
  return reply;
}

bool ParseVideoHeader(const std::uint8_t* Data, std::size_t Size, TVideoPicture& Picture,
                      std::string& Reason) {
  if (Size < VideoHeaderMinimum) {
    Reason = "header too short";
    return false;
  }
  const std::uint8_t* info = Data + 1;
  if (Long(info) != VideoBitmapInfoSize) {
    Reason = "not a 40-byte bitmap header";
    return false;
  }
  const std::int32_t width = std::int32_t(Long(info + 4));
  // Read as signed, so a top-down bitmap, which has a negative height, fails the range check
  // below.
  const std::int32_t height = std::int32_t(Long(info + 8));
  const int bits = Word(info + 14);
  const std::uint32_t compression = Long(info + 16);
  if (bits != 4 && bits != 8) {
    Reason = "not 4 or 8 bits per pixel";
    return false;
  }
  if (compression != 0) {
    Reason = "compressed picture";
    return false;
  }
  if (width < 1 || height < 1 || width > MaxVideoPictureSide || height > MaxVideoPictureSide) {
    Reason = "picture size out of range";
    return false;
  }
  TVideoPicture picture;
  picture.Width = width;
  picture.Height = height;
  picture.BitsPerPixel = bits;
  // The side limits above keep this product small enough not to overflow. At 8 bits, 256 x 256
  // needs 65536 bytes and is refused, since 65507 - 13 leaves 65494; at 4 bits the same size needs
  // 32768 and passes.
  if (picture.PixelBytes() > MaxVideoDatagram - VideoFramePixelOffset) {
    Reason = "picture larger than a frame datagram";
    return false;
  }
  const std::size_t colours = bits == 4 ? 16 : 256;
  // The message must reach 41 + 64 = 105 bytes for 16 colours, or 41 + 1024 = 1065 for 256.
  if (Size < VideoHeaderMinimum + colours * 4) {
    Reason = "colour table missing";
    return false;
  }
  const std::uint8_t* table = Data + VideoHeaderMinimum;
  picture.Palette.reserve(colours);
  for (std::size_t i = 0; i < colours; ++i) {
    const std::uint8_t* entry = table + i * 4;  // blue, green, red, reserved
    picture.Palette.push_back(std::uint32_t(entry[2]) << 16 | std::uint32_t(entry[1]) << 8 | entry[0]);
  }
  // Assigned only after every check, so a refused header leaves the caller's Picture as it was.
  Picture = std::move(picture);
  return true;
}

}  // namespace vemba
