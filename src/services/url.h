#pragma once
// Web addresses: splitting an address, telling pages from other files, the
// channel MOTD address, turning a fetched page into scrolling text and a
// list of links, and the URL catcher's list and options (widget-free; the
// "WWW Links" window shows them).

#include "platform/strings.h"

#include <functional>
#include <string>
#include <string_view>

namespace vemba {

// --- Addresses ----------------------------------------------------------------

// Scheme codes of ParseUrl.
enum : int { usOther = 0, usHttp = 1, usFtp = 2 };

// Splits Url (up to its first blank or NUL) into the lower-cased scheme,
// the host (with ":port"), the folder path (from "/" up to its last "/"),
// the name and the extension (with its dot). A last segment without a dot
// is taken as a folder: Name is the segment + "/". Without "://" the
// scheme is "<empty>" and the result 0.
int ParseUrl(const std::string& Url, std::string& Scheme, std::string& Host, std::string& Path,
             std::string& Name, std::string& Ext);

bool IsPageExtension(const std::string& Ext);
// 0 page, 1 another file, 2 a sound (the pictures of the links window).
int GetUrlFileKind(const std::string& Ext);

// From the first http:// word of Text: "http://" + its host and path +
// Channel + ".motd"; empty when Text holds none.
void MakeChannelMotdUrl(const std::string& Text, const std::string& Channel, std::string& Url);

// Removes one '"' at the start and one at the end, where present.
void StripQuotes(std::string& S);
// Tabs, line feeds, form feeds and blanks removed at both ends; an empty
// result becomes "<No Description>".
void TrimDescription(std::string& S);

// Pages from this size on are not read.
constexpr std::size_t MaxHtmlStreamSize = 65520;
// The text of one link is cut here.
constexpr std::size_t MaxLinkTextLength = 128;

// The page in Stream (fetched from Url) as scrolling text: tags dropped,
// CR and LF as blanks, line and heading ends as ten blanks. Each link with
// a text is added to Links as "title:address" (relative addresses made
// absolute with Url's host and path, a relative one only once). Stream
// gets the ten blanks and two NULs that end the scan appended. A missing,
// empty or too large page is shown as such and Stream itself comes back.
std::string ExtractLinks(const std::string& Url, std::string& Stream, TStringList& Links);

// --- Browser ------------------------------------------------------------------------

// The seam to a browser's DDE service (the DDE client installs one): asks
// Service on Topic for Item's data. False when no such service answers.
class TBrowserDde {
 public:
  virtual ~TBrowserDde() = default;
  virtual bool Request(const std::string& Service, const std::string& Topic, const std::string& Item,
                       std::string& Answer) = 0;
};
// Not owned; null: no browser answers over DDE.
void SetBrowserDde(TBrowserDde* Dde);
TBrowserDde* BrowserDde();

// Opens an address in the desktop's browser; false when none took it.
using TUrlOpener = std::function<bool(const std::string& Url)>;
void SetUrlOpener(TUrlOpener Opener);

// An address from chat or a command may reach a browser: one of the web
// prefixes the text views mark, never starting with "-", no control bytes.
bool IsBrowsableUrl(std::string_view Url);

// --- The URL catcher ---------------------------------------------------------------

inline constexpr const char* BrowserKinds[] = {"Netscape Navigator", "Microsoft Internet Explorer",
                                               "NCSA Mosaic", "Custom"};
inline constexpr const char* BrowserServiceTable[] = {"NETSCAPE | WWW_OpenURL", "IEXPLORE | WWW_OpenURL",
                                                      "MOSAIC | WWW_OpenURL"};
inline constexpr const char* DefaultDdeFormat = "$url,,0xFFFFFFFF,0x4,,,";

// The browser kind (an entry of BrowserKinds) a browser file name suggests;
// empty when the name is too short to tell.
std::string BrowserKindOf(const std::string& BrowserName);

// The catcher's addresses and options. A leading "*" marks an address
// caught from chat that has not been opened yet.
class TUrlCatcherModel {
 public:
  TStringList Urls;
  std::string App = "Custom";
  bool EnableCatcher = false;
  bool EnablePurge = true;
  std::string BrowserName = "netscape.exe";
  std::string ServiceTopic = BrowserServiceTable[0];
  std::string DdeFormat = DefaultDdeFormat;
  bool DdeConnected = false;
  // The list changed (the window shows it again).
  std::function<void()> OnChanged;

  // Takes the first http:// and the first ftp:// address out of one chat
  // line, each unless the list holds it already (with or without mark).
  void CatchUrls(const std::string& Text);
  // Removes the entry's mark and opens it; false without such an entry.
  bool OpenEntry(int Index);
  // Opens Url: through the browser's DDE service where one answers, else the
  // configured browser program with the address as its one argument, else
  // the desktop's browser. A missing browser name shows the error box.
  void OpenUrlInBrowser(const std::string& Url);
  // What the browser shows (Mode 1 title, 2 "address - title", else the
  // address). A browser that cannot be asked gives empty; a missing browser
  // name shows the error box and leaves Value.
  void GetBrowserUrl(int Mode, std::string& Value);

  // [URLOptions] and [URLList] of FileName.
  void LoadUrlList(const std::string& FileName);
  void SaveUrlList(const std::string& FileName) const;

 private:
  void Changed() {
    if (OnChanged) OnChanged();
  }
  // The service and the rest of ServiceTopic.
  void SplitServiceTopic(std::string& Service, std::string& Topic) const;
};

void ShowBrowserError();

// The one catcher of the program (the window's model); none before the
// window exists.
TUrlCatcherModel* UrlCatcher();
void SetUrlCatcherModel(TUrlCatcherModel* Model);
// Whether the catcher's settings in FileName have it catch addresses from
// chat ("urlEnabled").
bool UrlCatchingEnabled(const std::string& FileName);
// The one way an address reaches the browser from chat, a click or LOADURL;
// always 0.
int BrowseUrl(const std::string& Url);

}  // namespace vemba
