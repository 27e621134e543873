/*
 * Checks the bytes of the SOCKS4 CONNECT request, the texts for reply codes, and how settings are
 * loaded, cut, saved and stored. The tests meet in the global SocksSettings: the request takes its
 * userid from there, loading overwrites it, and saving updates it together with the file. The
 * fixtures therefore reset it around each test. Tests that save and reload also drop the profile
 * cache in between, so that the values come from the file.
 */
#include "foundation/proxy.h"

#include "platform/profile.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace vemba {
namespace {

// Takes ints so that values above 127, such as 192, can be listed without a narrowing error.
// Appending one char at a time keeps zero bytes, where a C string would end at the first one.
std::string Bytes(std::initializer_list<int> B) {
  std::string s;
  for (int b : B) s += static_cast<char>(b);
  return s;
}

// Resets the program-wide settings around each test.
class SocksTest : public ::testing::Test {
 protected:
  void SetUp() override { SocksSettings = TSocksSettings{}; }
  void TearDown() override { SocksSettings = TSocksSettings{}; }
  test::ScriptedPrompts prompts;
};

// --- The CONNECT request ----------------------------------------------------

struct RequestCase {
  // Becomes the suffix of the generated test name, so it must be unique and hold just letters,
  // digits and underscores.
  const char* name;
  std::string userid, host, port;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of a dump
// of the struct's bytes.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class Socks4RequestLayout : public SocksTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(Socks4RequestLayout, LaysOutVersionCommandPortAddressUseridAndNul) {
  const RequestCase& c = GetParam();
  // The userid reaches the builder through the global settings, while host and port are passed as
  // arguments.
  SocksSettings.Userid = c.userid;
  // Starts at an impossible value, so a builder that does not set the length fails the check
  // below.
  int length = -1;
  std::string buffer;
  // The empty callback is allowed: the request is built without reporting a line.
  ASSERT_TRUE(BuildSocks4Request({}, c.host, c.port, length, buffer));
  EXPECT_EQ(buffer, c.expected);
  EXPECT_EQ(length, static_cast<int>(c.expected.size()));
  EXPECT_TRUE(prompts.Boxes.empty());
}

// The port is sent high byte first: 6667 is 26 * 256 + 11 and 1080 is 4 * 256 + 56. Numbers keep
// their low 16 bits, so 70000 becomes 70000 - 65536 = 4464, or 0x11 0x70, and -1 becomes 0xFF
// 0xFF. Text that is not a 32-bit number falls back to 6667, but "0" counts as a number. A userid
// of 30 characters is cut to 21. The closing NUL is added explicitly, because appending a literal
// such as "joe" leaves its terminator out.
INSTANTIATE_TEST_SUITE_P(
    Cases, Socks4RequestLayout,
    ::testing::Values(
        RequestCase{"UseridJoe", "joe", "10.0.0.1", "6667",
                    Bytes({4, 1, 26, 11, 10, 0, 0, 1}) + "joe" + std::string(1, '\0')},
        RequestCase{"EmptyUseridEndsInOneNul", "", "10.0.0.1", "6667", Bytes({4, 1, 26, 11, 10, 0, 0, 1, 0})},
        RequestCase{"PortNotANumberGives6667", "", "192.168.1.200", "abc",
                    Bytes({4, 1, 26, 11, 192, 168, 1, 200, 0})},
        RequestCase{"EmptyPortGives6667", "", "1.2.3.4", "", Bytes({4, 1, 26, 11, 1, 2, 3, 4, 0})},
        RequestCase{"PortKeepsLow16Bits", "", "1.2.3.4", "70000", Bytes({4, 1, 0x11, 0x70, 1, 2, 3, 4, 0})},
        RequestCase{"NegativePortWrapsToLow16Bits", "", "1.2.3.4", "-1",
                    Bytes({4, 1, 0xFF, 0xFF, 1, 2, 3, 4, 0})},
        RequestCase{"PortPast32BitsIsNotANumber", "", "1.2.3.4", "99999999999",
                    Bytes({4, 1, 26, 11, 1, 2, 3, 4, 0})},
        RequestCase{"HexPortWithDollar", "", "1.2.3.4", "$1A0B", Bytes({4, 1, 26, 11, 1, 2, 3, 4, 0})},
        RequestCase{"LeadingBlanksAndSign", "", "1.2.3.4", "  +80", Bytes({4, 1, 0, 80, 1, 2, 3, 4, 0})},
        RequestCase{"ZeroIsANumber", "", "1.2.3.4", "0", Bytes({4, 1, 0, 0, 1, 2, 3, 4, 0})},
        RequestCase{"PortWithTrailingTextIsNotANumber", "", "1.2.3.4", "80x",
                    Bytes({4, 1, 26, 11, 1, 2, 3, 4, 0})},
        RequestCase{"HighAddressBytes", "u", "255.254.0.9", "1",
                    Bytes({4, 1, 0, 1, 255, 254, 0, 9}) + "u" + std::string(1, '\0')},
        RequestCase{"HostNameTakesItsIpv4Address", "", "localhost", "1080",
                    Bytes({4, 1, 4, 56, 127, 0, 0, 1, 0})},
        RequestCase{"OverlongUseridIsCut", std::string(30, 'x'), "1.2.3.4", "1",
                    Bytes({4, 1, 0, 1, 1, 2, 3, 4}) + std::string(21, 'x') + std::string(1, '\0')},
        RequestCase{"NulInUseridEndsTheField", std::string("ab\0cd", 5), "1.2.3.4", "1",
                    Bytes({4, 1, 0, 1, 1, 2, 3, 4}) + "ab" + std::string(1, '\0')}),
    [](const ::testing::TestParamInfo<RequestCase>& i) { return std::string(i.param.name); });

TEST_F(SocksTest, RequestShowsItsTargetAsServNoticeLine) {
  std::vector<std::string> lines;
  int length = 0;
  std::string buffer;
  ASSERT_TRUE(BuildSocks4Request([&](const std::string& l) { lines.push_back(l); }, "10.20.30.40", "6667",
                                 length, buffer));
  ASSERT_EQ(lines.size(), 1u);
  // The line starts with a tab. The hex escape ends at the R because R is not a hex digit; a
  // following letter from A to F would be read as part of it.
  EXPECT_EQ(lines[0], "\x09Requesting SOCKS connection to 10.20.30.40");
}

TEST_F(SocksTest, UnresolvableHostAsksWinsockErrorBoxAndFails) {
  std::vector<std::string> lines;
  int length = 77;
  std::string buffer = "untouched";
  // The .invalid domain is reserved and does not resolve, so this case does not depend on the
  // network's names. An empty host must fail in the same way.
  for (const char* host : {"", "no.such.host.invalid"}) {
    SCOPED_TRACE(host);
    // Cleared for each host so that the count below is per attempt. The lines are kept, so the
    // final check covers both hosts.
    prompts.Boxes.clear();
    EXPECT_FALSE(
        BuildSocks4Request([&](const std::string& l) { lines.push_back(l); }, host, "6667", length, buffer));
    ASSERT_EQ(prompts.Boxes.size(), 1u);
    EXPECT_EQ(prompts.Boxes[0].Text, "Cannot convert host address");
    EXPECT_EQ(prompts.Boxes[0].Caption, "WINSOCK ERROR");
    // The low four bits hold the button set; the mask leaves icon and other flags out of the
    // comparison.
    EXPECT_EQ(prompts.Boxes[0].Flags & 0xF, MB_OKCANCEL);
  }
  EXPECT_TRUE(lines.empty());
}

// --- Reply texts --------------------------------------------------------------

TEST(SocksReplyText, NamesEveryKnownCodeAndTheUnknownOnesByNumber) {
  // Codes 90 to 93 have their own texts. The others probe both sides of that range and the two
  // ends of a byte, 0 and 255, and must show their number.
  const std::vector<std::pair<int, std::string>> cases = {
      {90, "SOCKS request granted"},
      {91, "SOCKS request rejected or failed"},
      {92, "SOCKS request rejected because SOCKS server can not connect to identd on the client"},
      {93, "SOCKS request rejected because client and identd report different user id's"},
      {95, "Unknown SOCKS reply code (95)"},
      {0, "Unknown SOCKS reply code (0)"},
      {89, "Unknown SOCKS reply code (89)"},
      {255, "Unknown SOCKS reply code (255)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(SocksReplyText(code), text) << code;
}

// --- Settings -----------------------------------------------------------------

class SocksSettingsFile : public SocksTest {
 protected:
  test::TSettingsFolder folder;
};

// A default port is "1080", not an empty string, even when nothing has been stored.
void ExpectDefaults(const TSocksSettings& s) {
  EXPECT_FALSE(s.Enabled);
  EXPECT_EQ(s.Userid, "");
  EXPECT_EQ(s.Password, "");
  EXPECT_EQ(s.SocksHost, "");
  EXPECT_EQ(s.SocksPort, "1080");
  EXPECT_FALSE(s.SocksFetch);
}

TEST_F(SocksSettingsFile, MissingFileOrSectionGivesDisabledAndPort1080) {
  // Non-default values go in first, so the load has to overwrite them and cannot pass by leaving
  // the settings alone.
  SocksSettings.Enabled = true;
  SocksSettings.SocksPort = "9";
  LoadSocksSettings();
  ExpectDefaults(SocksSettings);

  // The right keys under another section must be ignored.
  folder.Write("DIVODEVE.INI", "[General]\nEnabled=1\nSocksPort=5\n");
  SocksSettings.Enabled = true;
  LoadSocksSettings();
  ExpectDefaults(SocksSettings);
}

TEST_F(SocksSettingsFile, ReadsValuesWithCutsAndIntegerBooleans) {
  // Section and key names match regardless of case. Booleans are read as integers: 2 is non-zero
  // and gives true, while "yes" is not a number and gives false. Userid and password are cut from
  // 30 to 21 characters and the port from 12 to 10.
  folder.Write("DIVODEVE.INI", "[socks]\nenabled=2\nUserid=" + std::string(30, 'u') +
                                   "\nPassword=" + std::string(30, 'p') +
                                   "\nSocksHost=proxy.example.org\nSocksPort=123456789012\nSocksFetch=yes\n");
  LoadSocksSettings();
  EXPECT_TRUE(SocksSettings.Enabled);
  EXPECT_EQ(SocksSettings.Userid, std::string(21, 'u'));
  EXPECT_EQ(SocksSettings.Password, std::string(21, 'p'));
  EXPECT_EQ(SocksSettings.SocksHost, "proxy.example.org");
  EXPECT_EQ(SocksSettings.SocksPort, "1234567890");
  EXPECT_FALSE(SocksSettings.SocksFetch);
}

TEST_F(SocksSettingsFile, SaveThenLoadGivesTheSameValuesAndMakesThemCurrent) {
  TSocksSettings v;
  v.Enabled = true;
  v.Userid = "joe";
  // Holds characters with a meaning in INI syntax, which must come back from the file unchanged.
  v.Password = "s3cr=t;[x]";
  v.SocksHost = "127.0.0.1";
  v.SocksPort = "1081";
  v.SocksFetch = true;
  SaveSocksSettings(v);
  // Checked before any reload: saving alone must make the values current.
  EXPECT_EQ(SocksSettings.Userid, "joe");
  EXPECT_TRUE(SocksSettings.SocksFetch);

  SocksSettings = TSocksSettings{};
  ResetProfileCache();
  LoadSocksSettings();
  EXPECT_TRUE(SocksSettings.Enabled);
  EXPECT_EQ(SocksSettings.Userid, "joe");
  EXPECT_EQ(SocksSettings.Password, "s3cr=t;[x]");
  EXPECT_EQ(SocksSettings.SocksHost, "127.0.0.1");
  EXPECT_EQ(SocksSettings.SocksPort, "1081");
  EXPECT_TRUE(SocksSettings.SocksFetch);

  // Saves again over stored true values, so false has to be written out and not just skipped.
  v.Enabled = false;
  v.SocksFetch = false;
  SaveSocksSettings(v);
  ResetProfileCache();
  LoadSocksSettings();
  EXPECT_FALSE(SocksSettings.Enabled);
  EXPECT_FALSE(SocksSettings.SocksFetch);
}

TEST_F(SocksSettingsFile, SaveCutsOverlongValues) {
  TSocksSettings v;
  v.Userid = std::string(40, 'a');
  v.Password = std::string(40, 'b');
  v.SocksPort = std::string(20, '1');
  SaveSocksSettings(v);
  // The copy in memory is cut at once, not just the one read back from the file.
  EXPECT_EQ(SocksSettings.Userid.size(), 21u);
  ResetProfileCache();
  LoadSocksSettings();
  EXPECT_EQ(SocksSettings.Userid, std::string(21, 'a'));
  EXPECT_EQ(SocksSettings.Password, std::string(21, 'b'));
  EXPECT_EQ(SocksSettings.SocksPort, std::string(10, '1'));
}

TEST_F(SocksSettingsFile, PasswordIsNeverWrittenInTheClearAndTheFileIsPrivate) {
  TSocksSettings v;
  v.Userid = "joe";
  v.Password = "hunter2";
  SaveSocksSettings(v);
  const std::string text = folder.Read("DIVODEVE.INI");
  // Finding the userid shows that the file was really written, so the missing password below is
  // not due to an empty file.
  EXPECT_NE(text.find("joe"), std::string::npos);
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(::stat(folder.Path("DIVODEVE.INI").c_str(), &st), 0);
  // The mask drops the file type bits; 0600 leaves read and write to the owner and nothing to
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Covers passwords typed into the file by hand. The {scrambled} prefix alone does not make a value
// count as the stored form: the last two samples start with it and are still returned whole.
TEST_F(SocksSettingsFile, PlainPasswordInTheFileIsReadUnchanged) {
  for (const std::string plain : {"letmein", "{scrambled}zz", "{scrambled}abc"}) {
    folder.Write("DIVODEVE.INI", "[SOCKS]\nPassword=" + plain + "\n");
    LoadSocksSettings();
    EXPECT_EQ(SocksSettings.Password, plain);
  }
}

TEST(SocksPasswordForm, EveryByteSurvivesTheStoredForm) {
  std::string all;
  // Runs from 1 to 255 and leaves out NUL. The counter is an int because a char could not reach
  // 256 to end the loop.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  for (const std::string& p : {std::string("x"), std::string(" lead and trail "), all}) {
    const std::string stored = ProtectSocksPassword(p);
    // The explicit count of 9 is needed because the set contains a NUL, which would otherwise end
    // it after two characters. Line breaks, blanks, quotes and INI punctuation could alter the
    // value when the file is parsed.
    EXPECT_EQ(stored.find_first_of("\r\n\0 =;[]\"", 0, 9), std::string::npos) << stored;
    EXPECT_EQ(UnprotectSocksPassword(stored), p);
  }
  // An empty password stays empty and gets no prefix.
  EXPECT_EQ(ProtectSocksPassword(""), "");
}

}  // namespace
}  // namespace vemba
