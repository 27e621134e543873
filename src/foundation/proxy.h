#pragma once
// SOCKS 4 client: the proxy settings kept in [SOCKS] of "DIVODEVE.INI", the
// CONNECT request that a connection sends as its first bytes to the proxy,
// and the texts of the proxy's reply codes.
//
// Request (SOCKS 4, "SOCKS: A protocol for TCP proxy across firewalls"):
//   VN=4, CD=1, DSTPORT (2 bytes, big-endian), DSTIP (4 bytes, network
//   order), USERID, NUL.
// Reply: VN=0, CD (90 granted, 91 rejected or failed, 92 no identd,
//   93 identd user mismatch), DSTPORT, DSTIP: 8 bytes.

#include <functional>
#include <string>

namespace vemba {

// The file and section of the settings.
inline constexpr const char* SocksIniFileName = "DIVODEVE.INI";
inline constexpr const char* SocksSection = "SOCKS";

// Cuts applied when the settings are read and saved.
inline constexpr std::size_t SocksUseridMax = 21;
inline constexpr std::size_t SocksPasswordMax = 21;
inline constexpr std::size_t SocksPortMax = 10;

inline constexpr const char* SocksDefaultPort = "1080";
// Port taken when the target port text is not a number.
inline constexpr int SocksFallbackTargetPort = 6667;

// Length of the fixed part of a request (without USERID) plus its final NUL.
inline constexpr int Socks4RequestOverhead = 9;
inline constexpr int Socks4ReplySize = 8;
inline constexpr int Socks4Granted = 90;

struct TSocksSettings {
  bool Enabled = false;
  std::string Userid;
  // Kept for the dialog only: no request sends it.
  std::string Password;
  std::string SocksHost;
  std::string SocksPort = SocksDefaultPort;
  // Shown and stored by the dialog; the fetcher decides by Enabled.
  bool SocksFetch = false;
};

// The program-wide values, loaded once while the main window is created.
extern TSocksSettings SocksSettings;

// The settings file's path (the bare name placed in the settings folder).
std::string SocksSettingsFile();

// Reads the six values (with their defaults and cuts) into SocksSettings.
void LoadSocksSettings();
// Applies the cuts to Values, makes them the current SocksSettings and
// writes them to the file. The password is written in a scrambled form and
// the file is then kept at mode 0600.
void SaveSocksSettings(const TSocksSettings& Values);

// The password's stored form, and back. A value that is not in the stored
// form is taken as a plain password and returned unchanged.
std::string ProtectSocksPassword(const std::string& Plain);
std::string UnprotectSocksPassword(const std::string& Stored);

// Receives a status-view line: the message-type character (9, ServNotice)
// followed by the text. Empty when the caller has no status view.
using TSocksStatusSink = std::function<void(const std::string&)>;

// Builds the CONNECT request for Host:Port with the current Userid. Host is
// a dotted address or a host name (its first IPv4 address); a host that
// cannot be resolved asks the "WINSOCK ERROR" box and returns false. Port is
// decimal text; anything else gives 6667, and only its low 16 bits are used.
bool BuildSocks4Request(const TSocksStatusSink& Window, const std::string& Host, const std::string& Port,
                        int& Length, std::string& Buffer);

// The text of a reply code.
std::string SocksReplyText(int Code);

}  // namespace vemba
