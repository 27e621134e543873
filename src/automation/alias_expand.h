#pragma once
// Alias expansion: the three steps that turn a list of command lines into
// the lines that run. Step 1 (PrepareAliasLines) puts the lines of called
// aliases and /EXECREAD texts in place of their calls; step 2
// (ExpandAlias) rebuilds every line word by word with the call's values and
// the dialogs; step 3 (ExpandWords) finishes each line with what acts on the
// line being built (%N, \N, $+, $READ, $READINI, $DDE, variables defined by
// earlier lines) and runs it.
//
// A value that step 2 substitutes (parameters, event text, nicks, server
// replies, variables, dialog answers) is data: step 3 appends it as it
// stands and never reads it as a word of the expansion language.

#include "server/servwin.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vemba {

class TMessageWindow;

// One word of a line after step 2: text of the alias itself (Code), which
// step 3 still reads, or a substituted value (Data), which it does not.
struct TExpandedWord {
  std::string Text;
  bool Data = false;
  bool Blank = true;  // one blank follows it in the built line
};
using TExpandedLine = std::vector<TExpandedWord>;

// The values of one run: the connection, the window the lines run for,
// the target that "#" stands for and the variables of the call.
struct TAliasRun {
  TServerWindow& Server;
  TCommandSender Sender;
  std::string TargetName;
  TCommandVariables& Vars;
  std::string LastInput;  // the latest $? answer of this run
};

// The connection's user variables (/DEFINE), which every alias and script
// of it reads; they go with the window (DropUserVariables).
TCommandVariables& UserVariables(const TServerWindow& Server);
void DropUserVariables(const TServerWindow& Server);

// The conversation window Sender is, while it is registered.
TTargetWindow* TargetWindowOf(TCommandSender Sender);
TMessageWindow* ConversationOf(TCommandSender Sender);

// Step 1. False (after an Error line, a separator and a beep) when the
// list reached 100 lines or 200 visits were made.
bool PrepareAliasLines(TServerWindow& Server, std::vector<std::string>& Lines);
// Step 2 over lines that step 1 prepared. False when the run stops: a
// required value is missing ("Unable to execute alias!"), a dialog was
// cancelled, or the window went while a dialog was open.
bool ExpandAliasLines(TAliasRun& Run, const std::vector<std::string>& Lines, std::vector<TExpandedLine>& Out);
// Step 3 for one line: the finished text (at most 512 bytes, one trailing
// blank removed). False when the line must not run and no later line may
// ($READINI failed).
bool BuildAliasLine(TAliasRun& Run, const TExpandedLine& Words, std::string& Line);
// Step 3 for every line: builds and runs each in turn, while the window
// and the sender are there.
void ExpandWordsAndRun(TAliasRun& Run, const std::vector<TExpandedLine>& Lines);

// The value of a $-identifier. True when Name (any case) is one; Abort is
// set when the value is required (Optional false) and missing.
bool IdentifierValue(TServerWindow& Server, TCommandSender Sender, const std::string& Name,
                     std::string& Value, bool& Abort, bool Optional);

// A DDE request through the installed client: nothing when Service or
// Topic is empty, when no client is installed, or when the service does
// not answer within 250 ms. An empty Item is sent as "" (two quotes).
std::optional<std::string> DdeRequestValue(const std::string& Service, const std::string& Topic,
                                           const std::string& Item);
using TDdeRequestFunction = std::function<std::optional<std::string>(
    const std::string& Service, const std::string& Topic, const std::string& Item, int TimeoutMs)>;
void SetDdeRequestFunction(TDdeRequestFunction Function);

// What the identifiers read of the program around the connection (the main
// window, the clipboard, the media player, the ident server); each missing
// function gives an empty value. The URL identifiers ask the URL catcher's
// seam (server/url_browser.h).
struct TProgramFacts {
  std::function<std::string()> Title, ClipText, MediaFile, IdentUser;
};
void SetProgramFacts(TProgramFacts Facts);

// The next three words of Rest are file, section and key; the rest is the
// default; Rest becomes empty. False only when reading failed.
bool ReadIniWords(std::string& Rest, std::string& Value);
bool ReadIniString(const std::string& File, const std::string& Section, const std::string& Key,
                   std::string& Value, const std::string& Default);
// Path with a trailing "/" unless it has one; "/" for an empty path.
std::string PathWithBackslash(const std::string& Path);

// One line of a text file as /EXECREAD and $READ choose it: Option "-L" + n
// selects line n (from 0), anything else a random line. False when the
// file cannot be read or the line does not exist; BadNumber is set (and a
// random line chosen) when the number after "-L" cannot be read.
bool ReadFileLine(const std::string& FileName, const std::string& Option, std::string& Line, bool& BadNumber);

}  // namespace vemba
