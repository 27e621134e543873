/*
 * Serves files to IRC users over DCC CHAT links, one session for each offer, with its own
 * listening port, home folder and download limit. OfferFileServer starts the link and sends the
 * offer; link events then lead through Accepted and ReadAll to FileServerCommand, which takes
 * commands only after the peer has typed the nick the offer was made to. Replies are queued in the
 * session's Out and sent by Flush as the link takes them. Paths typed by a peer go through
 * ResolvePeerPath before the disk is read. A session ends in Discard, which parks it in FDead
 * until the outermost handler is done. Steps that may run the message loop must check afterwards
 * that both server and session still exist.
 */
#include "services/fserver.h"

#include "foundation/filesearch.h"
#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "server/servwin.h"
#include "server/utility_ini.h"
#include "services/dcc_commands.h"
#include "textview/line_codes.h"

#include <QDateTime>
#include <QLocale>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace vemba {
namespace fs = std::filesystem;

namespace {

constexpr const char* Section = "FileServer";

// Changes ASCII letters only, whatever the locale, so nicks and network names compare the same on
// every system.
std::string Lower(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return S;
}

std::string Upper(std::string S) {
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return S;
}

// Strips spaces only; tabs stay. A text of nothing but spaces becomes empty.
std::string Trimmed(const std::string& S) {
  const size_t b = S.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return S.substr(b, S.find_last_not_of(' ') - b + 1);
}

// Empty tokens are dropped, which is what lets Dir and WhereIs read the first character of each
// word without a test.
std::vector<std::string> Words(const std::string& S) {
  std::vector<std::string> words;
  const char* p = S.c_str();
  while (*p) {
    SkipDelimiters(p, WordDelims);
    std::string w = NextToken(p, WordDelims);
    if (!w.empty()) words.push_back(std::move(w));
  }
  return words;
}

std::string NowText() {
  const QLocale locale;
  const QDateTime now = QDateTime::currentDateTime();
  return (locale.toString(now.date(), QLocale::ShortFormat) + " " +
          locale.toString(now.time(), QLocale::LongFormat))
      .toStdString();
}

std::string DefaultHome() {
  // An unset and an empty HOME are treated alike and give "/tmp/public".
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/public";
}

// An empty folder becomes "/". The closing slash is what makes the prefix comparison in
// ResolvePeerPath stop at whole folder names.
std::string WithSlash(std::string Folder) {
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

// The size test keeps the root folder "/" from becoming an empty string.
std::string WithoutSlash(std::string Folder) {
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  return Folder;
}

bool IsFolder(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Follows symbolic links and accepts regular files only, so a pipe or a device is not offered for
// reading or sending.
bool IsFile(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Resolves links and dots in the part of the path that exists and tidies the rest as text, so a
// name that does not exist still gives a path to compare. If resolving fails, the whole path is
// only tidied as text.
std::string RealPath(const std::string& Path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(fs::path(Path), ec);
  if (ec) real = fs::path(Path).lexically_normal();
  return WithoutSlash(real.string());
}

// The help a new program folder starts with; the user may edit the file.
constexpr const char* DefaultHelp =
    "[HELP]\r\n"
    "1=Commands: HELP DIR CD GET TGET READ WHEREIS EXIT\r\n"
    "2=Type HELP <command> for more about one of them.\r\n"
    "[HELP DIR]\r\n"
    "1=DIR [-w] [pattern] lists the current folder (-w: names only, several to a line).\r\n"
    "[HELP CD]\r\n"
    "1=CD <folder> changes the current folder; CD / goes back to the home folder.\r\n"
    "[HELP CHDIR]\r\n"
    "1=CHDIR <folder> is the same as CD.\r\n"
    "[HELP GET]\r\n"
    "1=GET <file> sends you the file by DCC.\r\n"
    "[HELP TGET]\r\n"
    "1=TGET <file> sends you the file by DCC without acknowledgements (TSEND).\r\n"
    "[HELP READ]\r\n"
    "1=READ <file.txt> shows a text file here.\r\n"
    "[HELP WHEREIS]\r\n"
    "1=WHEREIS [-f] [-q] [-s] <pattern> searches the folders below the current one.\r\n"
    "2=-f stops at the first match, -q leaves out the folder lines, -s stays in this folder.\r\n"
    "[HELP EXIT]\r\n"
    "1=EXIT or BYE ends the session.\r\n"
    "[HELP UNKNOWN]\r\n"
    "1=There is no help for that topic. Type HELP for the commands.\r\n";

void SeedHelpFile() {
  std::string file = "fshelp.txt";
  QualifyFileName("", file);
  // An existing help file is left alone, so the user's edits survive each opening of the server.
  if (::access(file.c_str(), F_OK) == 0) return;
  std::ofstream out(file, std::ios::binary);
  out << DefaultHelp;
}

}  // namespace

// --- Settings -----------------------------------------------------------------

void LoadFileServerOptions(FileServerOptionsRec& Rec) {
  const TIniFile ini(UtilityIniName);
  Rec.ForceDNS = ini.ReadBool(Section, "ForceDNS", false);
  Rec.OneConnection = ini.ReadBool(Section, "OneConnection", true);
  // In minutes, from 0 to one day; OfferFileServer turns it into seconds for each session.
  Rec.IdleTimeout = ini.ReadBoundedInteger(Section, "IdleTimeout", 2, 0, 24 * 60);
  Rec.DefaultMaxGets = ini.ReadBoundedInteger(Section, "DefaultMaxGets", 5, 0, 1000000);
  Rec.DefaultHomedir = ini.ReadString(Section, "DefaultHomedir", DefaultHome());
  Rec.SignonFile = ini.ReadString(Section, "SignonFile", "fserver.txt");
}

void SaveFileServerOptions(const FileServerOptionsRec& Rec) {
  WritePrivateProfileKeys(Section,
                          {{"ForceDNS", Rec.ForceDNS ? "1" : "0"},
                           {"OneConnection", Rec.OneConnection ? "1" : "0"},
                           {"IdleTimeout", std::to_string(Rec.IdleTimeout)},
                           {"DefaultMaxGets", std::to_string(Rec.DefaultMaxGets)},
                           {"DefaultHomedir", Rec.DefaultHomedir},
                           {"SignonFile", Rec.SignonFile}},
                          UtilityIniName);
}

// --- Paths --------------------------------------------------------------------

TResolvedPath ResolvePeerPath(const std::string& Home, const std::string& Current,
                              const std::string& Requested) {
  // Shown is the path tidied as text, for messages; Real has links resolved and is the one to
  // check and open. With home and current folder "/pub", the request "a/../b" gives "/pub/b" and
  // is permitted, while "../etc" gives "/etc" and is not.
  TResolvedPath r;
  const bool absolute = !Requested.empty() && Requested.front() == '/';
  fs::path joined = absolute ? fs::path(Requested) : fs::path(WithSlash(Current)) / Requested;
  r.Shown = WithoutSlash(joined.lexically_normal().string());
  r.Real = RealPath(joined.string());
  // An absolute request returns before permission is worked out; ChangeFolder handles a lone "/"
  // itself before coming here.
  if (absolute) return r;
  const std::string home = RealPath(Home);
  // The slash after the home folder matters: without it "/pub2/x" would pass as lying inside
  // "/pub". The home folder itself has no such slash and is compared on its own.
  r.Permitted = r.Real == home || r.Real.rfind(WithSlash(home), 0) == 0;
  return r;
}

std::string DirListingLine(const std::string& Name, bool IsFolder, int64_t Size, int64_t ModifiedSecs) {
  std::string line = Name;
  // Names are padded to 20 characters but never cut, so a longer name pushes the other columns to
  // the right.
  if (line.size() < 20) line.append(20 - line.size(), ' ');
  std::string size = IsFolder ? "<DIR>" : std::to_string(Size);
  if (size.size() < 8) size.insert(0, 8 - size.size(), ' ');
  const std::time_t t = static_cast<std::time_t>(ModifiedSecs);
  std::tm tm{};
  localtime_r(&t, &tm);
  char date[40];
  // Twelve-hour clock: 00:05 is shown as 12:05 AM and 13:05 as 01:05 PM.
  const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d %s ", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year + 1900, hour, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
  return line + " " + size + " " + date;
}

// --- The server -------------------------------------------------------------------

// Frees the sessions closed inside handlers once the outermost one ends.
struct TFileServerDepth {
  // Holds the count of nested handlers on this server. While it is above zero, Discard only parks
  // sessions, so a handler can go on using the session it was called for.
  explicit TFileServerDepth(TFileServer& Server) : FServer(Server), FAlive(Server.FAlive) { ++Server.FDepth; }
  ~TFileServerDepth() {
    // A handler may have destroyed the server itself, so the weak pointer is tested before FServer
    // is touched.
    if (FAlive.expired()) return;
    if (--FServer.FDepth == 0) FServer.FreeDead();
  }
  TFileServer& FServer;
  std::weak_ptr<int> FAlive;
};

TFileServer::TFileServer(TEvents Events) : FEvents(std::move(Events)) {
  // Milliseconds cut to 32 bits, which wrap around after about 49.7 days; the idle check subtracts
  // unsigned values to allow for that. The clock is a replaceable function.
  Clock = [] {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
}

TFileServer::~TFileServer() {
  // The callbacks are dropped first, so closing the links below cannot report to the owner while
  // the server is going away.
  FEvents = {};
  for (const TSessionPtr& s : FSessions)
    if (s->Link) s->Link->Close();
  for (const TSessionPtr& s : FDead)
    if (s->Link) s->Link->Close();
}

uint32_t TFileServer::Now() const { return Clock ? Clock() : 0; }

void TFileServer::Log(const std::string& Line) {
  if (FEvents.Log) FEvents.Log(Line);
}

void TFileServer::LogBreak(const std::string& Line) {
  Log(Line);
  Log("-");
}

void TFileServer::UsersChanged() {
  if (FEvents.UsersChanged) FEvents.UsersChanged();
}

// Reads the options, writes the help file if there is none, and loads the sign-on text. A sign-on
// file that cannot be read is logged and the server opens without that text.
void TFileServer::Open() {
  LoadFileServerOptions(FOptions);
  SeedHelpFile();
  LogBreak(TypeTag(mtNotice) + "File server opened on " + NowText());
  Log(TypeTag(mtNotice) + "Max. connections: " + std::to_string(MaxConnections) +
      " Hold queue: " + std::to_string(HoldQueue));
  FSignOnText.clear();
  std::string file = FOptions.SignonFile;
  QualifyFileName("", file);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    LogBreak(TypeTag(mtError) + "Unable to load MOTD [" + file + "]");
  } else {
    std::string line;
    // At most 1000 lines are kept, since Identify sends all of them to each user who logs in.
    while (std::getline(in, line) && FSignOnText.size() < 1000) {
      line.resize(StripOneCR(line).size());
      FSignOnText.push_back(line);
    }
  }
  LogBreak(TypeTag(mtNotice) + "Online & waiting connections...");
}

bool TFileServer::OfferFileServer(TServerWindow& Server, const std::string& Nick,
                                  const std::string& NetworkName, const std::string& Home,
                                  const std::string& MaxGets) {
  if (Nick.empty()) return false;
  // Keeps discarded sessions parked until this call ends, including one whose listening fails
  // below.
  TFileServerDepth depth(*this);
  FShutDown = false;
  auto s = std::make_shared<TConnectionObject>();
  // Stored in lower case because Identify and the look-ups by nick compare against a lowered word.
  s->Nick = Lower(Nick).substr(0, 45);
  int32_t gets = 0;
  // Text that is no number, zero and negative values all fall back to the default: "3" allows
  // three downloads, "0" or "abc" the configured number.
  s->MaxGets = StrToIntStrict(MaxGets, gets) && gets > 0 ? gets : FOptions.DefaultMaxGets;
  // Minutes become seconds, so 2 gives 120; a value outside one day also gives 120.
  s->IdleSeconds =
      FOptions.IdleTimeout >= 0 && FOptions.IdleTimeout <= 24 * 60 ? FOptions.IdleTimeout * 60 : 120;
  s->HomeDir = Home.empty() ? FOptions.DefaultHomedir : Home;
  if (!IsFolder(s->HomeDir)) {
    LogBreak(TypeTag(mtError) + "Home folder " + s->HomeDir + " does not exist; no file server offered to " +
             s->Nick);
    return false;
  }
  // Stored resolved and with a closing slash, the same form ChangeFolder gives CurrentDir.
  s->HomeDir = WithSlash(RealPath(s->HomeDir));
  s->CurrentDir = s->HomeDir;
  s->NetworkName = NetworkName;
  s->Created = s->LastActivity = Now();
  // The link belongs to the session and holds these handlers, so a strong pointer in them would be
  // a cycle that keeps both from ever being freed.
  std::weak_ptr<TConnectionObject> weak = s;
  // Wraps a member function as a link event: it runs only while the session is still listed, and
  // under a depth guard, so discarding the session inside it does not free it at once.
  auto on = [this, weak](void (TFileServer::*Handler)(const TSessionPtr&)) {
    return [this, weak, Handler] {
      if (TSessionPtr session = weak.lock(); session && Alive(session)) {
        TFileServerDepth depth(*this);
        (this->*Handler)(session);
      }
    };
  };
  TDccChatLinkEvents events;
  events.OnOpen = on(&TFileServer::Accepted);
  events.OnRead = on(&TFileServer::ReadAll);
  events.OnWrite = on(&TFileServer::Flush);
  events.OnClosed = on(&TFileServer::PeerClosed);
  s->Link = MakeDccChatLink(std::move(events));
  try {
    s->Port = s->Link->Listen();
  } catch (const std::exception& e) {
    LogBreak(TypeTag(mtError) + e.what());
    s->Link->Close();
    // The session was never listed, so Discard would ignore it; it is parked directly, and the
    // depth guard has it freed later.
    FDead.push_back(s);
    return false;
  }
  // A new offer replaces an older one to the same nick that nobody took.
  for (const TSessionPtr& old : std::vector<TSessionPtr>(FSessions))
    if (old->Nick == s->Nick && !old->Connected) Discard(old);
  // Listed only once the port is open. Until then Alive is false for the session and its link
  // events do nothing.
  FSessions.push_back(s);
  LogBreak(TypeTag(mtNotice) + "IP: " + Server.FLocalIP + " Listening on Port: " + std::to_string(s->Port) +
           " for " + s->Nick);
  Server.ProcessCommand(&Server, "/CTCP " + s->Nick + " DCC CHAT file " + AddrToLongIp(Server.FLocalAddr) +
                                     " " + std::to_string(s->Port));
  return true;
}

// Being listed in FSessions is what makes a session live. A pointer to it may last longer, so
// handlers ask this and do not rely on the pointer.
bool TFileServer::Alive(const TSessionPtr& S) const {
  return std::find(FSessions.begin(), FSessions.end(), S) != FSessions.end();
}

void TFileServer::Accepted(const TSessionPtr& S) {
  S->Connected = true;
  S->PeerAddress = S->Link->PeerAddress();
  S->LastActivity = Now();
  // Loops over a copy because Discard erases from FSessions, which would invalidate the iterator.
  for (const TSessionPtr& other : std::vector<TSessionPtr>(FSessions)) {
    if (other == S || !other->Connected || other->PeerAddress != S->PeerAddress) continue;
    // A second connection from one address: both go, none stays open.
    if (other->Identified) {
      Discard(other);
    } else {
      LogBreak(TypeTag(mtNotice) + "Killing attempted duplicate connection from " + S->PeerAddress);
      Discard(other);
    }
    Discard(S);
    return;
  }
  Log(TypeTag(mtNotice) + "Received connection from " + S->PeerAddress);
  SendPeer(S, "Before proceeding you must enter your IRC Nickname ");
}

void TFileServer::ReadAll(const TSessionPtr& S) {
  const std::weak_ptr<int> alive = FAlive;
  char buffer[8192];
  // At most 64 reads of 8192 bytes are done for one event, so a busy peer cannot hold up the loop.
  // The server's own pointer is tested before Alive, which reads a member.
  for (int reads = 0; reads < 64 && !alive.expired() && Alive(S); ++reads) {
    int n = 0;
    try {
      n = S->Link->Receive(buffer, sizeof buffer);
    } catch (const std::exception& e) {
      LogBreak(TypeTag(mtError) + e.what());
      Disconnect(S);
      return;
    }
    if (n <= 0) break;
    S->In.append(buffer, size_t(n));
    // Whole lines are the unit the flood rule counts.
    while (Alive(S)) {
      const size_t lf = S->In.find('\n');
      // An unfinished line counts with all it has so far, so a peer that never sends a line feed
      // cannot grow the buffer without bound.
      const size_t length = lf == std::string::npos ? S->In.size() : lf + 1;
      if (length > FloodLimit) {
        S->In.clear();
        SendPeer(S,
                 "\x02"
                 "Disconnected for flooding!\x02");
        Disconnect(S);
        return;
      }
      if (lf == std::string::npos) break;
      std::string line = S->In.substr(0, lf);
      // Removed before the command runs: Dir lets the loop run, and a read event arriving then
      // would otherwise find the same line again.
      S->In.erase(0, lf + 1);
      line.resize(StripOneCR(line).size());
      // A command that throws is logged and the session goes on with its next line.
      try {
        FileServerCommand(S, line);
      } catch (const std::exception& e) {
        if (alive.expired()) return;
        LogBreak(TypeTag(mtError) + e.what());
      }
      if (alive.expired()) return;
    }
  }
}

void TFileServer::SendPeer(const TSessionPtr& S, const std::string& Text) {
  if (!S->Link) return;
  // Longer text is cut, not split, so that with CR LF it fits in MaxPeerLine.
  S->Out += Text.substr(0, MaxPeerLine - 2) + "\r\n";
  Flush(S);
}

// Sends as much as the link takes now. What remains stays in Out, and the link's write event calls
// this again.
void TFileServer::Flush(const TSessionPtr& S) {
  while (!S->Out.empty() && S->Link) {
    int n = 0;
    try {
      n = S->Link->Send(S->Out.data(), int(std::min<size_t>(S->Out.size(), 65536)));
    } catch (const std::exception&) {
      // A failed send drops the queued text instead of passing the exception on to the command
      // that was replying.
      S->Out.clear();
      return;
    }
    if (n <= 0) return;
    S->Out.erase(0, size_t(n));
  }
}

void TFileServer::PeerClosed(const TSessionPtr& S) { Disconnect(S); }

void TFileServer::Disconnect(const TSessionPtr& S) {
  // A session that is already discarded returns here, so its closing is logged only once.
  if (!Alive(S)) return;
  if (S->Identified)
    LogBreak(TypeTag(mtNotice) + "Connection closed for " + S->Nick);
  else
    LogBreak(TypeTag(mtNotice) + "Invalidated connection closed for   (" + S->PeerAddress + ") ");
  Discard(S);
}

void TFileServer::Discard(const TSessionPtr& S) {
  auto it = std::find(FSessions.begin(), FSessions.end(), S);
  if (it == FSessions.end()) return;
  // Taken off the list before the link is flushed and closed, so an event raised by either finds
  // the session no longer alive and does nothing.
  FSessions.erase(it);
  if (S->Link) {
    // A last attempt to send what is queued, such as the reason for the disconnect, before the
    // link closes.
    Flush(S);
    S->Link->Close();
  }
  FDead.push_back(S);
  // Outside any handler the parked sessions can go now; inside one, the outermost depth guard does
  // this.
  if (FDepth == 0) FreeDead();
  if (S->Identified) UsersChanged();
}

// A closed link may still be inside its own event when its session goes:
// it is freed once the loop is back.
void TFileServer::FreeDead() {
  if (FDead.empty()) return;
  // The posted call does nothing itself: it owns the sessions, and they are freed when the loop
  // destroys it.
  PostCall([dead = std::move(FDead)] {});
  FDead.clear();
}

void TFileServer::FileServerCommand(const TSessionPtr& S, const std::string& Line) {
  const char* p = Line.c_str();
  static const TCharSet delims{'\0', '\n', '\r', ' '};
  std::string word = NextToken(p, delims);
  SkipDelimiters(p, WordDelims);
  const std::string args = std::string(p).substr(0, std::string(p).find_first_of("\r\n"));
  const std::string original = word;
  const int16_t id = FServCommandToIndex(word);
  // Until the nick has been given, the first word of a line is only compared with it and no
  // command runs. These lines do not renew LastActivity, so wrong guesses do not put off the idle
  // limit.
  if (!S->Identified) {
    Identify(S, original);
    return;
  }
  S->LastActivity = Now();
  // Any command re-arms the warning, so a later quiet spell is announced again.
  S->IdleWarned = false;
  // The cases are the indexes given by FServCommandToIndex. 1 and 2 share Get and differ only in
  // the NoAck flag; an index without a case, such as 3 or 7, gets the reply for unimplemented
  // commands.
  switch (id) {
    case 0:
      Help(S, args);
      break;
    case 1:
    case 2:
      Get(S, args, id == 2);
      break;
    case 4:
      Dir(S, args);
      break;
    case 5:
      ChangeFolder(S, args);
      break;
    case 6:
      ReadFile(S, args);
      break;
    case 8:
      Disconnect(S);
      break;
    case 9:
      WhereIs(S, args);
      break;
    default:
      SendPeer(S, "*** Unimplemented command ** [" + original + "]");
      break;
  }
}

void TFileServer::Identify(const TSessionPtr& S, const std::string& Word) {
  // The nick was stored in lower case, so the peer may type it in any case. A wrong word only
  // repeats the prompt.
  if (Word.empty() || Lower(Word) != S->Nick) {
    SendPeer(S, "Before proceeding you must enter your IRC Nickname ");
    return;
  }
  S->Address = S->PeerAddress;
  S->Identified = true;
  S->LastActivity = Now();
  LogBreak(TypeTag(mtNotice) + S->Nick + " (" + S->Address + ") has logged in.");
  UsersChanged();
  for (const std::string& line : FSignOnText) SendPeer(S, line);
  SendPeer(S, "Current directory is \x05" + S->CurrentDir + "\x05");
}

void TFileServer::Help(const TSessionPtr& S, const std::string& Args) {
  Log(TypeTag(mtInfo) + S->Nick + ": help " + Lower(Args));
  const std::vector<std::string> words = Words(Args);
  // Only the first word picks the topic: "help dir -w" reads the section "HELP DIR".
  const std::string topic = words.empty() ? "HELP" : "HELP " + Upper(words.front());
  const TIniFile ini("fshelp.txt");
  auto lines = [&](const std::string& Topic) {
    TStringList keys;
    ini.ReadSection(Topic, keys);
    // Reads keys 1, 2, 3 and so on, up to the number of keys in the section, so they must be
    // numbered without gaps: with keys 1 and 3 the count is 2, which reads 1 and an empty 2 and
    // never reaches 3.
    std::vector<std::string> out;
    for (int i = 1; i <= keys.Count() && i <= 1000; ++i)
      out.push_back(ini.ReadString(Topic, std::to_string(i), ""));
    return out;
  };
  std::vector<std::string> text = lines(topic);
  // An unknown topic gets the help file's own text for that case, and a fixed sentence if the file
  // has none.
  if (text.empty()) text = lines("HELP UNKNOWN");
  if (text.empty()) text.push_back("No help for " + topic);
  for (const std::string& line : text) SendPeer(S, line);
  SendPeer(S, " ");
}

void TFileServer::ChangeFolder(const TSessionPtr& S, const std::string& Args) {
  Log(TypeTag(mtInfo) + S->Nick + ": cd " + Lower(Args));
  const std::string name = Trimmed(Args);
  if (name.empty()) return;
  // A lone slash means the session's home folder, not the root of the disk.
  if (name == "/") {
    S->CurrentDir = S->HomeDir;
  } else {
    const TResolvedPath path = ResolvePeerPath(S->HomeDir, S->CurrentDir, name);
    // Permission is tested before existence, so the reply does not tell whether a folder outside
    // the home folder exists.
    if (!path.Permitted) {
      SendPeer(S, "You do not have permission to use " + path.Shown);
      return;
    }
    if (!IsFolder(path.Real)) {
      SendPeer(S, "Invalid directory " + path.Shown);
      return;
    }
    S->CurrentDir = WithSlash(path.Real);
  }
  SendPeer(S, "Current directory is now \x05" + S->CurrentDir + "\x05");
  SendPeer(S, " ");
}

void TFileServer::Dir(const TSessionPtr& S, const std::string& Args) {
  Log(TypeTag(mtInfo) + S->Nick + ": dir " + Lower(Args));
  std::string pattern = "*.*";
  bool wide = false;
  for (const std::string& w : Words(Args)) {
    // A word that starts with "-" or "/" is read as options, not as a path. Of several patterns
    // the last one counts.
    if (w[0] == '-' || w[0] == '/') {
      std::string unknown;
      for (char c : w.substr(1))
        if (c == 'w' || c == 'W')
          wide = true;
        else
          unknown += c;
      if (!unknown.empty()) SendPeer(S, "Unknown parameter: " + unknown);
    } else {
      pattern = w;
    }
  }
  if (!Alive(S)) return;
  // A folder named alone lists what it holds.
  std::string folderPart = ".", mask = pattern;
  const size_t slash = pattern.find_last_of('/');
  if (slash != std::string::npos) {
    folderPart = pattern.substr(0, slash + 1);
    mask = pattern.substr(slash + 1);
  }
  TResolvedPath folder = ResolvePeerPath(S->HomeDir, S->CurrentDir, folderPart);
  // "dir docs" lists what is in docs instead of the one entry of that name; "docs/", which leaves
  // an empty mask, comes here too. The longer path is resolved again because the last part may be
  // a link or "..", and permission is tested on the new result.
  if (folder.Permitted && mask != "*.*" && IsFolder(folder.Real + "/" + mask)) {
    folder = ResolvePeerPath(S->HomeDir, S->CurrentDir, folderPart + "/" + mask);
    mask = "*.*";
  }
  const std::string shown = WithSlash(folder.Shown) + mask;
  if (!folder.Permitted) {
    SendPeer(S, "You do not have permission to use " + shown);
    return;
  }
  SendPeer(S, "Directory of " + shown);
  // The directory iterator leaves out "." and "..", so they are added to the total when the mask
  // matches them, though they are not listed.
  int count = (MatchesFileMask(mask, ".") ? 1 : 0) + (MatchesFileMask(mask, "..") ? 1 : 0);
  std::string wideLine;
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  // The error code forms are used so that an unreadable folder ends the list instead of throwing.
  // All entries are gathered before the first is sent, as the iterator gives them in no fixed
  // order.
  for (fs::directory_iterator it(folder.Real, ec), end; !ec && it != end; it.increment(ec))
    if (MatchesFileMask(mask, it->path().filename().string())) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  const std::weak_ptr<int> alive = FAlive;
  for (const fs::directory_entry& e : entries) {
    ++count;
    const std::string name = e.path().filename().string();
    struct stat st {};
    // An entry that cannot be examined, such as a link to nothing, is still listed, as a file of
    // size and time zero.
    const bool ok = ::stat(e.path().c_str(), &st) == 0;
    const bool isFolder = ok && S_ISDIR(st.st_mode);
    if (wide) {
      std::string piece = (isFolder ? "<" + name + ">" : name) + " ";
      // Rounds the name's length up to a multiple of 16: 5 gives a column of 16, 20 one of 32.
      // Four names of 5 characters fill the 64 at which a line is sent.
      const size_t width = 16 * ((name.size() + 15) / 16);
      if (piece.size() < width) piece.append(width - piece.size(), ' ');
      wideLine += piece;
      if (wideLine.size() >= 64) {
        SendPeer(S, wideLine);
        wideLine.clear();
      }
    } else {
      SendPeer(S,
               DirListingLine(name, isFolder, ok ? int64_t(st.st_size) : 0, ok ? int64_t(st.st_mtime) : 0));
    }
    // Lets the loop run so a long listing does not block the program. The session or the whole
    // server may go meanwhile, hence the test before the next entry.
    ProcessMessages();
    if (alive.expired() || !Alive(S)) return;
  }
  if (!wideLine.empty()) SendPeer(S, wideLine);
  SendPeer(S, "End of list... " + std::to_string(count) + " files.");
  SendPeer(S, " ");
}

// Resolves a file name for Get and ReadFile. When it returns false the peer has already been told
// why, so the callers just return.
bool TFileServer::PeerFile(const TSessionPtr& S, const std::string& Args, TResolvedPath& Path) {
  Path = ResolvePeerPath(S->HomeDir, S->CurrentDir, Trimmed(Args));
  if (!Path.Permitted) {
    SendPeer(S, "You do not have permission to access " + Path.Shown);
    return false;
  }
  if (Trimmed(Args).empty() || !IsFile(Path.Real)) {
    SendPeer(S, "File not found: " + Path.Shown);
    return false;
  }
  return true;
}

void TFileServer::Get(const TSessionPtr& S, const std::string& Args, bool NoAck) {
  Log(TypeTag(mtInfo) + S->Nick + ": get " + Lower(Args));
  TResolvedPath path;
  if (!PeerFile(S, Args, path)) return;
  TServerWindow* server = nullptr;
  // The server window is looked up by network name at each request, because the one that made the
  // offer may have closed since.
  for (TServerWindow* w : TServerWindow::ServerWindows())
    if (Lower(w->FNetworkName) == Lower(S->NetworkName)) {
      server = w;
      break;
    }
  if (!server) return;
  SendPeer(S, "Sending \x05" + path.Shown + "\x05");
  // The resolved path itself, not a command line that would be parsed again.
  const std::weak_ptr<int> alive = FAlive;
  CreateDccSend(*server, S->Nick, path.Real, false, NoAck);
  if (alive.expired() || !Alive(S)) return;
  // Counted after the transfer is started: with a limit of 5 the fifth file is still sent, and
  // then the session closes.
  if (++S->GetCount >= S->MaxGets) {
    SendPeer(S, "Maximum session downloads requested. Closing Connection");
    Disconnect(S);
  }
}

void TFileServer::ReadFile(const TSessionPtr& S, const std::string& Args) {
  Log(TypeTag(mtInfo) + S->Nick + ": read " + Lower(Args));
  TResolvedPath path;
  if (!PeerFile(S, Args, path)) return;
  // Compared in lower case, so "NOTES.TXT" is accepted as well.
  if (Lower(fs::path(path.Shown).extension().string()) != ".txt") {
    SendPeer(S, "ERROR: READ can only be used with text (.txt) files.");
    return;
  }
  std::ifstream in(path.Real, std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    line.resize(StripOneCR(line).size());
    SendPeer(S, line);
  }
  // Reaching the end of the file is the normal way out of the loop. A file that could not be
  // opened never gets there and is reported too.
  if (in.bad() || !in.eof()) SendPeer(S, "** Read Error **");
}

void TFileServer::WhereIs(const TSessionPtr& S, const std::string& Args) {
  Log(TypeTag(mtInfo) + S->Nick + ": whereis " + Lower(Args));
  bool first = false, quiet = false, noSub = false;
  std::string pattern = "*.*";
  for (const std::string& w : Words(Args)) {
    if (w[0] == '-' || w[0] == '/') {
      // Option letters may be joined, so "-fq" sets both; an unknown letter is reported and the
      // search still runs.
      for (char c : Upper(w.substr(1))) {
        if (c == 'F')
          first = true;
        else if (c == 'Q')
          quiet = true;
        else if (c == 'S')
          noSub = true;
        else
          SendPeer(S, std::string("***Unknown parameter: ") + c);
      }
    } else {
      pattern = w;
    }
  }
  const size_t slash = pattern.find_last_of('/');
  const std::string folderPart = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  const TResolvedPath folder = ResolvePeerPath(S->HomeDir, S->CurrentDir, folderPart);
  if (!folder.Permitted) {
    SendPeer(S, "You do not have permission to use " + WithSlash(folder.Shown) + mask);
    return;
  }
  const std::weak_ptr<int> alive = FAlive;
  // Tests the server before asking it about the session. The copied pointer keeps the session
  // object in existence for the whole search, even if it is discarded meanwhile.
  auto present = [this, alive, S] { return !alive.expired() && Alive(S); };
  TWhereIsReport report;
  // Sends nothing and returns false once the session has gone.
  report.Line = [this, present, S](const std::string& Line) {
    if (!present()) return false;
    SendPeer(S, Line);
    return true;
  };
  report.Alive = present;
  const int found = WhereIsSearch(report, mask, folder.Real, first, noSub, quiet);
  if (!present()) return;
  // A negative result from the search is shown as 0.
  SendPeer(S, "End of list... " + std::to_string(std::max(found, 0)) + " files.");
  SendPeer(S, " ");
}

void TFileServer::FileServerIdleCheck() {
  TFileServerDepth depth(*this);
  try {
    const uint32_t now = Now();
    // Unsigned subtraction gives the right span even when the clock has wrapped: from 4294967000
    // to 704 is 1000 ms, one second.
    auto idle = [now](uint32_t Since) { return static_cast<int64_t>((now - Since) / 1000u); };
    // Works on a copy, since sessions are discarded on the way, and skips those that have gone by
    // the time their turn comes.
    for (const TSessionPtr& s : std::vector<TSessionPtr>(FSessions)) {
      if (!Alive(s)) continue;
      if (s->Identified) {
        const int64_t seconds = idle(s->LastActivity);
        // With a limit of 120 seconds the peer is warned once from 90 seconds on and dropped at
        // 120.
        if (seconds >= s->IdleSeconds) {
          Log(TypeTag(mtNotice) + "Disconnecting idle connection for " + s->Nick + " (" + s->Address + ")");
          Disconnect(s);
        } else if (seconds >= s->IdleSeconds - 30 && !s->IdleWarned) {
          SendPeer(s, "\x03Idle connection will timeout in approximately 30 seconds\x03");
          s->IdleWarned = true;
        }
      } else if (!s->Connected) {
        // Nobody has taken this offer, so there is no activity to measure and the time runs from
        // when it was made.
        if (idle(s->Created) >= s->IdleSeconds) {
          Log(TypeTag(mtNotice) + "Cancelling connection for " + s->Nick + " (" + s->Address + ")");
          Discard(s);
        }
      } else if (idle(s->LastActivity) >= s->IdleSeconds) {
        // Connected but without the nick: LastActivity still holds the time of the connection, so
        // the peer has the idle limit to identify itself.
        Log(TypeTag(mtNotice) + "Disconnecting idle/invalidated connection for " + s->PeerAddress);
        Disconnect(s);
      }
    }
  } catch (const std::exception&) {
    Log(TypeTag(mtError) + "Unable to complete idle timout check");
  }
}

void TFileServer::ShutDownServer() {
  TFileServerDepth depth(*this);
  // Noted before the sessions are discarded, because afterwards there is nobody left to count. The
  // final UsersChanged then runs with FShutDown already set.
  const bool users =
      std::any_of(FSessions.begin(), FSessions.end(), [](const TSessionPtr& s) { return s->Identified; });
  for (const TSessionPtr& s : std::vector<TSessionPtr>(FSessions)) Discard(s);
  FShutDown = true;
  if (users) UsersChanged();
  LogBreak(TypeTag(mtNotice) + "File server closed on " + NowText());
}

void TFileServer::DisconnectUser(const std::string& Nick) {
  TFileServerDepth depth(*this);
  for (const TSessionPtr& s : std::vector<TSessionPtr>(FSessions))
    if (s->Identified && s->Nick == Lower(Nick)) Disconnect(s);
}

std::vector<const TConnectionObject*> TFileServer::Users() const {
  // The pointers belong to the sessions and are good only while those exist, so a caller should
  // not keep them once the loop has run.
  std::vector<const TConnectionObject*> users;
  for (const TSessionPtr& s : FSessions)
    if (s->Identified) users.push_back(s.get());
  std::sort(users.begin(), users.end(),
            [](const TConnectionObject* a, const TConnectionObject* b) { return a->Nick < b->Nick; });
  return users;
}

const TConnectionObject* TFileServer::FindSession(const std::string& Nick) const {
  // Unlike Users, this also finds sessions that are still waiting for a connection or for the
  // nick. The first match is returned, or null.
  for (const TSessionPtr& s : FSessions)
    if (s->Nick == Lower(Nick)) return s.get();
  return nullptr;
}

}  // namespace vemba
