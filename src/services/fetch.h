#pragma once
// The HTTP fetcher without its window: the fetch options of [Fetch], the
// history of fetched addresses, where a download goes, and one download
// over a link: the simple request of HTTP/0.9 (RFC 1945: "GET path" CR LF,
// no version, no headers), directly or through the SOCKS 4 proxy, into
// memory or a file. Everything the server sends until it closes is the
// result.

#include "platform/messages.h"
#include "platform/strings.h"
#include "server/fetch_record.h"
#include "server/servwin.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace vemba {

// --- Options ------------------------------------------------------------------------

struct TFetchOptionValues {
  int FetchTimeOut = 120;      // seconds: look-up and connect
  int FetchScrollDelay = 200;  // ms, the MOTD panel's scroll delay
  bool FetchMin = false;       // fetch windows open minimised
  bool FetchScrollSmooth = false;
  bool AutoPause = true;
  int FetchScrollStepRate = 1;
  int FetchScrollPriority = 2;  // index of FetchPriorityNames
};
inline constexpr const char* FetchPriorityNames[] = {"Highest", "Higher", "Normal",
                                                     "Lower",   "Lowest", "Idle"};
extern TFetchOptionValues FetchOptions;
// [Fetch] of the utility settings file, each key with its current value as
// the default.
void LoadFetchOptions();
void SaveFetchOptions(const TFetchOptionValues& Values);

// --- History ------------------------------------------------------------------------

constexpr int MaxUrlHistory = 25;
// The fetched addresses, newest first, each with its GetUrlFileKind as
// Data; the main window's list once the program installs it.
TStringList& UrlHistory();
void SetUrlHistoryList(TStringList* List);  // null: a list of its own
// The address of the latest fetch that started.
std::string& LastFetchUrl();
// A fetch of Url started: the previous address goes to the top of the
// history (moved when it is there), then Url becomes the latest.
void NoteFetchStarted(const std::string& Url);

// --- Where a download goes ------------------------------------------------------------

// The download extension map: the program and folder for a file name (an
// empty folder is the program's folder). Without one nothing is mapped.
using TFetchExtMap =
    std::function<void(const std::string& FileName, std::string& Program, std::string& Folder)>;
void SetFetchExtMap(TFetchExtMap Map);
void LookUpFetchExtMap(const std::string& FileName, std::string& Program, std::string& Folder);

// A download's target for Url: nothing for a page. For a file: its name is
// the address's last path component, placed in the mapped folder; Ask is
// set when the user must confirm it (no program mapped, or a file of that
// name exists). False with Error when the address names no usable file.
struct TFetchPlan {
  bool ToFile = false;
  std::string FileName;
  std::string Program;
  bool Ask = false;
};
bool PlanFetch(const std::string& Url, TFetchPlan& Plan, std::string& Error);

// --- One download -------------------------------------------------------------------

// The request line "GET " + path + CR LF is at most this long.
constexpr std::size_t MaxHttpRequestLength = 255;
constexpr int FetchReadSize = 8192;
// What a server may send at most: a page is read into memory for the MOTD
// panel, which takes less than this; a file has a cap of its own.
constexpr std::int64_t MaxFetchPageBytes = 1 << 20;
constexpr std::int64_t MaxFetchFileBytes = std::int64_t(1) << 30;

class TFetchSession {
 public:
  struct TEvents {
    // "N bytes read" and "N cps" after each read.
    std::function<void(const std::string& Status, const std::string& Cps)> Progress;
    // The window closes itself once control is back in the loop.
    std::function<void()> Close;
    // An Error line for the window that asked.
    std::function<void(const std::string& Line)> Error;
    // A file download is complete: what arrived (size and first bytes).
    std::function<void(const std::string& Summary)> Arrived;
  };
  explicit TFetchSession(TEvents Events, TServerLinkFactory Factory = {});
  ~TFetchSession();
  TFetchSession(const TFetchSession&) = delete;
  TFetchSession& operator=(const TFetchSession&) = delete;

  // Prepares and opens the connection; false when the fetch cannot start
  // (the close is then requested).
  bool StartFetch(HWND NotifyWindow, const std::string& Url, const std::string& FileName);
  // Stops the download: nothing is delivered; a file begun keeps what came.
  void Cancel();

  std::int64_t Limit = 0;  // 0: the default of the target
  const std::string& Url() const { return FUrl; }
  std::int64_t BytesRead() const { return FBytesRead; }
  bool Finished() const { return FFinished; }
  // The request line as sent (for tests and the window).
  const std::string& Request() const { return FRequest; }
  int Port() const { return FPort; }
  const std::string& HostName() const { return FHostName; }

  void ClientSocketConnect();
  void ClientSocketRead();
  void ClientSocketWrite();
  void ClientSocketDisconnect();
  void ClientSocketTimeOut();

 private:
  void SendRequest();
  void SendHttpRequest(const std::string& Resource);
  void FlushPending();
  void RequestClose();
  void Fail(const std::string& Line);
  bool HasOutput() const { return FInMemory || FFile.is_open(); }

  TEvents FEvents;
  TServerLinkFactory FFactory;
  std::unique_ptr<TServerLink> FLink;
  HWND FNotifyWindow = NullWindow;
  std::string FUrl, FFileName, FScheme, FPath, FName, FExt, FHostName, FPortText;
  std::string FOutput;  // a page
  bool FInMemory = false;
  std::ofstream FFile;
  std::string FHead;  // the first bytes of a file
  std::int64_t FBytesRead = 0;
  std::int64_t FStartTick = -1;
  int FPort = 80;
  bool FSocksPending = false;
  std::string FSocksReply;
  std::string FRequest, FPending;
  bool FFinished = false, FClosed = false;
};

}  // namespace vemba
