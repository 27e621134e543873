// The video link's datagrams: the login and command the viewer sends, the
// login reply it reads, and the checks a picture header must pass.

#include "services/video_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace vemba {
namespace {

// Builds login, reply and picture header messages byte by byte and holds the video link's builders
// and parsers to exact offsets. HeaderOf lays out a header message through Put32, and Bytes shows
// a string's own buffer to the parsers as unsigned bytes, so the string must outlive the pointer.
// The header cases then run through ParseVideoHeader, which must either fill a picture or give a
// reason.
const std::uint8_t* Bytes(const std::string& S) { return reinterpret_cast<const std::uint8_t*>(S.data()); }

// Overwrites four bytes, low byte first, and never grows B, so B must already reach At + 4. 70000
// is 0x11170 and goes in as 70 11 01 00.
void Put32(std::string& B, size_t At, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + size_t(i)] = char(V >> (8 * i) & 0xFF);
}

// A header message: the 40-byte bitmap information and Colours entries.
std::string HeaderOf(int Width, int Height, int Bits, int Colours, std::uint32_t InfoSize = 40,
                     std::uint32_t Compression = 0) {
  // One type byte comes before the 40 bytes of bitmap information, so each field sits one past its
  // usual offset. With 256 colours the message is 41 + 1024 = 1065 bytes.
  std::string h(41 + size_t(Colours) * 4, '\0');
  h[0] = 5;
  Put32(h, 1, InfoSize);
  Put32(h, 5, std::uint32_t(Width));
  // A negative height wraps to its two's complement, so -120 is stored as 0xFFFFFF88.
  Put32(h, 9, std::uint32_t(Height));
  h[13] = 1;
  h[15] = char(Bits);
  Put32(h, 17, Compression);
  for (int i = 0; i < Colours; ++i) {
    h[41 + size_t(i) * 4] = char(i);          // blue
    h[41 + size_t(i) * 4 + 1] = char(2 * i);  // green
    h[41 + size_t(i) * 4 + 2] = char(3 * i);  // red
  }
  return h;
}

TEST(VideoWire, TheLoginCarriesTheCutNameAndVersionAndNothingElse) {
  // Both texts are too long for their 64 and 16 byte fields, so each is cut one short to keep a
  // closing zero. The whole is 1 + 64 + 16 + 2 + 130 = 213 bytes.
  const std::string login = BuildVideoLogin(std::string(70, 'n'), std::string(20, 't'));
  ASSERT_EQ(login.size(), 213u);
  EXPECT_EQ(login[0], 2);
  EXPECT_EQ(login.substr(1, 64), std::string(63, 'n') + '\0');
  EXPECT_EQ(login.substr(65, 16), std::string(15, 't') + '\0');
  EXPECT_EQ(std::uint8_t(login[81]) | std::uint8_t(login[82]) << 8, 258);
  EXPECT_EQ(login.substr(83), std::string(130, '\0'));
  // The explicit length keeps the zero bytes; without it the string would end at the first one.
  EXPECT_EQ(BuildVideoLogin("bob", "").substr(1, 4), std::string("bob\0", 4));
  EXPECT_EQ(BuildVideoCommand(3), std::string("\x04\x03\0\0\0\0", 6));
}

TEST(VideoWire, TheLoginReplyIsReadLittleEndianWithItsNameEndedAtByte64) {
  std::string r(89, '\0');
  r[0] = 3;
  // The name fills its field with no closing zero, so the reader has to stop by itself after 63
  // characters.
  r.replace(1, 64, std::string(64, 'x'));
  r[65] = 2, r[66] = 1;
  Put32(r, 77, 70000);
  Put32(r, 81, 1065);
  Put32(r, 85, 19213);
  const TVideoLoginReply reply = ParseVideoLoginReply(Bytes(r));
  EXPECT_EQ(reply.Name, std::string(63, 'x'));
  EXPECT_EQ(reply.Version, 258);
  EXPECT_EQ(reply.ReceiveSize, 70000u);
  EXPECT_EQ(reply.HeaderSize, 1065u);
  EXPECT_EQ(reply.FrameSize, 19213u);
}

TEST(VideoWire, OnlyAnUncompressed4Or8BitHeaderWithItsWholeTableIsTaken) {
  struct Case {
    const char* What;
    std::string Header;
    bool Ok;
  };
  std::string cut = HeaderOf(160, 120, 8, 256);
  cut.resize(cut.size() - 1);
  // At 320 by 240 the pixels take 38400 bytes with 4 bits but 76800 with 8, more than a UDP
  // datagram holds, so only the first is accepted.
  const Case cases[] = {
      {"8 bits", HeaderOf(160, 120, 8, 256), true},
      {"4 bits", HeaderOf(320, 240, 4, 16), true},
      {"4 bits with a longer message", HeaderOf(320, 240, 4, 256), true},
      {"info size 12", HeaderOf(160, 120, 8, 256, 12), false},
      {"info size 124", HeaderOf(160, 120, 8, 256, 124), false},
      {"24 bits", HeaderOf(160, 120, 24, 0), false},
      {"1 bit", HeaderOf(160, 120, 1, 2), false},
      {"run-length", HeaderOf(160, 120, 8, 256, 40, 1), false},
      {"no width", HeaderOf(0, 120, 8, 256), false},
      {"top-down", HeaderOf(160, -120, 8, 256), false},
      {"too wide", HeaderOf(5000, 1, 8, 256), false},
      {"larger than a datagram", HeaderOf(320, 240, 8, 256), false},
      {"table cut", cut, false},
      {"4 bits, 15 colours", HeaderOf(320, 240, 4, 15), false},
      {"info only", HeaderOf(160, 120, 8, 0), false},
      {"40 bytes", HeaderOf(160, 120, 8, 0).substr(0, 40), false},
  };
  for (const Case& c : cases) {
    TVideoPicture picture;
    std::string reason;
    EXPECT_EQ(ParseVideoHeader(Bytes(c.Header), c.Header.size(), picture, reason), c.Ok) << c.What;
    EXPECT_EQ(reason.empty(), c.Ok) << c.What << ": " << reason;
  }
  TVideoPicture picture;
  std::string reason;
  // The odd width leaves half a byte over: 321 pixels at 4 bits are 160.5 bytes.
  const std::string h = HeaderOf(321, 240, 4, 16);
  ASSERT_TRUE(ParseVideoHeader(Bytes(h), h.size(), picture, reason));
  EXPECT_EQ(picture.Width, 321);
  EXPECT_EQ(picture.Stride(), 164u);  // 161 bytes, rounded to whole words
  EXPECT_EQ(picture.PixelBytes(), 164u * 240u);
  ASSERT_EQ(picture.Palette.size(), 16u);
  // Entry 5 holds blue 5, green 10 and red 15, so this value shows that red lands in the high
  // byte.
  EXPECT_EQ(picture.Palette[5], 0x0F0A05u);
}

}  // namespace
}  // namespace vemba
