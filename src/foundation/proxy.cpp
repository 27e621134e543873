#include "foundation/proxy.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/winsock.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace vemba {

TSocksSettings SocksSettings;

namespace {

// A stored password is this marker followed by the scrambled bytes in hex,
// so that any byte survives the file and a hand-written plain value (which
// never looks like this) is still read as it stands.
constexpr std::string_view StoredPasswordMarker = "{scrambled}";

std::string Cut(const std::string& S, std::size_t Max) { return S.size() > Max ? S.substr(0, Max) : S; }

void ApplyCuts(TSocksSettings& S) {
  S.Userid = Cut(S.Userid, SocksUseridMax);
  S.Password = Cut(S.Password, SocksPasswordMax);
  S.SocksPort = Cut(S.SocksPort, SocksPortMax);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The whole text as a 32-bit number, as the class library's string to
// integer conversion reads it: leading blanks, then a signed decimal or '$'
// and hexadecimal digits. Unlike LeadingNumber, "not a number" stays apart
// from 0, since it selects the default port.
std::optional<int32_t> WholeInteger(const std::string& S) {
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  bool negative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  int base = 10;
  if (i < S.size() && S[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == S.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    const int d = HexDigit(S[i]);
    if (d < 0 || d >= base) return std::nullopt;
    v = v * base + d;
    if (v > int64_t{std::numeric_limits<uint32_t>::max()}) return std::nullopt;
  }
  if (negative) v = -v;
  // '$' numbers may fill all 32 bits, as the class library reads them.
  if (base == 16 && v > std::numeric_limits<int32_t>::max()) v -= int64_t{1} << 32;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return std::nullopt;
  return static_cast<int32_t>(v);
}

// Host as a dotted address, else the first IPv4 address of a blocking
// look-up; in network byte order.
std::optional<uint32_t> TargetAddress(const std::string& Host) {
  uint32_t a = WsInetAddr(Host);
  if (a == INADDR_NONE_VALUE && !Host.empty()) a = WsResolveHostBlocking(Host);
  if (a == INADDR_NONE_VALUE) return std::nullopt;
  return a;
}

}  // namespace

std::string SocksSettingsFile() { return SettingsPath(SocksIniFileName); }

std::string ProtectSocksPassword(const std::string& Plain) {
  if (Plain.empty()) return {};
  static const char digits[] = "0123456789abcdef";
  std::string out(StoredPasswordMarker);
  for (unsigned char c : ScrambleString(Plain)) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string UnprotectSocksPassword(const std::string& Stored) {
  if (Stored.compare(0, StoredPasswordMarker.size(), StoredPasswordMarker) != 0) return Stored;
  std::string_view hex(Stored);
  hex.remove_prefix(StoredPasswordMarker.size());
  if (hex.size() % 2 != 0) return Stored;
  std::string scrambled;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return Stored;
    scrambled += static_cast<char>(hi * 16 + lo);
  }
  return UnscrambleString(scrambled);
}

void LoadSocksSettings() {
  const std::string file = SocksSettingsFile();
  TIniFile ini(file);
  TSocksSettings s;
  s.Enabled = ini.ReadInteger(SocksSection, "Enabled", 0) != 0;
  s.Userid = ini.ReadString(SocksSection, "Userid", "");
  s.Password = UnprotectSocksPassword(ini.ReadString(SocksSection, "Password", ""));
  s.SocksHost = ini.ReadString(SocksSection, "SocksHost", "");
  s.SocksPort = ini.ReadString(SocksSection, "SocksPort", SocksDefaultPort);
  s.SocksFetch = ini.ReadInteger(SocksSection, "SocksFetch", 0) != 0;
  ApplyCuts(s);
  // A file that already holds a password keeps its private mode whenever
  // anything rewrites it.
  if (!s.Password.empty()) MarkProfileSecret(file);
  SocksSettings = s;
}

void SaveSocksSettings(const TSocksSettings& Values) {
  TSocksSettings s = Values;
  ApplyCuts(s);
  SocksSettings = s;
  const std::string file = SocksSettingsFile();
  if (!s.Password.empty()) MarkProfileSecret(file);
  TIniFile ini(file);
  ini.WriteBool(SocksSection, "Enabled", s.Enabled);
  ini.WriteString(SocksSection, "Userid", s.Userid);
  ini.WriteString(SocksSection, "Password", ProtectSocksPassword(s.Password));
  ini.WriteString(SocksSection, "SocksHost", s.SocksHost);
  ini.WriteString(SocksSection, "SocksPort", s.SocksPort);
  ini.WriteBool(SocksSection, "SocksFetch", s.SocksFetch);
}

bool BuildSocks4Request(const TSocksStatusSink& Window, const std::string& Host, const std::string& Port,
                        int& Length, std::string& Buffer) {
  const std::optional<uint32_t> address = TargetAddress(Host);
  if (!address) {
    Prompts().MessageBox("Cannot convert host address", "WINSOCK ERROR", MB_OKCANCEL);
    return false;
  }
  const std::optional<int32_t> number = WholeInteger(Port);
  const uint16_t port =
      static_cast<uint16_t>(static_cast<uint32_t>(number.value_or(SocksFallbackTargetPort)));

  // USERID is NUL-terminated on the wire: a NUL inside it would end the
  // field early and leave the rest to be read as protocol data.
  std::string userid = Cut(SocksSettings.Userid, SocksUseridMax);
  userid = userid.substr(0, userid.find('\0'));

  const auto* ip = reinterpret_cast<const unsigned char*>(&*address);  // network order
  Buffer.clear();
  Buffer += '\x04';
  Buffer += '\x01';
  Buffer += static_cast<char>(port >> 8);
  Buffer += static_cast<char>(port & 0xFF);
  Buffer.append(reinterpret_cast<const char*>(ip), 4);
  Buffer += userid;
  Buffer += '\0';

  if (Window) {
    Window("\x09Requesting SOCKS connection to " + std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." +
           std::to_string(ip[2]) + "." + std::to_string(ip[3]));
  }
  Length = static_cast<int>(userid.size()) + Socks4RequestOverhead;
  return true;
}

std::string SocksReplyText(int Code) {
  switch (Code) {
    case 90:
      return "SOCKS request granted";
    case 91:
      return "SOCKS request rejected or failed";
    case 92:
      return "SOCKS request rejected because SOCKS server can not connect to identd on the client";
    case 93:
      return "SOCKS request rejected because client and identd report different user id's";
    default:
      return "Unknown SOCKS reply code (" + std::to_string(Code) + ")";
  }
}

}  // namespace vemba
