/*
 * Turns the lines of an alias into commands and runs them, in three steps. PrepareAliasLines
 * splices nested aliases and /EXECREAD results into the list, ExpandAliasLines cuts every line
 * into words and fills in parameters, identifiers and dialog answers, and ExpandWordsAndRun has
 * BuildAliasLine join each line just before it runs. Words marked as data are copied as they stand
 * in the last step, while code words are still interpreted there. User variables are kept per
 * server window and outlive a run. Dialogs and commands can close windows, so the steps hold a
 * life guard and test it before going on.
 */
#include "automation/alias_expand.h"

#include "automation/alias_files.h"
#include "channels/childwin.h"
#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "server/url_browser.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QTime>

#include <algorithm>
#include <map>
#include <memory>
#include <cstdlib>
#include <random>

namespace vemba {

namespace {

// Reaching this count halts the expansion, so 99 lines is the most a script can grow to and still
// run.
constexpr size_t MaxAliasLines = 100;
// Ends an alias that calls itself as its only line: such a list neither grows nor moves on, so the
// line limit would not catch it.
constexpr int MaxPrepareVisits = 200;
// Counted in bytes; BuildAliasLine cuts off what goes beyond.
constexpr size_t MaxLineLength = 512;
// Must equal what KeywordToIndex returns for the /EXECREAD word, since PrepareAliasLines
// recognises the command by this number.
constexpr int16_t ExecReadId = 58;
const char* const VersionIdentifier = "VEMBA32:WIN 95/WIN NT:0.1 ";

// A static inside the function is made at first use, so setting it does not depend on the order in
// which other files' globals are built.
TDdeRequestFunction& DdeFunction() {
  static TDdeRequestFunction function;
  return function;
}

TProgramFacts& Facts() {
  static TProgramFacts facts;
  return facts;
}

// Calling an empty std::function throws, so a fact nobody supplied reads as empty text instead.
std::string Fact(const std::function<std::string()>& F) { return F ? F() : std::string(); }

// The blank-separated words of Text (runs of blanks count as one).
std::vector<std::string> Words(const std::string& Text) {
  std::vector<std::string> words;
  const char* cursor = Text.c_str();
  SkipDelimiters(cursor, WordDelims);
  while (*cursor) words.push_back(NextToken(cursor, WordDelims));
  return words;
}

void ShowError(TServerWindow& Server, const std::string& Text, bool Separator) {
  if (Separator)
    Server.DisplayMessageBreak(TypeTag(mtError) + Text);
  else
    Server.DisplayMessage(TypeTag(mtError) + Text);
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Text from its Nth blank-separated word to its end (N of 1 or less: all).
std::string FromWord(const std::string& Text, int N) {
  const char* cursor = Text.c_str();
  if (N <= 1) return Text;
  // Unlike joining the result of Words, this keeps the blanks inside the remaining text. "one two
  // three" with N 2 gives "two three"; an N past the last word gives an empty string.
  SkipDelimiters(cursor, WordDelims);
  for (int i = 1; i < N && *cursor; ++i) NextToken(cursor, WordDelims);
  return cursor;
}

std::string NthWord(const std::string& Text, int N) {
  const std::vector<std::string> words = Words(Text);
  // Counts from 1; zero, a negative number or one past the last word gives an empty string.
  return N >= 1 && size_t(N) <= words.size() ? words[size_t(N) - 1] : std::string();
}

const std::string* UserOrCallVariable(TServerWindow& Server, const TCommandVariables& Vars,
                                      const std::string& Name) {
  // A user variable hides a call variable of the same name. The result points into one of the two
  // sets, so use it before the variables change.
  if (const std::string* v = UserVariables(Server).Value(Name)) return v;
  return Vars.Value(Name);
}

bool StillThere(const std::weak_ptr<const TServerWindow>& Guard, const TTargetWindow* Window) {
  // The server is tested first, and a null Window means that only the server matters.
  return !TServerWindow::ClosedMeanwhile(Guard) && (!Window || IsTargetWindow(Window));
}

// The sets are keyed by window address, and Guard tells whether the window that address stood for
// is still the same one.
struct TUserVariables {
  std::weak_ptr<const TServerWindow> Guard;
  TCommandVariables Variables;
};

std::map<const TServerWindow*, TUserVariables>& UserVariableSets() {
  static std::map<const TServerWindow*, TUserVariables> sets;
  return sets;
}

}  // namespace

TCommandVariables& UserVariables(const TServerWindow& Server) {
  // A new entry holds an empty weak_ptr, which counts as expired, so first use and a reused
  // address take the same path below.
  TUserVariables& set = UserVariableSets()[&Server];
  // A window made at the address of one that went starts without variables.
  if (set.Guard.expired()) set = {Server.LifeGuard(), {}};
  return set.Variables;
}

// References handed out by UserVariables for this window are dead after this call.
void DropUserVariables(const TServerWindow& Server) { UserVariableSets().erase(&Server); }

TTargetWindow* TargetWindowOf(TCommandSender Sender) {
  return TServerWindow::SenderKind(Sender) == TSenderKind::Conversation ? Sender.Window() : nullptr;
}

TMessageWindow* ConversationOf(TCommandSender Sender) {
  // A dynamic_cast of null gives null, so callers need one test for both a sender that is no
  // conversation and one of another window class.
  return dynamic_cast<TMessageWindow*>(TargetWindowOf(Sender));
}

void SetDdeRequestFunction(TDdeRequestFunction Function) { DdeFunction() = std::move(Function); }
void SetProgramFacts(TProgramFacts F) { Facts() = std::move(F); }

std::optional<std::string> DdeRequestValue(const std::string& Service, const std::string& Topic,
                                           const std::string& Item) {
  if (Service.empty() || Topic.empty() || !DdeFunction()) return std::nullopt;
  // An empty item is sent as two quote characters, not as an empty string.
  std::optional<std::string> value = DdeFunction()(Service, Topic, Item.empty() ? "\"\"" : Item, 250);
  if (!value || value->empty() || value->size() > 65520) return std::nullopt;
  // Text ends at its first NUL. Without one, min gives the size and erase removes nothing. A reply
  // that starts with NUL comes back as a present but empty value.
  value->erase(std::min(value->find('\0'), value->size()));
  return value;
}

std::string PathWithBackslash(const std::string& Path) {
  if (Path.empty()) return "/";
  // "/snd" becomes "/snd/", and a path that already ends in a slash is left alone, so a file name
  // can be appended directly.
  return Path.back() == '/' ? Path : Path + "/";
}

bool ReadIniString(const std::string& File, const std::string& Section, const std::string& Key,
                   std::string& Value, const std::string& Default) {
  // Exceptions end here, so callers see only true or false. A missing key is no failure: Value
  // then holds Default.
  try {
    GetPrivateProfileString(Section, Key, Default, Value, 4096, File);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadIniWords(std::string& Rest, std::string& Value) {
  const char* cursor = Rest.c_str();
  const std::string file = NextToken(cursor, WordDelims);
  const std::string section = NextToken(cursor, WordDelims);
  const std::string key = NextToken(cursor, WordDelims);
  // Must be copied before Rest is cleared, as cursor points into Rest. In "a.ini Main Key none
  // given" the default is "none given".
  const std::string def = cursor;
  Rest.clear();
  return ReadIniString(file, section, key, Value, def);
}

bool ReadFileLine(const std::string& FileName, const std::string& Option, std::string& Line,
                  bool& BadNumber) {
  // "-L3" picks the fourth line, as counting starts at 0. Without "-L" a random line is picked. A
  // malformed or negative number sets BadNumber and also falls back to a random line, so a caller
  // can get both a report and a line. An empty file or a number past the last line returns false.
  BadNumber = false;
  int32_t number = -1;
  if (Option.size() >= 2 && Option[0] == '-' && Option[1] == 'L') {
    if (!StrToIntStrict(Option.substr(2), number) || number < 0) {
      BadNumber = true;
      number = -1;
    }
  }
  std::string bytes;
  if (!ReadWholeFile(FileName, bytes)) return false;
  const std::vector<std::string> lines = SplitTextLines(bytes);
  if (lines.empty()) return false;
  if (number < 0) {
    // Seeded once and kept, so repeated calls go on through one sequence.
    static std::minstd_rand random{std::random_device{}()};
    number = int32_t(random() % lines.size());
  }
  if (size_t(number) >= lines.size()) return false;
  Line = lines[size_t(number)];
  return true;
}

// --- Identifiers -----------------------------------------------------------------

bool IdentifierValue(TServerWindow& Server, TCommandSender Sender, const std::string& Name,
                     std::string& Value, bool& Abort, bool Optional) {
  // The return value says only whether Name is an identifier; one with nothing to show gives true
  // and an empty Value. On false, callers go on to look for a variable of that name.
  Value.clear();
  const std::string name = AsciiUpperCase(Name);
  TMessageWindow* window = ConversationOf(Sender);
  const OptionsRecord& opt = Server.RuntimeOptions();
  // Used by the identifiers that need a selection. Abort is written only when Value is empty, so
  // callers must set it to false beforehand.
  auto required = [&] {
    if (Value.empty()) Abort = !Optional;
  };
  if (name == "#") {
    Value = "#";
  } else if (name == "ME") {
    Value = Server.FNick;
  } else if (name == "ACTIVEWIN") {
    // Asks for the program's current window, which need not be the one the alias was started from.
    const TRouteTarget kind = MessageRouter().WindowKind(MessageRouter().CurrentWindow());
    if (kind.Conversation) {
      if (TMessageWindow* w = ConversationOf(kind.Window)) Value = w->Target();
    } else if (kind.Server) {
      Value = kind.Server->FServerHost;
    }
  } else if (name == "DATE") {
    Value = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
  } else if (name == "TIME") {
    // The locale's long time format without its time zone.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // "HH:mm:ss t" leaves a blank at its end, which the trim below removes.
    format.remove(QLatin1Char('t'));
    Value = QTime::currentTime().toString(format.trimmed()).toStdString();
  } else if (name == "DAY") {
    static const char* const days[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                       "Friday", "Saturday", "Sunday"};
    // Qt counts Monday as 1 and Sunday as 7: (1 + 6) % 7 is 0 and (7 + 6) % 7 is 6, matching the
    // table.
    Value = days[(QDate::currentDate().dayOfWeek() + 6) % 7];
  } else if (name == "HOST") {
    Value = Server.FLocalHost;
  } else if (name == "IP") {
    Value = Server.FLocalIP;
  } else if (name == "NETID") {
    Value = Server.FNetworkName;
  } else if (name == "SERVER") {
    Value = Server.FServerHost;
  } else if (name == "USERMODE") {
    Value = Server.EncodeUserMode();
  } else if (name == "VERSION") {
    Value = VersionIdentifier;
  } else if (name == "MEDIAFILE") {
    Value = Fact(Facts().MediaFile);
  } else if (name == "MEMBERS") {
    if (window) Value = std::to_string(window->Names().Count());
  } else if (name == "TOPIC") {
    if (window) Value = window->FTopic;
  } else if (name == "MODE") {
    if (window) Value = window->FModeText;
  } else if (name == "AUDIENCE") {
    if (window) Value = window->FTarget;
  } else if (name == "SNICK") {
    if (window) window->GetSelectedNick(1, Value);
    required();
  } else if (name == "URL") {
    Value = SelectedCaughtUrl();
    required();
  } else if (name == "ACTIVEURL") {
    Value = BrowserPage(0);
  } else if (name == "ACTIVEURLTITLE") {
    Value = BrowserPage(1);
  } else if (name == "ACTIVEURLPAGE") {
    Value = BrowserPage(2);
  } else if (name == "VEMBAPATH") {
    Value = PathWithBackslash(ProgramFolder());
  } else if (name == "SOUNDPATH") {
    Value = PathWithBackslash(opt.SoundPath);
  } else if (name == "LOGPATH") {
    Value = PathWithBackslash(opt.LogDir);
  } else if (name == "GETPATH") {
    Value = PathWithBackslash(opt.DCCGetPath);
  } else if (name == "SENDPATH") {
    Value = PathWithBackslash(opt.DCCSendPath);
  } else if (name == "TITLE") {
    Value = Fact(Facts().Title);
  } else if (name == "CLIPTEXT") {
    Value = Fact(Facts().ClipText).substr(0, 512);
  } else if (name == "IDENTD") {
    Value = Fact(Facts().IdentUser);
  } else if (name == "DDETAG") {
    Value = Server.FTag;
  } else {
    return false;
  }
  return true;
}

// --- Step 1 ------------------------------------------------------------------------

namespace {

// The /EXECREAD line at Lines[Pos] replaced by the chosen line's parts;
// false when it stays.
bool InlineExecRead(TServerWindow& Server, std::vector<std::string>& Lines, size_t Pos, const char* Cursor) {
  // Cursor points into Lines[Pos], so its words must be read before that line is erased below.
  std::string option;
  std::string word = NextToken(Cursor, WordDelims);
  if (!word.empty() && word[0] == '-') {
    option = word;
    word = NextToken(Cursor, WordDelims);
  }
  std::string chosen;
  bool badNumber = false;
  const bool read = ReadFileLine(word, option, chosen, badNumber);
  if (badNumber) ShowError(Server, "Invalid /execread line number:" + option.substr(2), true);
  if (!read) {
    ShowError(Server, "/execread error:", true);
    return false;
  }
  // An empty line leaves the command where it is without a message, and the caller steps past it.
  if (chosen.empty()) return false;
  std::vector<std::string> parts;
  size_t start = 0;
  // The test is <= so that a bar at the end still gives a last, empty part: "a|" becomes "a" and
  // "". After the final part start is size + 1, which ends the loop.
  while (start <= chosen.size()) {
    const size_t bar = std::min(chosen.find('|', start), chosen.size());
    std::string part = chosen.substr(start, bar - start);
    part.erase(0, std::min(part.find_first_not_of(' '), part.size()));
    parts.push_back(std::move(part));
    start = bar + 1;
  }
  Lines.erase(Lines.begin() + long(Pos));
  Lines.insert(Lines.begin() + long(Pos), parts.begin(), parts.end());
  return true;
}

}  // namespace

// Lines is edited in place. When this returns false the list is left partly expanded and should
// not be run.
bool PrepareAliasLines(TServerWindow& Server, std::vector<std::string>& Lines) {
  size_t pos = 0;
  int visits = 0;
  while (pos < Lines.size() && pos < MaxAliasLines && visits < MaxPrepareVisits) {
    ++visits;
    // cursor dies with the line it points into, but word is a copy and outlives the erase below.
    const char* cursor = Lines[pos].c_str();
    std::string word = NextToken(cursor, WordDelims);
    bool replaced = false;
    if (word.size() > 1 && word[0] == '/') {
      word.erase(0, 1);
      const int16_t id = KeywordToIndex(word);
      if (id == ExecReadId) {
        // Only the first word of a line is looked at, so a call further along is left as text.
        replaced = InlineExecRead(Server, Lines, pos, cursor);
      } else if (id == NoCommand) {
        // Aliases are looked up only for words the interpreter does not know, so a built-in
        // command wins over an alias of the same name. The body takes the place of the whole line,
        // including what followed the alias word.
        std::vector<std::string> body;
        if (FindAlias(FindAliasSet(Server.FAliasFile), word, body)) {
          Lines.erase(Lines.begin() + long(pos));
          Lines.insert(Lines.begin() + long(pos), body.begin(), body.end());
          replaced = true;
        }
      }
    }
    // After a replacement pos stays, so the first inserted line is examined next and nested
    // aliases unfold in turn.
    if (!replaced) ++pos;
  }
  if (Lines.size() >= MaxAliasLines || visits >= MaxPrepareVisits) {
    ShowError(Server, "Aliases expansion halted at expansion line: " + std::to_string(Lines.size()), true);
    Prompts().Beep();
    return false;
  }
  return true;
}

// --- Step 2 ------------------------------------------------------------------------

namespace {

// Expands one line. Index is shared: Expand walks it, and the dialog methods move it on over the
// words they use up. Run must stay declared first, because Guard and Window are initialised from
// it.
struct TLineExpander {
  TAliasRun& Run;
  const std::vector<std::string>& Words;
  size_t LineNumber;
  TExpandedLine Out;
  size_t Index = 0;
  bool Stopped = false;  // the run ends
  bool Failed = false;   // ... with "Unable to execute alias!"

  // The step that builds the line still interprets this text.
  void Code(std::string Text, bool Blank = true) { Out.push_back({std::move(Text), false, Blank}); }
  // An empty value gives no word at all.
  void Data(std::string Text, bool Blank = true) {
    if (!Text.empty()) Out.push_back({std::move(Text), true, Blank});
  }
  // Sets both flags; Stopped alone, as after a cancelled dialog, ends the run without a message.
  void Fail() { Stopped = Failed = true; }
  // The dialogs let messages run: the window (or the conversation the
  // lines run for) may have gone meanwhile, and then the run ends.
  std::weak_ptr<const TServerWindow> Guard = Run.Server.LifeGuard();
  const TTargetWindow* Window = TargetWindowOf(Run.Sender);
  bool Gone() {
    if (StillThere(Guard, Window)) return false;
    Stopped = true;
    return true;
  }

  void Numbered(const std::string& Word, const std::string& Name, bool Required) {
    const TCommandVariables& vars = Run.Vars;
    // A variable of exactly this name comes first. If it is present but empty it adds no word, or
    // fails the run when the name was written with "$$".
    if (const std::string* v = vars.Value(Name)) {
      if (!v->empty())
        Data(*v);
      else if (Required)
        Fail();
      return;
    }
    // Variable "0" holds the whole argument text, from which word k is taken.
    const std::string* all = vars.Value("0");
    if (!all) {
      if (Required) Fail();
      return;
    }
    int32_t k = 0;
    // A name that only starts with a digit, such as "3x", is no number and goes in as plain text
    // without its "$".
    if (!StrToIntStrict(Name, k)) k = 0;
    if (k == 0) {
      Data(Name);
      return;
    }
    const std::string word = NthWord(*all, k);
    if (!word.empty()) Data(word);
    (void)Word;
  }

  // '$FILE "title" mask': the open dialog; the title (its words up to the
  // closing quote) and the mask are used up.
  void FileDialog(bool NameOnly) {
    std::string title = Index + 1 < Words.size() ? Words[++Index] : std::string();
    if (!title.empty() && title[0] == '"') {
      // The blank-cut words "Pick, a and file" are joined until one ends in a quote, giving Pick a
      // file once the quotes are cut. The size test keeps a lone quote from counting as its own
      // closing one.
      while ((title.size() < 2 || title.back() != '"') && Index + 1 < Words.size())
        title += " " + Words[++Index];
      title = title.substr(1, title.back() == '"' ? title.size() - 2 : std::string::npos);
    }
    const std::string mask = Index + 1 < Words.size() ? Words[++Index] : std::string();
    TFileDialogRequest request;
    request.Title = title;
    const size_t slash = mask.rfind('/');
    request.InitialDir = slash == std::string::npos ? std::string() : mask.substr(0, slash);
    const std::string name = slash == std::string::npos ? mask : mask.substr(slash + 1);
    request.FileName = name;
    request.Filter = "Filter files|" + name;
    std::vector<std::string> files;
    const bool chosen = Prompts().OpenFileName(request, files);
    // Must come before other work after the dialog, since the windows may be gone by then.
    if (Gone()) return;
    if (!chosen || files.empty()) {
      Stopped = true;
      return;
    }
    std::string file = files.front();
    if (NameOnly) file = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
    // The path keeps its case.
    Data(file);
  }

  void InputDialog(const std::string& Word, size_t PrefixLength) {
    std::string prompt =
        "Enter parameter #" + std::to_string(Index + 1) + " for line " + std::to_string(LineNumber);
    if (Word.size() > PrefixLength + 1 && Word[PrefixLength] == '=') {
      prompt = Word.substr(PrefixLength + 1);
      const bool closed = prompt.size() > 1 && prompt.back() == '"';
      // The prompt's words were cut at blanks. Following words are taken up to and including the
      // first that holds a quote, or to the end of the line when none does.
      if (!closed) {
        while (Index + 1 < Words.size()) {
          const std::string& next = Words[++Index];
          prompt += " " + next;
          if (next.find('"') != std::string::npos) break;
        }
      }
    }
    std::string answer;
    const bool answered = Prompts().InputQuery("Parameter Input", prompt, answer);
    if (Gone()) return;
    if (!answered) {
      Stopped = true;
      return;
    }
    // Kept for "$!", which repeats the answer later in the run without asking again.
    Run.LastInput = answer;
    Data(answer);
  }

  void Dollar(const std::string& Word) {
    const bool required = Word.size() > 1 && Word[1] == '$';
    const size_t prefix = required ? 2 : 1;
    const std::string name = Word.substr(prefix);
    const std::string upper = AsciiUpperCase(name);
    // The order of these tests decides what a name means: digits, then dialogs and words left for
    // the next step, then identifiers, then variables.
    if (!name.empty() && IsDigit(name[0])) return Numbered(Word, name, required);
    if (upper == "FILE" || upper == "-FILE") return FileDialog(upper == "-FILE");
    // Upper-cased and with a single "$", because BuildAliasLine compares these words exactly. They
    // are read there, when earlier lines have already run.
    if (upper == "READ" || upper == "DDE" || upper == "READINI") return Code("$" + upper);
    if (!name.empty() && (name[0] == '+' || name[0] == '-')) return Code("$+");
    if (!name.empty() && name[0] == '?') return InputDialog(name, 1);
    if (name == "!") return Data(Run.LastInput);
    std::string value;
    bool abort = false;
    // Identifiers come before variables, so a variable called ME does not replace the nickname.
    if (IdentifierValue(Run.Server, Run.Sender, name, value, abort, !required)) {
      if (abort) return Fail();
      if (!value.empty()) Data(value);
      return;
    }
    // A variable that has a value now is fixed to it for this line.
    if (const std::string* v = UserOrCallVariable(Run.Server, Run.Vars, name)) return Data(*v);
    Code(Word);  // step 3 looks again: an earlier line may define it
  }

  void Expand() {
    for (Index = 0; Index < Words.size() && !Stopped; ++Index) {
      const std::string& word = Words[Index];
      if (word.size() >= 2 && word[0] == '*' && IsDigit(word[1])) {
        int32_t n = -1;
        // When the number does not convert, -1 makes FromWord return the whole text.
        if (!StrToIntStrict(word.substr(1), n)) n = -1;
        if (const std::string* all = Run.Vars.Value("0")) Data(FromWord(*all, n));
      } else if (word == "#") {
        Data(Run.TargetName);
      } else if (word == "$#") {
        // No blank follows, so "$# vemba" becomes "#vemba".
        Data("#", false);
      } else if (word[0] == '$') {
        Dollar(word);
      } else {
        Code(word);
      }
    }
  }
};

}  // namespace

bool ExpandAliasLines(TAliasRun& Run, const std::vector<std::string>& Lines,
                      std::vector<TExpandedLine>& Out) {
  Out.clear();
  auto guard = Run.Server.LifeGuard();
  for (size_t i = 0; i < Lines.size(); ++i) {
    const std::vector<std::string> words = Words(Lines[i]);
    // The expander keeps only a reference to words, which therefore has to outlive it.
    TLineExpander line{Run, words, i + 1, {}};
    line.Expand();
    // Comes before the error message, which needs a living server window.
    if (TServerWindow::ClosedMeanwhile(guard)) return false;
    if (line.Failed) ShowError(Run.Server, "Unable to execute alias!", false);
    if (line.Stopped) return false;
    Out.push_back(std::move(line.Out));
  }
  return true;
}

// --- Step 3 ------------------------------------------------------------------------

bool BuildAliasLine(TAliasRun& Run, const TExpandedLine& Words, std::string& Line) {
  Line.clear();
  // Text past the limit is cut without a message, and a blank is added only while there is room.
  auto append = [&](const std::string& Text, bool Blank) {
    if (Line.size() < MaxLineLength) Line.append(Text, 0, MaxLineLength - Line.size());
    if (Blank && Line.size() < MaxLineLength) Line += ' ';
  };
  for (size_t i = 0; i < Words.size(); ++i) {
    const TExpandedWord& w = Words[i];
    const std::string& t = w.Text;
    // Data goes in unread, so an answer such as "$ME" or "%1" stays those characters.
    if (w.Data || t.empty()) {
      append(t, w.Blank);
    } else if (t[0] == '%') {
      if (t.size() >= 2 && IsDigit(t[1])) {
        int32_t n = 0;
        if (StrToIntStrict(t.substr(1), n)) {
          // Refers to the line built so far: after "/msg bob " the word "%2" adds "bob" again.
          const std::string word = NthWord(Line, n);
          if (!word.empty()) append(word, true);
        }
      }
    } else if (t[0] == '\\' && t.size() > 1) {
      int32_t n = 0;
      if (!StrToIntStrict(t.substr(1), n)) {
        append(t, w.Blank);
      } else {
        // "\65" gives "A" and a blank, "\-65" gives "A" without one, and "\321" is again 65 after
        // the remainder. Negating as unsigned also holds for the smallest int32_t. Code 0 adds no
        // character.
        const uint32_t code = (n < 0 ? 0u - uint32_t(n) : uint32_t(n)) % 256;
        if (code != 0) append(std::string(1, char(code)), false);
        if (n > 0) append("", true);
      }
    } else if (t == "$DDE") {
      // The three words are taken whatever their kind. Those the line lacks stay empty, and a
      // request without service or topic adds nothing.
      std::string args[3];
      for (std::string& a : args)
        if (i + 1 < Words.size()) a = Words[++i].Text;
      if (std::optional<std::string> value = DdeRequestValue(args[0], args[1], args[2])) append(*value, true);
    } else if (t == "$READINI") {
      std::string args[3];
      for (std::string& a : args)
        if (i + 1 < Words.size()) a = Words[++i].Text;
      std::string def;
      // The default takes every word left, so nothing after it on the line is expanded by itself.
      while (i + 1 < Words.size()) {
        const TExpandedWord& d = Words[++i];
        def += d.Text;
        if (d.Blank && i + 1 < Words.size()) def += ' ';
      }
      std::string value;
      if (!ReadIniString(args[0], args[1], args[2], value, def)) {
        ShowError(Run.Server, "Unable to execute alias!", false);
        return false;
      }
      append(value, true);
    } else if (t == "$READ") {
      // The option is optional, so the next word is taken for it only when it starts with "-". A
      // failed read is reported but the line is still built, whereas a failed $READINI ends the
      // run.
      std::string option;
      if (i + 1 < Words.size() && Words[i + 1].Text.rfind("-", 0) == 0) option = Words[++i].Text;
      const std::string file = i + 1 < Words.size() ? Words[++i].Text : std::string();
      std::string chosen;
      bool badNumber = false;
      const bool read = ReadFileLine(file, option, chosen, badNumber);
      if (badNumber) ShowError(Run.Server, "Invalid $read line number:" + option.substr(2), true);
      if (read)
        append(chosen, true);
      else
        ShowError(Run.Server, "$read error:", true);
    } else if (t == "$+") {
      while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    } else if (t[0] == '$') {
      // Either prefix is stripped for the lookup. A name that still has no variable goes into the
      // line as it was written, dollar sign included.
      const bool required = t.size() > 1 && t[1] == '$';
      const std::string name = t.substr(required ? 2 : 1);
      if (const std::string* v = UserOrCallVariable(Run.Server, Run.Vars, name))
        append(*v, true);
      else
        append(t, w.Blank);
    } else {
      append(t, w.Blank);
    }
  }
  // Takes off the one blank that the last word brought along.
  if (!Line.empty() && Line.back() == ' ') Line.pop_back();
  return true;
}

void ExpandWordsAndRun(TAliasRun& Run, const std::vector<TExpandedLine>& Lines) {
  auto guard = Run.Server.LifeGuard();
  TTargetWindow* window = TargetWindowOf(Run.Sender);
  TCommandDepth depth(Run.Server);
  for (const TExpandedLine& words : Lines) {
    // Tested before every line, because the command just run may have closed either window.
    if (!StillThere(guard, window)) return;
    std::string line;
    // Built here and not in advance, so a variable set by one line can be read by the next. A
    // failure leaves the remaining lines unrun.
    if (!BuildAliasLine(Run, words, line)) return;
    if (line.empty()) continue;
    if (window)
      window->HandleInput(line, false);
    else
      Run.Server.ExecuteCommand(Run.Sender, line);
  }
}

}  // namespace vemba
