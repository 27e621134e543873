/*
 * Carries out the script language's built-in functions and statements. A call arrives as a node
 * whose token selects a case in one of three switches: integer results, string results appended to
 * a buffer, or statements. Arguments are evaluated through the TScriptRun, which also receives
 * error reports, while names lists, INI, DDE and window work goes on to its host. A token table
 * gives signatures and result types, and the window built-ins share one path that evaluates
 * arguments by signature and makes a single host call. A token that a switch does not know yields
 * 0, appends nothing or does nothing.
 */
#include "script/builtins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>
#include <utility>

#include "foundation/addrmask.h"
#include "foundation/ircutil.h"
#include "foundation/usermode.h"
#include "foundation/utils.h"
#include "platform/strings.h"
#include "script/executor.h"
#include "script/host.h"

namespace vemba {

namespace {

// Each row holds a token, one signature letter per argument and the result type, stUnknown for
// statements. In the signature v is an integer expression, s a string expression, and S a variable
// whose Symbol is used directly, so the built-in can work on the stored string. The letters must
// match the argument positions used in the switches below: fileread, "svS", takes its target from
// a[2]->Symbol.
constexpr TBuiltinInfo BuiltinTable[] = {
    // Functions.
    {tkRandom, "v", stInteger},
    {tkChar, "v", stString},
    {tkOrd, "s", stInteger},
    {tkStrLen, "s", stInteger},
    {tkStrCopy, "svv", stString},
    {tkStrPos, "ss", stInteger},
    {tkStrMatch, "ss", stInteger},
    {tkStrUpper, "s", stString},
    {tkStrLower, "s", stString},
    {tkStrToken, "S", stString},
    {tkIntToStr, "v", stString},
    {tkStrToInt, "s", stInteger},
    {tkUnixTimeToStr, "sv", stString},
    {tkStrToUnixTime, "s", stInteger},
    {tkLongIpToIp, "s", stString},
    {tkIpToLongIp, "s", stString},
    {tkAddressMask, "sv", stString},
    {tkFileExists, "s", stInteger},
    {tkFileSize, "s", stInteger},
    {tkFileRead, "svS", stInteger},
    {tkFileWrite, "svs", stInteger},
    {tkIniRead, "ssss", stString},
    {tkDdeRequest, "sss", stString},
    {tkWhereIs, "ss", stString},
    {tkNickCount, "s", stInteger},
    {tkSNickCount, "s", stInteger},
    {tkNickList, "sv", stString},
    {tkSNickList, "sv", stString},
    {tkIsOp, "ss", stInteger},
    {tkHasVoice, "ss", stInteger},
    {tkUserLevel, "ss", stString},
    {tkRgb, "vvv", stInteger},
    {tkCreateWindow, "svvvv", stInteger},
    {tkCreateGadget, "vvvvvv", stInteger},
    {tkGetWindowText, "v", stString},
    {tkGetWindowAttr, "vv", stInteger},
    {tkListAppend, "vs", stInteger},
    {tkListInsert, "vvs", stInteger},
    {tkListDelete, "vv", stInteger},
    {tkListGet, "vv", stString},
    {tkListCount, "v", stInteger},
    {tkListSelection, "v", stInteger},
    {tkListSearch, "vs", stInteger},
    {tkLoadFromFile, "vs", stInteger},
    {tkSaveToFile, "vs", stInteger},
    // Statements.
    {tkStrDel, "Svv", stUnknown},
    {tkStrIns, "sSv", stUnknown},
    {tkIniWrite, "ssss", stUnknown},
    {tkDdePoke, "ssss", stUnknown},
    {tkSetEvent, "vvs", stUnknown},
    {tkListClear, "v", stUnknown},
    {tkDestroyWindow, "v", stUnknown},
    {tkSetWindowText, "vs", stUnknown},
    {tkSetWindowAttr, "vvv", stUnknown},
    {tkSetBrush, "vvv", stUnknown},
    {tkMoveTo, "vvv", stUnknown},
    {tkLineTo, "vvv", stUnknown},
    {tkSetPen, "vvvv", stUnknown},
    {tkRectangle, "vvvvv", stUnknown},
    {tkTextOut, "vvvvs", stUnknown},
};

// Turns the table into a direct lookup by token, built once on first use. It has 256 slots so that
// every uint8_t is a valid index; tokens without a row stay null, and if two rows shared a token
// the later one would win.
const std::array<const TBuiltinInfo*, 256>& BuiltinIndex() {
  static const std::array<const TBuiltinInfo*, 256> index = [] {
    std::array<const TBuiltinInfo*, 256> a{};
    for (const TBuiltinInfo& b : BuiltinTable) a[b.Token] = &b;
    return a;
  }();
  return index;
}

// Decides which tokens the three switches hand to CallWindowBuiltin. A token listed here must also
// have a row in BuiltinTable, because CallWindowBuiltin uses the row's signature without testing
// for null.
bool IsWindowBuiltin(uint8_t Token) {
  switch (Token) {
    case tkCreateWindow:
    case tkCreateGadget:
    case tkGetWindowText:
    case tkGetWindowAttr:
    case tkListAppend:
    case tkListInsert:
    case tkListDelete:
    case tkListGet:
    case tkListCount:
    case tkListSelection:
    case tkListSearch:
    case tkLoadFromFile:
    case tkSaveToFile:
    case tkSetEvent:
    case tkListClear:
    case tkDestroyWindow:
    case tkSetWindowText:
    case tkSetWindowAttr:
    case tkSetBrush:
    case tkMoveTo:
    case tkLineTo:
    case tkSetPen:
    case tkRectangle:
    case tkTextOut:
      return true;
    default:
      return false;
  }
}

// One generator, seeded at first use and kept from then on, so successive calls continue one
// sequence. It serves both the random function and fileread's choice of a random line.
std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

int32_t RandomBelow(int32_t N) {
  // A negative or zero bound gives 0.
  if (N <= 0) return 0;
  // The distribution includes both ends, hence N - 1: a bound of 6 gives 0 to 5.
  return std::uniform_int_distribution<int32_t>(0, N - 1)(Generator());
}

// Saturates where a plain cast would wrap: a size of 3000000000 becomes 2147483647, not a negative
// number.
int32_t ClampToInt32(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

// The local wall-clock time counted as if it were UTC.
int32_t LocalUnixTime() {
  // tm_gmtoff is the zone's offset in seconds east of UTC, summer time included, so at UTC+2 the
  // result is 7200 ahead of the real epoch time. UnixTimeToStr and StrToUnixTime treat script
  // times as UTC, which keeps all three on the same wall clock. The sum is reduced to its low 32
  // bits instead of being clamped.
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(now) + local.tm_gmtoff));
}

// The class library's Copy: from Index (from 1), at most Count characters.
std::string CopyText(const std::string& S, int32_t Index, int32_t Count) {
  // An index below 1 counts as 1 without shortening Count. The test against the size has to come
  // first because substr throws for a start beyond the end; a Count that runs past the end is
  // simply cut. For "hello", index 2 and count 3 give "ell", and index 6 gives an empty string.
  const int64_t from = Index < 1 ? 1 : Index;
  if (Count <= 0 || from > static_cast<int64_t>(S.size())) return {};
  return S.substr(static_cast<size_t>(from - 1), static_cast<size_t>(Count));
}

// A names-list entry without "@" in front and "+" behind.
std::string BareNick(std::string Entry) {
  // At most one mark is removed from each end, so "@bob+" becomes "bob" while "@@bob" keeps one
  // "@".
  if (!Entry.empty() && Entry[0] == '@') Entry.erase(0, 1);
  if (!Entry.empty() && Entry.back() == '+') Entry.pop_back();
  return Entry;
}

// Gives the size in bytes, or -1 after reporting the errno value as a run error. The file is
// really opened, so one that exists but cannot be read is an error here although fileexists
// answers 1 for it.
int32_t FileSize(TScriptRun& Run, const std::string& Name) {
  const int fd = open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  int error = 0;
  if (fd < 0) {
    error = errno;
  } else if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    // Opening a folder read-only succeeds, so folders have to be turned away explicitly.
    error = EISDIR;
  }
  // The error was saved before this point because close may change errno.
  if (fd >= 0) close(fd);
  if (error != 0) {
    Run.ReportRunError("I/O error: " + std::to_string(error));
    return -1;
  }
  return ClampToInt32(st.st_size);
}

// stat follows symbolic links, so a link to a regular file counts, while a folder, a device or a
// dangling link does not.
bool IsRegularFile(const std::string& Name) {
  struct stat st {};
  return stat(Name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads line N, counted from 1, into Target and returns 1. Zero or a negative N picks a random
// line. On failure it reports a run error, returns 0 and leaves Target as it was.
int32_t FileRead(TScriptRun& Run, const std::string& Name, int32_t N, TSymbol* Target) {
  TStringList lines;
  try {
    lines.LoadFromFile(Name);
  } catch (const std::exception&) {
    Run.ReportRunError("fileread error");
    return 0;
  }
  int index = N - 1;
  // An empty file gets index 0, which the next test rejects since 0 >= Count(), so it ends in the
  // same error as a line past the end.
  if (N <= 0) index = lines.Count() > 0 ? RandomBelow(lines.Count()) : 0;
  if (index >= lines.Count()) {
    Run.ReportRunError("fileread error");
    return 0;
  }
  Target->StrValue = lines[index];
  return 1;
}

// The sign of N selects the action: 0 appends, a positive N inserts before line N, and a negative
// N replaces line -N. With three lines, 4 inserts at the end and 5 fails; -3 replaces the last
// line and -4 fails. The whole file is loaded, changed in memory and saved again, and a refused N
// returns 0 before anything is saved.
int32_t FileWrite(TScriptRun& Run, const std::string& Name, int32_t N, const std::string& Text) {
  TStringList lines;
  try {
    lines.LoadFromFile(Name);
  } catch (const std::exception&) {
    // A failed load counts as an empty list, so 0 or 1 can write the first line of a file that
    // does not exist yet.
    lines.Clear();
  }
  // Widened to 64 bits so that negating the smallest int32_t below cannot overflow.
  const int64_t n = N;
  if (n == 0) {
    lines.Add(Text);
  } else if (n > 0 && n - 1 <= lines.Count()) {
    lines.Insert(static_cast<int>(n - 1), Text);
  } else if (n < 0 && -n - 1 < lines.Count()) {
    lines.SetString(static_cast<int>(-n - 1), Text);
  } else {
    Run.ReportRunError("filewrite error");
    return 0;
  }
  try {
    lines.SaveToFile(Name);
  } catch (const std::exception&) {
    Run.ReportRunError("filewrite error");
    return 0;
  }
  return 1;
}

// Depth first, a folder's own files before its subfolders; each folder is
// entered once by device and inode, so a symlink loop ends. Window messages
// run after each folder, and a run halted meanwhile stops the search.
std::string WhereIs(TScriptRun& Run, const std::string& Name, const std::string& Folder) {
  namespace fs = std::filesystem;
  // The name is compared with single directory entries, so one containing a slash could never
  // match.
  if (Name.empty() || Name.find('/') != std::string::npos) return {};
  std::set<std::pair<dev_t, ino_t>> visited;
  // Each element holds the subfolders still to be searched at one depth. Taking from the last list
  // first is what makes the walk depth first.
  std::vector<std::vector<fs::path>> stack;
  // Searches one folder and returns the full path of a match. An empty result means no match, and
  // in that case the folder's subfolders have been pushed for later, unless it was no folder,
  // could not be read as one, or had been visited before.
  auto enter = [&](const fs::path& dir) -> std::string {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    if (!visited.insert({st.st_dev, st.st_ino}).second) return {};
    std::vector<fs::path> subfolders;
    std::error_code ec;
    std::string found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      std::error_code ec2;
      if (it->is_directory(ec2)) {
        subfolders.push_back(p);
      } else if (found.empty() && p.filename() == Name && it->is_regular_file(ec2)) {
        found = p.string();
      }
    }
    if (!found.empty()) return found;
    // The descending sort puts the smallest name at the back: with subfolders a and b, a is taken
    // first, and everything below a is searched before b.
    std::sort(subfolders.begin(), subfolders.end(), std::greater<>());  // popped from the back
    stack.push_back(std::move(subfolders));
    return {};
  };
  std::string found = enter(Folder.empty() ? fs::path(".") : fs::path(Folder));
  while (found.empty() && !stack.empty()) {
    // Messages run here can halt the script, so Halted is tested straight after and not before.
    Run.Host().Breathe();
    if (Run.Halted) return {};
    if (stack.back().empty()) {
      stack.pop_back();
      continue;
    }
    // The path is moved into a local before enter runs, because enter pushes onto the stack and
    // may reallocate the storage the path lived in.
    fs::path next = std::move(stack.back().back());
    stack.back().pop_back();
    found = enter(next);
  }
  return found;
}

// Seconds already count local wall-clock time as if it were UTC, so formatting in UTC shows the
// intended digits; converting to local time would add the zone offset a second time.
std::string UnixTimeToStr(const std::string& Format, int32_t Seconds) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(Seconds, Qt::UTC);
  return t.toString(QString::fromLatin1(Format.data(), static_cast<qsizetype>(Format.size()))).toStdString();
}

// Accepts the system locale's short date with time, or the short date alone, which means midnight.
// Text that is neither raises EScriptException instead of returning a number that could pass for a
// time.
int32_t StrToUnixTime(const std::string& Text) {
  const QLocale locale = QLocale::system();
  const QString text = QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size())).trimmed();
  QDateTime t = locale.toDateTime(text, QLocale::ShortFormat);
  if (!t.isValid()) {
    const QDate d = locale.toDate(text, QLocale::ShortFormat);
    if (d.isValid()) t = QDateTime(d, QTime(0, 0));
  }
  if (!t.isValid()) throw EScriptException("no date");
  // Keeps the parsed digits and only relabels them as UTC, to match LocalUnixTime. Midnight on 2
  // January 1970 therefore gives 86400 in any time zone.
  t.setTimeSpec(Qt::UTC);
  return ClampToInt32(t.toSecsSinceEpoch());
}

// Evaluates the arguments from left to right, filling Int for a v and Str for any other letter,
// then makes one host call. The caller takes Int or Str from the result, or ignores it for a
// statement. The node may not have more arguments than its signature has letters, as the letters
// are indexed by argument position.
TScriptValue CallWindowBuiltin(TScriptRun& Run, const TScriptNode* Node) {
  const TBuiltinInfo* info = FindBuiltin(Node->Kind);
  std::vector<TScriptValue> args(Node->Args.size());
  for (size_t i = 0; i < Node->Args.size(); ++i) {
    if (info->Signature[i] == 'v')
      args[i].Int = Run.EvalInteger(Node->Args[i]);
    else
      args[i].Str = Run.EvalString(Node->Args[i]);
  }
  return Run.Host().WindowBuiltin(Run, Node->Kind, args);
}

// isop and hasvoice: the names-list entry of Nick in Channel's window.
int32_t NickFlag(TScriptRun& Run, const TScriptNode* Node, bool Operator) {
  // Both arguments are evaluated outside the try block, so an exception from them passes to the
  // caller; one raised during the names-list search becomes a script error and the result 0.
  const std::string channel = Run.EvalString(Node->Args[0]);
  const std::string nick = Run.EvalString(Node->Args[1]);
  try {
    int32_t count = 0;
    int32_t selected = 0;
    if (!Run.Host().FindNamesList(channel, count, selected)) {
      Run.ReportRunError("Can't find target window: " + channel);
      return 0;
    }
    for (int32_t i = 1; i <= count; ++i) {
      const std::string entry = Run.Host().NamesEntry(channel, i);
      // The comparison is exact, including case, and the first matching entry decides. An entry
      // "@bob+" answers 1 for both isop and hasvoice.
      if (BareNick(entry) != nick) continue;
      if (Operator) return !entry.empty() && entry[0] == '@' ? 1 : 0;
      return !entry.empty() && entry.back() == '+' ? 1 : 0;
    }
    return 0;
  } catch (const std::exception&) {
    Run.ReportScriptError("Exception in script");
    return 0;
  }
}

}  // namespace

// Null for a token that has no row in the table, which includes tkUnixTime although
// EvalIntegerBuiltin handles it.
const TBuiltinInfo* FindBuiltin(uint8_t Token) { return BuiltinIndex()[Token]; }

int32_t EvalIntegerBuiltin(TScriptRun& Run, const TScriptNode* Node) {
  const auto& a = Node->Args;
  // Evaluating an argument may run other built-ins with side effects. The cases below therefore
  // store earlier arguments in locals before evaluating later ones, since C++ does not fix the
  // order in which the arguments of a function call are evaluated.
  auto str = [&](size_t i) { return Run.EvalString(a[i]); };
  auto num = [&](size_t i) { return Run.EvalInteger(a[i]); };
  switch (Node->Kind) {
    case tkUnixTime:
      return LocalUnixTime();
    case tkRandom:
      return RandomBelow(num(0));
    case tkOrd: {
      const std::string s = str(0);
      if (s.empty()) {
        Run.ReportScriptError("ord expects at least 1 character");
        return 0;
      }
      // Through unsigned char, so characters above 127 give 128 to 255 and not negative numbers.
      return static_cast<unsigned char>(s[0]);
    }
    case tkStrLen:
      return ClampToInt32(static_cast<int64_t>(str(0).size()));
    case tkStrPos: {
      const std::string sub = str(0);
      const std::string s = str(1);
      // find would report an empty search text at position 0, which would come out as 1; here it
      // counts as not found. Positions start at 1, so "lo" in "hello" gives 4 and 0 is free to
      // mean no match.
      if (sub.empty()) return 0;
      const size_t at = s.find(sub);
      return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
    }
    case tkStrMatch: {
      const std::string pattern = str(0);
      return MatchWildcard(pattern, str(1)) ? 1 : 0;
    }
    case tkStrToInt:
      return LeadingNumber(str(0));
    case tkStrToUnixTime:
      return StrToUnixTime(str(0));
    case tkFileExists:
      return IsRegularFile(str(0)) ? 1 : 0;
    case tkFileSize:
      return FileSize(Run, str(0));
    case tkFileRead: {
      const std::string name = str(0);
      const int32_t n = num(1);
      return FileRead(Run, name, n, a[2]->Symbol);
    }
    case tkFileWrite: {
      const std::string name = str(0);
      const int32_t n = num(1);
      return FileWrite(Run, name, n, str(2));
    }
    case tkNickCount:
    case tkSNickCount: {
      int32_t count = 0;
      int32_t selected = 0;
      // A missing names list quietly counts as 0, whereas isop and hasvoice report a run error for
      // it.
      if (!Run.Host().FindNamesList(str(0), count, selected)) return 0;
      return Node->Kind == tkNickCount ? count : selected;
    }
    case tkIsOp:
      return NickFlag(Run, Node, true);
    case tkHasVoice:
      return NickFlag(Run, Node, false);
    case tkRgb: {
      // Each component keeps its low 8 bits, so 256 becomes 0. Red goes in the lowest byte: 255,
      // 128, 0 gives 255 + 128 * 256 = 33023.
      const uint32_t r = static_cast<uint32_t>(num(0)) & 255;
      const uint32_t g = static_cast<uint32_t>(num(1)) & 255;
      const uint32_t b = static_cast<uint32_t>(num(2)) & 255;
      return static_cast<int32_t>(r | g << 8 | b << 16);
    }
    default:
      if (IsWindowBuiltin(Node->Kind)) return CallWindowBuiltin(Run, Node).Int;
      return 0;
  }
}

// Appends to Out, which may already hold the earlier parts of a longer expression. Cases must
// leave that text alone.
void AppendStringBuiltin(TScriptRun& Run, const TScriptNode* Node, std::string& Out) {
  const auto& a = Node->Args;
  auto str = [&](size_t i) { return Run.EvalString(a[i]); };
  auto num = [&](size_t i) { return Run.EvalInteger(a[i]); };
  switch (Node->Kind) {
    case tkChar:
      // Codes wrap at 256, so 321 gives the same character as 65, "A".
      Out += static_cast<char>(static_cast<uint32_t>(num(0)) & 255);
      return;
    case tkStrCopy: {
      const std::string s = str(0);
      const int32_t index = num(1);
      Out += CopyText(s, index, num(2));
      return;
    }
    case tkIntToStr:
      Out += std::to_string(num(0));
      return;
    case tkStrUpper: {
      // The argument is appended straight to Out and converted in place. Starting at the old
      // length keeps earlier text unchanged; only the ASCII letters change case, independent of
      // the locale.
      const size_t from = Out.size();
      Run.AppendString(a[0], Out);
      for (size_t i = from; i < Out.size(); ++i)
        if (Out[i] >= 'a' && Out[i] <= 'z') Out[i] = static_cast<char>(Out[i] - 'a' + 'A');
      return;
    }
    case tkStrLower: {
      const size_t from = Out.size();
      Run.AppendString(a[0], Out);
      for (size_t i = from; i < Out.size(); ++i)
        if (Out[i] >= 'A' && Out[i] <= 'Z') Out[i] = static_cast<char>(Out[i] - 'A' + 'a');
      return;
    }
    case tkStrToken:
      // The argument is a variable reached through its symbol, not an evaluated expression, as its
      // S in the table says.
      Out += CutFirstWord(a[0]->Symbol->StrValue, WordDelims);
      return;
    case tkIniRead: {
      const std::string file = str(0);
      const std::string section = str(1);
      const std::string key = str(2);
      Out += Run.Host().IniRead(file, section, key, str(3));
      return;
    }
    case tkNickList:
    case tkSNickList: {
      const std::string channel = str(0);
      const int32_t n = num(1);
      int32_t count = 0;
      int32_t selected = 0;
      // A missing list or a number out of range appends nothing, without an error report.
      if (!Run.Host().FindNamesList(channel, count, selected)) return;
      if (Node->Kind == tkSNickList) {
        if (n >= 1 && n <= selected) Out += Run.Host().SelectedNick(channel, n);
        return;
      }
      if (n < 1 || n > count) return;
      // The cut to 45 characters comes before the marks are removed, so a leading "@" uses up one
      // of them and a "+" beyond the cut is already gone.
      Out += BareNick(Run.Host().NamesEntry(channel, n).substr(0, 45));
      return;
    }
    case tkLongIpToIp:
      Out += LongIpToIp(str(0));
      return;
    case tkIpToLongIp:
      Out += IpToLongIp(str(0));
      return;
    case tkUserLevel: {
      const std::string address = str(0);
      Out += Run.Host().UserLevel(address, str(1));
      return;
    }
    case tkAddressMask: {
      const std::string address = str(0);
      const int32_t method = num(1);
      // The range test must precede the cast, so that no number outside the known methods becomes
      // a TBanMethod; such a number yields the text "err".
      Out += method >= 0 && method < BanMethodCount
                 ? MakeAddressMask(static_cast<TBanMethod>(method), address)
                 : std::string("err");
      return;
    }
    case tkUnixTimeToStr: {
      const std::string format = str(0);
      Out += UnixTimeToStr(format, num(1));
      return;
    }
    case tkWhereIs: {
      const std::string name = str(0);
      Out += WhereIs(Run, name, str(1));
      return;
    }
    case tkDdeRequest: {
      const std::string service = str(0);
      const std::string topic = str(1);
      Out += Run.Host().DdeRequest(service, topic, str(2));
      return;
    }
    default:
      if (IsWindowBuiltin(Node->Kind)) Out += CallWindowBuiltin(Run, Node).Str;
      return;
  }
}

void ExecBuiltinStatement(TScriptRun& Run, const TScriptNode* Node) {
  const auto& a = Node->Args;
  auto str = [&](size_t i) { return Run.EvalString(a[i]); };
  auto num = [&](size_t i) { return Run.EvalInteger(a[i]); };
  switch (Node->Kind) {
    case tkStrDel: {
      // A reference to the variable itself. Its size is tested only after index and count have
      // been evaluated, so the check applies to the string as it is at the erase.
      std::string& s = a[0]->Symbol->StrValue;
      const int32_t index = num(1);
      const int32_t count = num(2);
      // Unlike strcopy, an index below 1 does nothing here instead of counting as 1. A count past
      // the end is cut by erase: deleting 3 from position 2 of "hello" leaves "ho".
      if (index < 1 || count <= 0 || static_cast<size_t>(index) > s.size()) return;
      s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
      return;
    }
    case tkStrIns: {
      // source is a separate copy, so inserting a variable into itself works.
      const std::string source = str(0);
      std::string& s = a[1]->Symbol->StrValue;
      int64_t index = num(2);
      // Out-of-range positions move to the nearest end: inserting "ab" at 9 into "xyz" uses 4 and
      // gives "xyzab". The upper bound is at least 1 even for an empty string, as clamp requires.
      index = std::clamp<int64_t>(index, 1, static_cast<int64_t>(s.size()) + 1);
      // Tested before the insert, so the variable is unchanged when the limit raises the
      // exception.
      if (s.size() + source.size() > MaxScriptString) throw EScriptException("string too long");
      s.insert(static_cast<size_t>(index - 1), source);
      return;
    }
    case tkIniWrite: {
      const std::string file = str(0);
      const std::string section = str(1);
      const std::string key = str(2);
      Run.Host().IniWrite(file, section, key, str(3));
      return;
    }
    case tkDdePoke: {
      const std::string service = str(0);
      const std::string topic = str(1);
      const std::string item = str(2);
      Run.Host().DdePoke(service, topic, item, str(3));
      return;
    }
    default:
      if (IsWindowBuiltin(Node->Kind)) CallWindowBuiltin(Run, Node);
      return;
  }
}

}  // namespace vemba
