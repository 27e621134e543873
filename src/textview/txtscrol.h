#pragma once
// The line model of the chat text view: message types, in-line codes, time
// stamps, word wrap, the scroll-back trim, URL marking and the one routine
// that lays a row out. Wrapping, painting, hit-testing, selection and
// copying all go through LayoutText/TLineModel::LayoutRow, so they can never
// disagree about where a row breaks or which toggles are open.
//
// Stored lines are bytes. Each logical line is decoded as UTF-8 when all of
// it is valid UTF-8 and as Windows-1252 otherwise (the rule of DisplayText);
// rows are cut only between characters, so no row splits a UTF-8 sequence.

#include "platform/fontstyle.h"
#include "textview/colors.h"

#include "textview/line_codes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemba {

constexpr int StampLength = 8;  // "\x15hh:mm  "
constexpr int GlyphColumnWidth = 40;
constexpr int GlyphCellWidth = 32, GlyphCellHeight = 10;
constexpr int MinMaxLines = 64, MaxMaxLines = 1024, DefaultMaxLines = 128;
constexpr std::size_t MaxLineBytes = 511;  // what a 512-byte buffer holds

// Faces: the view's own, ^Q's fixed face, ^R's symbol face.
enum : std::uint8_t { faceView = 0, faceFixed = 1, faceSymbol = 2 };

// --- Tables ---------------------------------------------------------------

extern const char* const MessageTypeKeys[MessageTypeCount + 1];   // [1..19]
extern const char* const MessageTypeNames[MessageTypeCount + 1];  // [1..19]
extern const char* const StyleNames[StyleCount + 1];              // [1..6]
extern const TColor ColorPalette[16];
extern const TColor DefaultTypeColors[MessageTypeCount + 1];
extern const int DefaultGlyphVariants[GlyphTypeCount + 1];
extern const TColor DefaultStyleColors[StyleCount + 1];

// A code outside 1..19 counts as Normal (19).
inline int NormalizeType(int Code) { return Code >= 1 && Code <= MessageTypeCount ? Code : mtNormal; }
// The text drawn instead of a glyph and written into copies ("" for none).
const char* TypePrefix(int Code);
// Column and row of the glyph cell, in pixels; false for Normal.
bool GetGlyphCell(int Code, const TColorScheme& Scheme, int& X, int& Y);
// The colour a toggle code opens with (not asked for ^D).
TColor StyleColor(int Code, const TColorScheme& Scheme);
std::uint8_t StyleFontBits(int Code);
// Style 1..8 of the colour dialog -> its code character (0 for others).
char StyleCodeChar(int Style);

// Up to two leading digits of S, mod 16, taken off S; -1 without a digit.
int ReadColorNumber(std::string_view& S);
// A foreground number and, after a ",", a background number (each -1 when
// absent); the "," is taken off S too.
std::pair<int, int> ParseColorCode(std::string_view& S);
// Removes every ^C with up to two digits and, when a "," follows, the ","
// and up to two digits after it.
std::string StripColorCodes(std::string_view S);

// --- Web-address prefixes -------------------------------------------------

struct TUrlPrefix {
  std::string Prefix;
  // The alias list handed to OnURLClick with a click on such an address.
  std::shared_ptr<const std::vector<std::string>> AliasList;
};

class TUrlPrefixList {
 public:
  std::vector<TUrlPrefix> Items;
  void Add(std::string Prefix, std::shared_ptr<const std::vector<std::string>> AliasList = nullptr);
  void Clear() { Items.clear(); }
};

// Created and filled by the main window; none until then.
extern std::unique_ptr<TUrlPrefixList> UrlPrefixList;
// "http://", "ftp://", "mailto://".
std::vector<std::string> DefaultUrlPrefixes();

// True when Word begins, in either case, with a prefix of UrlPrefixList;
// Found (when given) receives that prefix.
bool IsUrlPrefix(std::string_view Word, const TUrlPrefix** Found = nullptr);
// Puts ^F around every web address of a line of a marked type, after taking
// out every ^F the line had; marks that would take the line past Limit bytes
// are left out.
void MarkUrls(std::string& P, std::size_t Limit = MaxLineBytes);

// Cuts S to at most Limit bytes without splitting a UTF-8 sequence of a
// valid UTF-8 text.
void CutToLimit(std::string& S, std::size_t Limit);

// --- Layout ---------------------------------------------------------------

class TTextMeasurer {
 public:
  virtual ~TTextMeasurer() = default;
  // The advance of one character in the view's font with Style and Face.
  virtual int CharWidth(char32_t Ch, std::uint8_t Style, std::uint8_t Face) const = 0;
  // The width of plain ASCII text in the view's font.
  int TextWidth(std::string_view Ascii, std::uint8_t Style = 0) const;
};

// Colours, styles and open toggles while a logical line is laid out.
struct TLayoutState {
  std::uint32_t Open = 0;  // bit c: toggle code c is open
  TColor Fg = clBlack, Bg = clWindow;
  std::uint8_t Style = 0, Face = faceView;
  TColor Saved[32] = {};  // text colour when each toggle opened
};

struct TLayoutItem {
  int Byte = 0, ByteLen = 0;  // in the laid-out text
  int X = 0, Width = 0;
  char32_t Ch = 0;        // 0 for a code (and its ^C parameters)
  std::uint8_t Code = 0;  // the code byte of a code item
  TColor Fg = 0, Bg = 0;  // the colours the character is drawn in
  std::uint8_t Style = 0, Face = 0;
  bool Printable() const { return Ch != 0; }
};

struct TLayoutContext {
  const TColorScheme* Scheme = nullptr;
  const TTextMeasurer* Measurer = nullptr;
  std::uint8_t ViewStyle = 0;  // the view font's own style bits
};

// The state at the start of a logical line of type Code (0: no type code).
TLayoutState LineStartState(int Code, const TLayoutContext& Ctx);

// Lays Text out from State (which it advances) starting at X, appending one
// item per character and per code. With StopX >= 0 it stops after the first
// blank that starts at or right of StopX (the rest cannot fit a row).
// Returns the x after the last item laid out.
// Items may be null for a pass that only advances State.
int LayoutText(std::string_view Text, bool Utf8, TLayoutState& State, const TLayoutContext& Ctx, int X,
               std::vector<TLayoutItem>* Items, int StopX = -1);

// Where a row laid out in Items (its right edge EndX) ends within width W,
// by the word-wrap rule: whole words while they fit; a first word that does
// not fit is broken by characters (and when not one character fits, one is
// placed anyway). Returns the index of the first item of the next row.
std::size_t ChooseRowCut(const std::vector<TLayoutItem>& Items, int EndX, int W);

// A display row as painted.
struct TRowLayout {
  int Row = -1;
  bool First = false;  // a logical line's first row (has a stamp)
  std::string Stamp;   // "hh:mm  " of a first row
  int Type = 0;        // the logical line's type code, 0 for none
  bool TypeHere = false;
  int GlyphX = -1, GlyphCellX = 0, GlyphCellY = 0;  // GlyphX -1: no glyph drawn
  int TextX = 0;                                    // where the shown text starts
  bool Utf8 = true;
  // The row as shown: the type's prefix (glyphs off) followed by the row's
  // text after its stamp, type code or ^T. Items index this string.
  std::string Shown;
  int PrefixLength = 0;
  std::vector<TLayoutItem> Items;
  int Columns = 0;  // printable characters
  int EndX = 0;     // right edge of the text
};

struct TDisplayLine {
  std::string Text;
  bool Utf8 = true;
};

struct TSelection {
  int StartLine = -1, StartCol = 0, EndLine = -1, EndCol = 0;
  bool Active() const { return StartLine >= 0; }
};

// The display lines of a view and everything done to them that needs no
// window: the widget feeds it the wrap width and a measurer.
class TLineModel {
 public:
  TLineModel();

  // --- inputs of the layout
  TColorScheme Scheme;
  const TTextMeasurer* Measurer = nullptr;
  std::uint8_t ViewStyle = 0;
  int WrapWidth = 0;  // control width less scroll bar and borders
  bool UseTimeStamps = false;
  bool ShowGlyphs = false;
  int TimeStampWidth = 0;
  int LineHeight = 16;
  bool Rewrapping = false;
  std::function<std::pair<int, int>()> Clock;  // hour, minute; local time when empty

  // --- the lines
  const std::deque<TDisplayLine>& Lines() const { return FLines; }
  int TextCount() const { return static_cast<int>(FLines.size()); }
  const std::string& Text(int Index) const { return FLines[static_cast<std::size_t>(Index)].Text; }
  int MaxLines() const { return FMaxLines; }

  // Formats one logical line (at most 511 bytes are kept) and appends its
  // rows; returns their number.
  int FormatLine(std::string P);
  // Deletes the oldest rows while TextCount >= MaxLines; returns how many.
  int TrimForAdd();
  // Clamps N to 64..1024; deletes the oldest rows past it; returns how many.
  int SetMaxLines(int N);
  void Clear() { FLines.clear(); }
  // Re-wraps every stored logical line; keeps stamps and the lines' order.
  void Rewrap();

  // The rows of the logical line that holds Row: [first, last].
  std::pair<int, int> LogicalLineRows(int Row) const;
  TLayoutContext Context() const { return {&Scheme, Measurer, ViewStyle}; }
  void LayoutRow(int Row, TRowLayout& Out) const;
  // The column (1-based) of the first character whose right edge reaches X;
  // Columns + 1 right of the text.
  static int ColumnAt(const TRowLayout& L, int X);
  // The word under X in Row ("" for none), joined across rows of the same
  // logical line when a word was broken there.
  std::string WordAt(int Row, int X) const;
  // The selected text, one entry per non-empty line, each as bytes with the
  // line's decoding flag.
  std::vector<TDisplayLine> SelectedLines(const TSelection& Sel) const;

 private:
  std::deque<TDisplayLine> FLines;
  int FMaxLines = DefaultMaxLines;
  mutable std::vector<TLayoutItem> FScratch;

  void AppendRows(std::string_view Stamp, int Type, std::string_view Body, bool Utf8, bool Orphan);
  int AvailableWidth(bool FirstRow, int Type) const;
  std::string WordInRow(int Row, int X, bool& TouchesStart, bool& TouchesEnd) const;
};

}  // namespace vemba
