/*
 * Takes web addresses apart, flattens a fetched page to text plus a list of its links, and decides
 * how an address reaches the user's browser. ParseUrl is the base for the channel page address and
 * for ExtractLinks, which needs the page's host and folder to complete relative links. Addresses
 * given to BrowseUrl go to the registered TUrlCatcherModel, whose OpenUrlInBrowser filters them
 * with IsBrowsableUrl and then tries DDE, the configured program and the installed opener, in that
 * order. The DDE seam, the opener and the catcher are process-wide pointers or functions set from
 * outside, so they are tested before use.
 */
#include "services/url.h"

#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "platform/programs.h"
#include "platform/prompts.h"
#include "textview/txtscrol.h"

#include <QStandardPaths>
#include <QString>

namespace vemba {

// --- Addresses ----------------------------------------------------------------

int ParseUrl(const std::string& Url, std::string& Scheme, std::string& Host, std::string& Path,
             std::string& Name, std::string& Ext) {
  Scheme = "<empty>";
  Host.clear(), Path.clear(), Name.clear(), Ext.clear();
  // The string_view has an explicit length of 2, since a plain literal would end at its NUL and
  // only the blank would be searched for.
  std::string rest = Url.substr(0, Url.find_first_of(std::string_view(" \0", 2)));
  const std::size_t sep = rest.find("://");
  if (sep == std::string::npos) return usOther;
  Scheme = rest.substr(0, sep);
  rest.erase(0, sep + 3);
  const int result = UrlSchemeToIndex(Scheme);
  const std::size_t slash = rest.find('/');
  Host = rest.substr(0, slash);
  rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  // One "/" however many led the rest.
  rest = "/" + rest.substr(std::min(rest.find_first_not_of('/'), rest.size()));
  const std::size_t last = rest.rfind('/');
  Path = rest.substr(0, last + 1);
  const std::string segment = rest.substr(last + 1);
  const std::size_t dot = segment.rfind('.');
  if (dot != std::string::npos) {
    Ext = segment.substr(dot);
    Name = segment.substr(0, dot);
  } else if (!segment.empty()) {
    Name = segment + "/";
  }
  return result;
}

bool IsPageExtension(const std::string& Ext) {
  // The compare covers four characters, so ".htm" and ".html" both match. The test is
  // case-sensitive.
  return Ext == ".motd" || Ext.compare(0, 4, ".htm") == 0 || Ext.empty() || Ext == ".shtml";
}

int GetUrlFileKind(const std::string& Ext) {
  if (IsPageExtension(Ext)) return 0;
  if (Ext == ".mid" || Ext == ".wav") return 2;
  return 1;
}

void MakeChannelMotdUrl(const std::string& Text, const std::string& Channel, std::string& Url) {
  Url.clear();
  const std::size_t at = Text.find("http://");
  if (at == std::string::npos) return;
  // When no blank follows, npos - at is still larger than what is left, so substr takes the rest
  // of Text.
  const std::string word = Text.substr(at, Text.find_first_of(std::string_view(" \0", 2), at) - at);
  std::string scheme, host, path, name, ext;
  ParseUrl(word, scheme, host, path, name, ext);
  Url = "http://" + host + path + Channel + ".motd";
}

void StripQuotes(std::string& S) {
  if (!S.empty() && S.front() == '"') S.erase(0, 1);
  // Emptiness is tested again because a string of just one quote is empty by now, and back() needs
  // a character.
  if (!S.empty() && S.back() == '"') S.pop_back();
}

void TrimDescription(std::string& S) {
  const char* blanks = "\t\n\f ";
  const std::size_t first = S.find_first_not_of(blanks);
  if (first == std::string::npos) {
    S = "<No Description>";
    return;
  }
  // A non-blank exists here, so the search from the end succeeds too. "  ab " has first 2 and last
  // 3, which gives length 2.
  S = S.substr(first, S.find_last_not_of(blanks) - first + 1);
}

namespace {

constexpr const char* TenBlanks = "          ";

bool StartsWithNoCase(std::string_view S, std::string_view Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (std::size_t i = 0; i < Prefix.size(); ++i)
    if (AsciiLower(S[i]) != AsciiLower(Prefix[i])) return false;
  return true;
}

// State of the link being read. Href is filled by an opening anchor and cleared by EndLink, and
// TextByte collects text only while it is filled. Links is borrowed and must be set before EndLink
// runs.
struct TLinkScan {
  std::string Host, Path;
  std::string Href, Text;
  TStringList* Links;

  // Tag must contain '=' or a quote, because substr(cut) throws for npos; ExtractLinks passes only
  // tags with '='. For A HREF="x.htm" the name is "A HREF" and Href becomes "x.htm". Other tags
  // return early and leave a link in progress alone, so an image tag inside an anchor does not end
  // it.
  void Attribute(const std::string& Tag) {
    const std::size_t cut = Tag.find_first_of("\"=");
    std::string name = Tag.substr(0, cut);
    std::string value = Tag.substr(cut);
    value.erase(0, std::min(value.find_first_not_of("\"="), value.size()));
    // A name of blanks only gives npos, and npos + 1 wraps to 0, which erases all of it.
    name.erase(name.find_last_not_of(" \r\n") + 1);
    if (AsciiLowerCase(name) != "a href") return;
    value.erase(0, std::min(value.find_first_not_of("\r\n \""), value.size()));
    Href = value.substr(0, value.find('"'));
    Text.clear();
  }

  void EndLink() {
    if (!Text.empty()) {
      if (!Href.empty() && Href.front() == '"') Href.erase(0, 1);
      if (!Href.empty() && Href.back() == '"') Href.pop_back();
      // The first colon of an entry separates title and address, so the title may not hold one:
      // "News: today" turns into "News- today".
      for (char& c : Text)
        if (c == ':') c = '-';
      TrimDescription(Text);
      if (StartsWithNoCase(Href, "http")) {
        Links->Add(Text + ":" + Href);
      } else {
        const std::string address = "http://" + Host + (!Href.empty() && Href[0] == '/' ? "" : Path) + Href;
        const std::string entry = Text + ":" + address;
        if (Links->IndexOf(entry) < 0) Links->Add(entry);
      }
    }
    Text.clear();
    Href.clear();
  }

  void TextByte(char C) {
    if (!Href.empty() && Text.size() < MaxLinkTextLength) Text += C;
  }
};

}  // namespace

// Walks Stream once: tags go to the link scan or become spacing, other bytes go both to the result
// and to the current link's text. The early returns leave Stream as it came; after a scan it is 12
// bytes longer.
std::string ExtractLinks(const std::string& Url, std::string& Stream, TStringList& Links) {
  TLinkScan scan;
  scan.Links = &Links;
  std::string scheme, name, ext;
  ParseUrl(Url, scheme, scan.Host, scan.Path, name, ext);
  if (Stream.empty()) {
    Prompts().ShowMessage("Invalid HTML Stream");
    return Stream;
  }
  if (Stream.size() >= MaxHtmlStreamSize) {
    Prompts().ShowMessage("HTML Stream is limited in this version... this URL is too large");
    return Stream;
  }
  // The NULs let the loop stop without a bounds test and make sure the search for a tag's end
  // finds something. A NUL inside the page ends the scan there.
  Stream.append(TenBlanks);
  Stream.append(2, '\0');
  std::string result = TenBlanks;
  try {
    for (std::size_t i = 0; Stream[i] != '\0'; ++i) {
      const char c = Stream[i];
      if (c == '\r' || c == '\n') {
        result += ' ';
        scan.TextByte(' ');
      } else if (c == '<') {
        const std::size_t end = Stream.find_first_of(std::string_view(">\0", 2), i + 1);
        const std::string tag = Stream.substr(i + 1, end - i - 1);
        i = end;
        while (Stream[i] == '>' && Stream[i + 1] == '>') ++i;
        if (Stream[i] == '\0') --i;  // the loop's step lands on the NUL
        // A tag with '=' goes to Attribute alone, so a break tag that has attributes adds no
        // spacing.
        if (tag.find('=') != std::string::npos) {
          scan.Attribute(tag);
        } else {
          // Names are compared whole except for "/h", which matches "/h1" but also "/head" and
          // "/html".
          const std::string lower = AsciiLowerCase(tag);
          if (lower == "/a")
            scan.EndLink();
          else if (lower == "br" || lower == "/p" || lower.compare(0, 2, "/h") == 0)
            result += TenBlanks;
        }
      } else {
        result += c;
        scan.TextByte(c);
      }
    }
  } catch (const std::exception&) {
    // Text and links gathered before the exception are kept.
    Prompts().ShowMessage("Invalid HTML Stream");
  }
  return result;
}

// --- Browser ------------------------------------------------------------------------

namespace {
TBrowserDde* TheBrowserDde = nullptr;
TUrlOpener& Opener() {
  // Built on the first call, so SetUrlOpener works even during another file's static
  // initialisation.
  static TUrlOpener opener;
  return opener;
}
TUrlCatcherModel* TheCatcher = nullptr;

// The browser program as a path that can be started, or empty.
std::string BrowserProgramPath(const std::string& Name) {
  const QString found = QStandardPaths::findExecutable(QString::fromStdString(Name));
  return found.toStdString();
}
}  // namespace

// The pointer is borrowed: pass null before the object is destroyed, as the catcher calls through
// it whenever it is set.
void SetBrowserDde(TBrowserDde* Dde) { TheBrowserDde = Dde; }
TBrowserDde* BrowserDde() { return TheBrowserDde; }
void SetUrlOpener(TUrlOpener O) { Opener() = std::move(O); }

bool IsBrowsableUrl(std::string_view Url) {
  // The address may become a program's argument, where a leading "-" would read as an option.
  if (Url.empty() || Url.front() == '-') return false;
  // The cast keeps bytes from 128 up, negative where char is signed, from counting as control
  // bytes.
  for (char c : Url)
    if (static_cast<unsigned char>(c) < 32 || c == ' ') return false;
  if (!UrlPrefixList) {
    for (const std::string& p : DefaultUrlPrefixes())
      if (Url.size() > p.size() && StartsWithNoCase(Url, p)) return true;
    return false;
  }
  const TUrlPrefix* prefix = nullptr;
  return IsUrlPrefix(Url, &prefix) && Url.size() > prefix->Prefix.size();
}

std::string BrowserKindOf(const std::string& BrowserName) {
  // Without a path separator npos + 1 is 0 and the whole name is kept.
  std::string file = BrowserName.substr(BrowserName.find_last_of("/\\") + 1);
  file = file.substr(0, file.find('.'));
  if (file.size() < 2) return {};
  if (file[0] == 'N' || file[0] == 'n') return BrowserKinds[0];
  if (SameText(file.substr(0, 2), "IE")) return BrowserKinds[1];
  if (file[0] == 'M' || file[0] == 'm') return BrowserKinds[2];
  return BrowserKinds[3];
}

void ShowBrowserError() {
  Prompts().MessageBox("Browser information has not been set up.", "Error", MB_OK | MB_ICONSTOP);
}

void TUrlCatcherModel::SplitServiceTopic(std::string& Service, std::string& Topic) const {
  Topic = ServiceTopic;
  // The default "NETSCAPE | WWW_OpenURL" has three separators in a row; the trim below drops those
  // still in front of the topic.
  Service = CutFirstWord(Topic, TCharSet{' ', '|', '\0'});
  TrimLeftSet(Topic, TCharSet{' ', '|'});
}

// EnableCatcher is not looked at here, so the caller decides whether a line is to be caught.
void TUrlCatcherModel::CatchUrls(const std::string& Text) {
  const std::string line = Text.substr(0, Text.find('\0'));
  bool changed = false;
  for (const char* prefix : {"http://", "ftp://"}) {
    const std::size_t at = line.find(prefix);
    if (at == std::string::npos) continue;
    const std::string address = line.substr(at, line.find(' ', at) - at);
    // Both spellings are looked up, so an address that was already opened does not come back as
    // new.
    if (Urls.IndexOf(address) >= 0 || Urls.IndexOf("*" + address) >= 0) continue;
    Urls.Add("*" + address);
    changed = true;
  }
  if (changed) Changed();
}

bool TUrlCatcherModel::OpenEntry(int Index) {
  if (Index < 0 || Index >= Urls.Count()) return false;
  std::string entry = Urls[Index];
  // The mark goes before the address is opened and stays off even if no browser takes it. From
  // then on SaveUrlList keeps the entry when purging.
  if (!entry.empty() && entry[0] == '*') {
    entry.erase(0, 1);
    Urls.SetString(Index, entry);
    Changed();
  }
  OpenUrlInBrowser(entry);
  return true;
}

void TUrlCatcherModel::OpenUrlInBrowser(const std::string& Text) {
  if (BrowserName.empty()) {
    ShowBrowserError();
    return;
  }
  // An address ends at its first blank.
  const std::string Url = Text.substr(0, Text.find(' '));
  if (!IsBrowsableUrl(Url)) return;
  if (TheBrowserDde) {
    std::string service, topic, answer;
    SplitServiceTopic(service, topic);
    std::string item = DdeFormat;
    const std::size_t at = item.find("$url");
    if (at != std::string::npos) item.replace(at, 4, Url);
    DdeConnected = TheBrowserDde->Request(service, topic, item, answer);
    // Only an answered request ends here; otherwise the configured program is tried next.
    if (DdeConnected) return;
  }
  const std::string program = BrowserProgramPath(BrowserName);
  if (!program.empty()) {
    StartProgram(program, {Url});
    return;
  }
  // Calling an empty std::function throws, hence the test.
  if (Opener()) Opener()(Url);
}

void TUrlCatcherModel::GetBrowserUrl(int Mode, std::string& Value) {
  if (BrowserName.empty()) {
    ShowBrowserError();
    return;
  }
  std::string service, topic, answer;
  SplitServiceTopic(service, topic);
  // Only the service name comes from the options; the topic is fixed for this question.
  DdeConnected = TheBrowserDde && TheBrowserDde->Request(service, "WWW_GetWindowInfo", "0xFFFFFFFF", answer);
  if (!DdeConnected) {
    Value.clear();
    return;
  }
  // An empty answer leaves Value as it was, unlike a failed request, which clears it.
  if (answer.empty()) return;
  std::string title = answer;
  std::string address = CutFirstWord(title, TCharSet{' ', ',', '\0'});
  TrimLeftSet(title, TCharSet{' ', ','});
  StripQuotes(address);
  StripQuotes(title);
  Value = Mode == 1 ? title : Mode == 2 ? address + " - " + title : address;
}

namespace {
constexpr const char* OptionsSection = "URLOptions";
bool ReadTrue(const std::string& File, const char* Key, bool Default) {
  // Just the exact text "true" counts, so "TRUE" or "1" reads as false.
  return ReadProfileString(File, OptionsSection, Key, Default ? "true" : "false") == "true";
}
void WriteTrue(const std::string& File, const char* Key, bool Value) {
  WriteProfileString(File, OptionsSection, Key, Value ? "true" : "false");
}
}  // namespace

bool UrlCatchingEnabled(const std::string& FileName) { return ReadTrue(FileName, "urlEnabled", false); }

void TUrlCatcherModel::LoadUrlList(const std::string& FileName) {
  EnableCatcher = UrlCatchingEnabled(FileName);
  EnablePurge = ReadTrue(FileName, "urlPurge", true);
  BrowserName = ReadProfileString(FileName, OptionsSection, "browser", "netscape.exe");
  App = ReadProfileString(FileName, OptionsSection, "app", "Custom");
  ServiceTopic = ReadProfileString(FileName, OptionsSection, "ddeservice", BrowserServiceTable[0]);
  DdeFormat = ReadProfileString(FileName, OptionsSection, "ddeformat", DefaultDdeFormat);
  // The profile wrappers read at most 79 characters of a value.
  ReadNumberedIniList(FileName, "URLList", "url", Urls, TListGaps::Skip, 79);
  // Called last, so the handler sees the options and the list already loaded.
  Changed();
}

void TUrlCatcherModel::SaveUrlList(const std::string& FileName) const {
  WriteProfileString(FileName, OptionsSection, "app", App);
  WriteTrue(FileName, "urlEnabled", EnableCatcher);
  WriteTrue(FileName, "urlPurge", EnablePurge);
  WriteProfileString(FileName, OptionsSection, "browser", BrowserName);
  WriteProfileString(FileName, OptionsSection, "ddeservice", ServiceTopic);
  WriteProfileString(FileName, OptionsSection, "ddeformat", DdeFormat);
  TStringList kept;
  for (int i = 0; i < Urls.Count(); ++i)
    if (!(EnablePurge && !Urls[i].empty() && Urls[i][0] == '*')) kept.Add(Urls[i]);
  WriteNumberedIniList(FileName, "URLList", "url", kept, 80);
}

TUrlCatcherModel* UrlCatcher() { return TheCatcher; }
void SetUrlCatcherModel(TUrlCatcherModel* Model) { TheCatcher = Model; }

int BrowseUrl(const std::string& Url) {
  // Without a registered catcher the address is dropped silently.
  if (TheCatcher) TheCatcher->OpenUrlInBrowser(Url);
  return 0;
}

}  // namespace vemba
