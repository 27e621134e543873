#pragma once
// What the alias editor decides without its widgets: which names an alias
// file can hold, the spans the editor's
// syntax colouring paints, the line an error line names, the watch lines of
// the debugger's list and the whole-word search of its find dialog.

#include "automation/alias_files.h"
#include "script/tree.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemba {

// Why an alias file cannot hold Name, or empty when it can. A line of the
// file ends its name at a blank or ":", a leading ";" reads as a comment
// and "|" separates lines; square brackets only enclose a whole script name
// ("[GAMES]").
std::string AliasNameProblem(const std::string& Name);

// One painted stretch of script text, in byte positions [Start, End).
struct THighlightSpan {
  enum TKind { Keyword, Constant, Comment };
  std::size_t Start = 0, End = 0;
  TKind Kind = Keyword;
};
// The tokens of Text the syntax colouring paints, in text order: the
// structure words, ":=" and the operators bold maroon (Keyword), string and
// character constants maroon (Constant), comments "{...}" blue (Comment).
// The scan ends at the end of the text or at a quote never closed.
std::vector<THighlightSpan> HighlightScanToken(std::string_view Text);

// The line number an error line names: the text after its first "(", less
// its first word, up to the next ")" ("*** Script Error (line 3) : ...").
std::optional<int> ErrorLineNumber(const std::string& Line);

// A debugger watch line: the name (and "," format) of Line, then ": " and
// the value of that variable in Symbols: a string between quotes, an
// integer in decimal or, with a format "hN", as "0x" and N hexadecimal
// digits (8 without N); "inaccessable symbol" for a name the script lacks.
std::string FormatWatchLine(const std::string& Line, const TSymTab& Symbols);
// The name part of a watch line: the text before its first blank, NUL or ":".
std::string WatchEntry(const std::string& Line);

// The first match of Word in Text at or after From, -1 when there is none.
// MatchCase compares letters exactly; WholeWord wants no letter, digit or
// "_" right before or after the match.
qsizetype FindWord(const QString& Text, const QString& Word, qsizetype From, bool MatchCase, bool WholeWord);

}  // namespace vemba
