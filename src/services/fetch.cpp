/*
 * Downloads an address by HTTP into memory or a file, and keeps the options, address history and
 * destination planning that go with it. PlanFetch decides between page and file; StartFetch then
 * opens a link whose notifications drive the rest. On connect the session sends its request, after
 * a SOCKS4 exchange if a proxy is enabled, and reads collect the answer until the server
 * disconnects. That disconnect is what marks success and sends WM_FETCHDONE to the notify window.
 * FFinished keeps later notifications from delivering a result, and endings pass through
 * RequestClose.
 */
#include "services/fetch.h"

#include "foundation/proxy.h"
#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "server/utility_ini.h"
#include "services/url.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace vemba {

// --- Options ------------------------------------------------------------------------

TFetchOptionValues FetchOptions;

namespace {
constexpr const char* FetchSection = "Fetch";
}

void LoadFetchOptions() {
  TIniFile ini(UtilityIniName);
  TFetchOptionValues& o = FetchOptions;
  // Each read passes the current value as the default, so a missing key leaves the option as it
  // was.
  o.FetchTimeOut = ini.ReadInteger(FetchSection, "FetchTimeOut", o.FetchTimeOut);
  o.FetchScrollDelay = ini.ReadInteger(FetchSection, "FetchScrollDelay", o.FetchScrollDelay);
  o.FetchMin = ini.ReadBool(FetchSection, "FetchMin", o.FetchMin);
  o.FetchScrollSmooth = ini.ReadBool(FetchSection, "FetchScrollSmooth", o.FetchScrollSmooth);
  o.AutoPause = ini.ReadBool(FetchSection, "AutoPause", o.AutoPause);
  o.FetchScrollPriority = ini.ReadInteger(FetchSection, "FetchScrollPriority", o.FetchScrollPriority);
  o.FetchScrollStepRate = ini.ReadInteger(FetchSection, "FetchScrollStepRate", o.FetchScrollStepRate);
  if (o.FetchScrollPriority < 0 || o.FetchScrollPriority > 5) o.FetchScrollPriority = 2;
}

void SaveFetchOptions(const TFetchOptionValues& Values) {
  FetchOptions = Values;
  TIniFile ini(UtilityIniName);
  ini.WriteInteger(FetchSection, "FetchTimeOut", Values.FetchTimeOut);
  ini.WriteInteger(FetchSection, "FetchScrollDelay", Values.FetchScrollDelay);
  ini.WriteBool(FetchSection, "FetchMin", Values.FetchMin);
  ini.WriteBool(FetchSection, "FetchScrollSmooth", Values.FetchScrollSmooth);
  ini.WriteBool(FetchSection, "AutoPause", Values.AutoPause);
  ini.WriteInteger(FetchSection, "FetchScrollStepRate", Values.FetchScrollStepRate);
  ini.WriteInteger(FetchSection, "FetchScrollPriority", Values.FetchScrollPriority);
}

// --- History ------------------------------------------------------------------------

namespace {
TStringList* HistoryList = nullptr;
TFetchExtMap& ExtMap() {
  static TFetchExtMap map;
  return map;
}
}  // namespace

// Falls back to a list of its own until SetUrlHistoryList installs one. An installed list is used
// in place, not copied, so it must stay alive.
TStringList& UrlHistory() {
  static TStringList own;
  return HistoryList ? *HistoryList : own;
}
void SetUrlHistoryList(TStringList* List) { HistoryList = List; }

std::string& LastFetchUrl() {
  static std::string last;
  return last;
}

// Records the previous address, not the new one: after fetching A and then B, the history holds A,
// while B waits in LastFetchUrl for the next start.
void NoteFetchStarted(const std::string& Url) {
  const std::string last = LastFetchUrl();
  if (!last.empty()) {
    TStringList& history = UrlHistory();
    const int at = history.IndexOf(last);
    if (at >= 0) {
      // An address already listed moves to the front, so it never appears twice through this path
      // and keeps its data.
      history.Move(at, 0);
    } else {
      std::string scheme, host, path, name, ext;
      ParseUrl(last, scheme, host, path, name, ext);
      history.Insert(0, last);
      history.SetData(0, GetUrlFileKind(ext));
      while (history.Count() > MaxUrlHistory) history.Delete(history.Count() - 1);
    }
  }
  LastFetchUrl() = Url;
}

// --- Where a download goes ------------------------------------------------------------

void SetFetchExtMap(TFetchExtMap Map) { ExtMap() = std::move(Map); }

void LookUpFetchExtMap(const std::string& FileName, std::string& Program, std::string& Folder) {
  // Cleared first, so without an installed map the caller gets two empty strings instead of
  // leftovers.
  Program.clear(), Folder.clear();
  if (ExtMap()) ExtMap()(FileName, Program, Folder);
}

bool PlanFetch(const std::string& Url, TFetchPlan& Plan, std::string& Error) {
  Plan = {};
  std::string scheme, host, path, name, ext;
  ParseUrl(Url, scheme, host, path, name, ext);
  // A page needs no destination: the plan stays at its defaults and counts as a success.
  if (IsPageExtension(ext)) return true;
  // The last path component only, never a name made of dots.
  const std::string file = name + ext;
  // An empty name also ends up here, since find_first_not_of finds nothing in it; so do "." and
  // "..".
  if (file.find_first_not_of('.') == std::string::npos || file.find('/') != std::string::npos) {
    Error = "No file name in the address " + Url;
    return false;
  }
  std::string folder;
  LookUpFetchExtMap(file, Plan.Program, folder);
  Plan.ToFile = true;
  Plan.FileName = file;
  QualifyFileName(folder, Plan.FileName);
  // The user is asked when no program is mapped to the extension, or when FileSizeOf reports a
  // size for the target, zero included.
  Plan.Ask = Plan.Program.empty() || FileSizeOf(Plan.FileName) >= 0;
  return true;
}

// --- One download -------------------------------------------------------------------

namespace {

// A steady clock, so setting the system time during a fetch does not distort the rate.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Printable(const std::string& Bytes) {
  std::string out;
  for (char c : Bytes)
    out += (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127) ? c : '.';
  return out;
}

constexpr std::size_t HeadBytes = 16;

}  // namespace

TFetchSession::TFetchSession(TEvents Events, TServerLinkFactory Factory)
    : FEvents(std::move(Events)), FFactory(std::move(Factory)) {}

TFetchSession::~TFetchSession() {
  // A link that still delivers a notification reaches nothing.
  FLink.reset();
}

void TFetchSession::RequestClose() {
  if (FClosed) return;
  // Set before the handler runs, so a handler that comes back here returns at once and Close is
  // raised a single time.
  FClosed = true;
  if (FEvents.Close) FEvents.Close();
}

void TFetchSession::Fail(const std::string& Line) {
  if (FEvents.Error) FEvents.Error(Line);
}

// Resets the counters, checks the address, prepares the output and only then opens the link.
// Refusals and a failed Open request the close and return false, whereas a file that cannot be
// created leaves by EFCreateError.
bool TFetchSession::StartFetch(HWND NotifyWindow, const std::string& Url, const std::string& FileName) {
  FPort = 80;
  FNotifyWindow = NotifyWindow;
  FStartTick = -1;
  FUrl = Url;
  FBytesRead = 0;
  FFileName = FileName;
  std::string hostPart;
  if (ParseUrl(Url, FScheme, hostPart, FPath, FName, FExt) != usHttp) {
    Prompts().ShowMessage(AsciiUpperCase(FScheme) + " protocol has not been implemented at this time.");
    RequestClose();
    return false;
  }
  const std::string resource = FPath + FName + FExt;
  // A line break would end the one-line request early. The 6 counts "GET " and the closing CR LF.
  if (resource.find_first_of("\r\n") != std::string::npos || resource.size() + 6 > MaxHttpRequestLength) {
    Fail("The address is too long to fetch: " + Url.substr(0, 80));
    RequestClose();
    return false;
  }
  if (FFileName.empty()) {
    FInMemory = true;
    FOutput.clear();
  } else {
    FFile.open(FFileName, std::ios::binary | std::ios::trunc);
    if (!FFile.is_open()) throw EFCreateError("Cannot create file " + FFileName);
  }
  // A positive Limit set by the caller stands; otherwise the default depends on where the answer
  // goes.
  if (Limit <= 0) Limit = FInMemory ? MaxFetchPageBytes : MaxFetchFileBytes;
  FPortText = hostPart;
  FHostName = CutFirstWord(FPortText, TCharSet{':'});
  if (FHostName.size() > 255) FHostName.resize(255);
  int32_t port = 0;
  // The text after the colon must be a number from 1 to 65535: "8080" is taken, while "abc" or
  // "70000" gives 80.
  if (!FPortText.empty()) FPort = StrToIntStrict(FPortText, port) && port > 0 && port < 65536 ? port : 80;

  std::string host = FHostName;
  int connectPort = FPort;
  // With a proxy the link opens to the proxy's address. FHostName and FPort keep the real target,
  // which ClientSocketConnect needs for the SOCKS request.
  if (SocksSettings.Enabled) {
    host = SocksSettings.SocksHost;
    int32_t socksPort = 0;
    connectPort = StrToIntStrict(SocksSettings.SocksPort, socksPort) ? socksPort & 0xFFFF : 0;
  }
  TServerLinkEvents events;
  events.OnConnect = [this] { GuardedCall([this] { ClientSocketConnect(); }); };
  events.OnRead = [this] { GuardedCall([this] { ClientSocketRead(); }); };
  events.OnWrite = [this] { GuardedCall([this] { ClientSocketWrite(); }); };
  events.OnDisconnect = [this] { GuardedCall([this] { ClientSocketDisconnect(); }); };
  events.OnTimeOut = [this] { GuardedCall([this] { ClientSocketTimeOut(); }); };
  FLink = FFactory ? FFactory(std::move(events)) : MakeClientSocketLink(std::move(events));
  try {
    FLink->Open(host, IsDigitsAndDots(host), connectPort, FetchOptions.FetchTimeOut);
  } catch (const std::exception&) {
    RequestClose();
    return false;
  }
  return true;
}

void TFetchSession::Cancel() {
  // Set before closing, so a disconnect notification raised by Close does not report a cancelled
  // download as complete.
  FFinished = true;
  if (FLink) FLink->Close();
  if (FFile.is_open()) FFile.close();
  RequestClose();
}

void TFetchSession::ClientSocketConnect() {
  if (!SocksSettings.Enabled) {
    SendRequest();
    return;
  }
  int length = 0;
  std::string request;
  // The proxy must grant the connection before the GET may go out, so only the SOCKS request is
  // queued here; ClientSocketRead sends the GET once the reply is in.
  if (BuildSocks4Request({}, FHostName, std::to_string(FPort), length, request)) {
    FSocksPending = true;
    FSocksReply.clear();
    FPending.append(request, 0, static_cast<std::size_t>(length));
    FlushPending();
  } else {
    Prompts().ShowMessage("Unable to connect via PROXY");
    FLink->Close();
  }
}

void TFetchSession::SendRequest() { SendHttpRequest(FPath + FName + FExt); }

void TFetchSession::SendHttpRequest(const std::string& Resource) {
  // A "#" would end the path for the server (a channel's MOTD file is
  // named after the channel): it goes escaped.
  std::string path;
  for (char c : Resource) path += c == '#' ? std::string("%23") : std::string(1, c);
  // The line names no HTTP version, the simple form of request in which the server marks the end
  // of its answer by closing. Nothing here parses headers: whatever bytes arrive go to the output.
  FRequest = "GET " + path + "\r\n";
  FPending += FRequest;
  FlushPending();
}

// Sends what the link accepts and keeps the rest in order. If 40 of 100 bytes go, the other 60
// move to the front and are tried again, until Send takes nothing.
void TFetchSession::FlushPending() {
  while (!FPending.empty() && FLink) {
    const int sent = FLink->Send(FPending.data(), static_cast<int>(FPending.size()));
    if (sent <= 0) return;  // the rest goes on OnWrite
    FPending.erase(0, static_cast<std::size_t>(sent));
  }
}

void TFetchSession::ClientSocketWrite() { FlushPending(); }

void TFetchSession::ClientSocketRead() {
  if (!HasOutput() || FFinished || !FLink) return;
  if (FSocksPending) {
    char reply[Socks4ReplySize];
    try {
      // Asks only for the bytes the reply still lacks. A reply in pieces is gathered over several
      // notifications, and bytes beyond it stay in the link for the download.
      const int want = Socks4ReplySize - static_cast<int>(FSocksReply.size());
      const int got = FLink->Receive(reply, want);
      if (got > 0) FSocksReply.append(reply, static_cast<std::size_t>(got));
    } catch (const std::exception& e) {
      Prompts().ShowMessage(e.what());
      return;
    }
    if (FSocksReply.size() < static_cast<std::size_t>(Socks4ReplySize)) return;
    FSocksPending = false;
    // The second byte of a SOCKS4 reply is its result code; the cast keeps values above 127
    // positive.
    const int code = static_cast<unsigned char>(FSocksReply[1]);
    if (code == Socks4Granted) {
      SendRequest();
    } else {
      // The proxy's close that follows delivers nothing.
      FFinished = true;
      Prompts().ShowMessage(SocksReplyText(code));
    }
    return;
  }
  // The clock starts with the first read notification of the answer, so connecting and the proxy
  // exchange do not lower the rate.
  if (FStartTick < 0) FStartTick = NowMs();
  char buffer[FetchReadSize];
  int got = 0;
  try {
    const int waiting = FLink->BytesWaiting();
    if (waiting <= 0) return;
    got = FLink->Receive(buffer, std::min(waiting, FetchReadSize));
    if (got <= 0) return;
    // Checked before storing, so the output never passes Limit. With a limit of 1000 and 900 bytes
    // read, 100 more are accepted and 101 stop the fetch.
    if (FBytesRead + got > Limit) {
      FFinished = true;
      Fail("Fetch of " + FUrl.substr(0, 80) + " stopped: the answer passed " + std::to_string(Limit) +
           " bytes");
      FLink->Close();
      if (FFile.is_open()) FFile.close();
      RequestClose();
      return;
    }
    if (FInMemory) {
      FOutput.append(buffer, static_cast<std::size_t>(got));
    } else {
      // Gathers the opening bytes across reads, as the first one may bring fewer than HeadBytes;
      // they are shown when the file has arrived.
      if (FHead.size() < HeadBytes)
        FHead.append(buffer, std::min<std::size_t>(HeadBytes - FHead.size(), got));
      FFile.write(buffer, got);
      // The stream records a failed write without throwing by default, so it is turned into an
      // exception for the handler below.
      if (!FFile) throw EWriteError("Cannot write to " + FFileName);
    }
  } catch (const std::exception& e) {
    ShowExceptionMessage(e.what());
    FFinished = true;
    RequestClose();
    return;
  }
  FBytesRead += got;
  const std::int64_t elapsed = NowMs() - FStartTick;
  // Bytes per second, rounded by the added 0.5: 5000 bytes in 2000 ms give "2500 cps". Under one
  // millisecond the rate is "0 cps", which avoids dividing by zero.
  const std::string cps =
      elapsed >= 1 ? std::to_string(static_cast<std::int64_t>(FBytesRead / (elapsed * 0.001) + 0.5)) + " cps"
                   : "0 cps";
  if (FEvents.Progress) FEvents.Progress(std::to_string(FBytesRead) + " bytes read", cps);
}

void TFetchSession::ClientSocketDisconnect() {
  if (FFinished) return;
  FFinished = true;
  if (FInMemory) {
    // Adds ten zero bytes behind the answer, so FOutput ends up longer than FBytesRead says.
    FOutput.append(10, '\0');
    TFetchRecord record{&FOutput, FUrl};
    // SendMessage waits for the receiver, so the local record and FOutput are valid during the
    // call. A receiver that wants the text afterwards must copy it, as the close request follows.
    SendMessage(FNotifyWindow, WM_FETCHDONE, 0, reinterpret_cast<LPARAM>(&record));
  } else if (FFile.is_open()) {
    // Closed before the window is told, so buffered data has been handed to the system when the
    // receiver opens the file.
    FFile.close();
    if (FEvents.Arrived)
      FEvents.Arrived(std::to_string(FBytesRead) + " bytes arrived, beginning \"" + Printable(FHead) + "\"");
    SendMessage(FNotifyWindow, WM_FETCHDONE, 0, reinterpret_cast<LPARAM>(&FFileName));
  }
  RequestClose();
}

void TFetchSession::ClientSocketTimeOut() { RequestClose(); }

}  // namespace vemba
