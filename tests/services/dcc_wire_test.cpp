#include "services/dcc_wire.h"

#include <gtest/gtest.h>

namespace vemba {
namespace {

// The kind decides where the port stands: third word for a file or chat offer, second for a
// resume, an accept or video, which have no address or no name. 65536 is one past the 16-bit
// range. An unquoted blank in a file name shifts the later words, so the address check fails. Port
// 85 is among the accepted cases, for video.
TEST(DccWire, OfferChecksByKind) {
  struct Case {
    int Kind;
    const char* Args;
    bool Ok;
  } cases[] = {
      {dkSend, "file.txt 2130706433 5000 100", true},
      {dkSend, "file.txt 2130706433 139 100", false},
      {dkSend, "file.txt 2130706433 19 100", false},
      {dkSend, "file.txt 2130706433 150 100", false},
      {dkSend, "file.txt 2130706433 0 100", false},
      {dkSend, "file.txt 2130706433 65536 100", false},
      {dkSend, "file.txt 1234 5000 100", false},         // 4 digits
      {dkSend, "file.txt 12345678901 5000 100", false},  // 11 digits
      {dkSend, "file.txt 127.0.0.1 5000 100", false},
      {dkSend, "\"my file.txt\" 2130706433 5000 100", true},  // quoted blanks: one word
      {dkSend, "my file.txt 2130706433 5000 100", false},
      {dkTSend, "x 2130706433 5000 1", true},
      {dkResume, "file.txt 5000 100", true},
      {dkResume, "file.txt 139 100", false},
      {dkResume, "file.txt x 100", false},
      {dkAccept, "file.txt 5000 0", true},
      {dkChat, "chat 2130706433 5000", true},
      {dkChat, "chat 2130706433 139", false},
      {dkVideo, "2130706433 85", true},
      {dkVideo, "2130706433 19", false},
      {-1, "x 2130706433 5000", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckDccChatOffer(c.Kind, c.Args), c.Ok) << c.Kind << " " << c.Args;
}

// Both kinds of slash separate components. The name is judged after the path is cut off, which is
// why "dir/-rf" is refused just like "-rf".
TEST(DccWire, PeerFileNamesKeepOnlyTheirLastComponent) {
  struct Case {
    const char* Offered;
    const char* Name;
    bool Ok;
  } cases[] = {
      {"file.txt", "file.txt", true},
      {"../x", "x", true},
      {"/etc/x", "x", true},
      {"..\\..\\x", "x", true},
      {"a/b/", "", false},
      {"", "", false},
      {".", ".", false},
      {"..", "..", false},
      {"-rf", "-rf", false},
      {"dir/-rf", "-rf", false},
      {"a\x01"
       "b",
       "a\x01"
       "b",
       false},
      {"My File.TXT", "My File.TXT", true},
  };
  for (const Case& c : cases) {
    std::string name, reason;
    EXPECT_EQ(SafePeerFileName(c.Offered, name, reason), c.Ok) << c.Offered;
    // The name is filled in even when it is refused, so a caller must go by the result; a reason
    // is given exactly for the refused ones.
    EXPECT_EQ(name, c.Name);
    EXPECT_EQ(reason.empty(), c.Ok);
  }
}

TEST(DccWire, FileOffersSplitQuotedNames) {
  TDccFileOffer o;
  ASSERT_TRUE(SplitFileOffer("\"my file.txt\" 2130706433 5000 100", o));
  EXPECT_EQ(o.Name, "my file.txt");
  // The rest begins after the closing quote and the blank, ready for ParseEndpoint.
  EXPECT_EQ(o.Rest, "2130706433 5000 100");
  ASSERT_TRUE(SplitFileOffer("\"plain\" 1 2 3", o));
  EXPECT_EQ(o.Name, "plain");
  // Blanks alone hold no name, so the split fails.
  EXPECT_FALSE(SplitFileOffer("   ", o));
  const TDccEndpoint e = ParseEndpoint("2130706433 5000 4297064448");
  EXPECT_EQ(e.Address, "127.0.0.1");
  EXPECT_EQ(e.Port, 5000);
  // This is 4 GiB plus 2 MiB; a 32-bit size would come out as 2097152.
  EXPECT_EQ(e.Size, 4297064448LL);  // past 4 GiB
  const TDccResume r = ParseResume("\"a b\" 5000 4293918720");
  EXPECT_EQ(r.Name, "a b");
  EXPECT_EQ(r.Port, 5000);
  // 1 MiB below 4 GiB, which a signed 32-bit number could not hold.
  EXPECT_EQ(r.Position, 4293918720LL);
  // A position that is no number counts as 0 instead of failing the parse.
  EXPECT_EQ(ParseResume("x 5000 nope").Position, 0);
}

TEST(DccWire, OfferedNamesWithBlanks) {
  // The flag chooses underscores for blanks; without it the name is put in quotes, but only if it
  // contains a blank.
  EXPECT_EQ(OfferedFileName("my file.txt", true), "my_file.txt");
  EXPECT_EQ(OfferedFileName("my file.txt", false), "\"my file.txt\"");
  EXPECT_EQ(OfferedFileName("plain.txt", false), "plain.txt");
  EXPECT_EQ(FileOfferText(false, false, "a.txt", 0x0100007f, 5000, 4297064448LL),
            "DCC SEND a.txt 2130706433 5000 4297064448");
  EXPECT_EQ(FileOfferText(true, false, "a.txt", 0x0100007f, 5000, 1), "DCC TSEND a.txt 2130706433 5000 1");
  EXPECT_EQ(FileOfferText(false, true, "a.bio", 0x0100007f, 5000, 1), "BIO SEND a.bio 2130706433 5000 1");
  EXPECT_EQ(ResumeText("a.txt", 5000, 3000), "DCC RESUME a.txt 5000 3000");
  EXPECT_EQ(AcceptText("a.txt", 5000, 3000), "DCC ACCEPT a.txt 5000 3000");
}

TEST(DccWire, AcknowledgementsCarryTheLow32BitsAndWidenBack) {
  unsigned char b[4];
  PutAck(5000, b);
  EXPECT_EQ(b[0], 0);
  // 5000 is 0x1388, sent with the high byte first.
  EXPECT_EQ(b[2], 0x13);
  EXPECT_EQ(b[3], 0x88);
  EXPECT_EQ(GetAck(b), 5000u);
  // 4 GiB plus 3 MiB: the four bytes can carry only the 3 MiB.
  const uint64_t past = (uint64_t(1) << 32) + 3 * 1048576;
  PutAck(past, b);
  EXPECT_EQ(GetAck(b), uint32_t(3 * 1048576));
  EXPECT_EQ(WidenAck(GetAck(b), past), past);
  // The upper half comes from the second argument, so an acknowledgement lagging 8192 bytes behind
  // still widens to the right position.
  EXPECT_EQ(WidenAck(GetAck(b), past + 8192), past);
  // Here the second argument has just passed 4 GiB while the acknowledgement is from before.
  // Taking the same upper half would give a position beyond it, so the result falls back by one
  // block of 4 GiB.
  EXPECT_EQ(WidenAck(0xFFFFF000u, (uint64_t(1) << 32) + 100), 0xFFFFF000u);
  EXPECT_EQ(WidenAck(1024, 2048), 1024u);
}

}  // namespace
}  // namespace vemba
