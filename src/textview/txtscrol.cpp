/*
 * Turns messages into wrapped rows, stores them, and lays a stored row out again for drawing, hit
 * testing and copying. FormatLine cuts a message, marks its addresses and stamps it, then
 * AppendRows wraps it with LayoutText and ChooseRowCut. LayoutText is the one walk over text and
 * codes; its TLayoutState carries open styles and colours from row to row. LayoutRow rebuilds that
 * state from the logical line's first row, and the word and selection methods work on its result.
 * Rows keep their wrap until Rewrap runs, and FormatLine does not trim: TrimForAdd is a separate
 * step.
 */
#include "textview/txtscrol.h"

#include "platform/text.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <array>
#include <cstdio>

namespace vemba {

// --- Tables ---------------------------------------------------------------

namespace {

// Glyph column and text prefix of each type; Normal has neither.
struct TTypeInfo {
  int Column;
  const char* Prefix;
};

// Indexed by type code. Types may share a column: Nick, Mode and Info all use 3, and the scheme's
// variant then picks the row, by default 2, 4 and 7.
const TTypeInfo TypeInfo[MessageTypeCount + 1] = {
    {-1, ""},   {0, "->"},  {1, "***"}, {2, "***"}, {3, ""},  {3, "***"}, {4, "***"},
    {0, "***"}, {0, ""},    {0, ""},    {5, ""},    {6, "*"}, {7, ""},    {7, ""},
    {8, "*"},   {9, ">>>"}, {3, ""},    {10, ""},   {11, ""}, {-1, ""},
};

bool IsTypeCode(unsigned char C) { return C >= 1 && C <= MessageTypeCount; }

}  // namespace

// Profile keys in the order of TMessageType. The scheme is loaded and saved under these spellings,
// so renaming one loses the value a user has stored.
const char* const MessageTypeKeys[MessageTypeCount + 1] = {
    "",       "Notice",     "Join",       "Part",   "Nick",     "Mode",      "Kick",
    "Note",   "ChanNotice", "ServNotice", "Wallop", "Media",    "CTCPQuery", "CTCPReply",
    "Action", "Error",      "Info",       "Away",   "IRCOpTag", "Normal"};
const char* const MessageTypeNames[MessageTypeCount + 1] = {"",
                                                            "Notice",
                                                            "Join",
                                                            "Part",
                                                            "Nick",
                                                            "Mode",
                                                            "Kick",
                                                            "Note",
                                                            "Channel Notices",
                                                            "Server Notices",
                                                            "Wallop",
                                                            "Media",
                                                            "CTCP Query",
                                                            "CTCP Reply",
                                                            "Action",
                                                            "Error Message",
                                                            "Information",
                                                            "Away Message",
                                                            "IRC Operator Tag",
                                                            "Normal Text"};
const TColor DefaultTypeColors[MessageTypeCount + 1] = {
    clBlack,  clMaroon, clGreen, clGreen,  clBlue, clGreen, clRed,   clNavy,  clGreen, clOlive,
    clPurple, clPurple, clNavy,  clMaroon, clTeal, clBlack, clBlack, clBlack, clBlack, clBlack};
const int DefaultGlyphVariants[GlyphTypeCount + 1] = {0, 1, 2, 2, 2, 4, 1, 4, 2, 3,
                                                      5, 5, 4, 1, 6, 1, 7, 7, 7};

// The order fixes the style numbers that StyleOfCode returns and that index StyleColors. The
// names, blank included, are also the profile keys of the style colours.
const char* const StyleNames[StyleCount + 1] = {"",       "Bold",   "Italics",  "Underlined",
                                                "Hilite", "Bubble", "HTML Link"};
const TColor DefaultStyleColors[StyleCount + 1] = {clBlack,  clMaroon, clNavy, clBlue,
                                                   clMaroon, clRed,    clGreen};

// The position is the number of a ^C code after mod 16, so ^C4 and ^C20 both give red.
const TColor ColorPalette[16] = {clWhite,  clBlack, clNavy, clGreen, clRed,  clMaroon,  clPurple, clOlive,
                                 clYellow, clLime,  clTeal, clAqua,  clBlue, clFuchsia, clGray,   clSilver};

const char* TypePrefix(int Code) { return TypeInfo[NormalizeType(Code)].Prefix; }

// X and Y are written only on success. Join has column 1 and default variant 2, so its cell starts
// one cell width across and two cell heights down. The clamp keeps a variant from outside within
// the eight rows.
bool GetGlyphCell(int Code, const TColorScheme& Scheme, int& X, int& Y) {
  int c = NormalizeType(Code);
  if (c > GlyphTypeCount) return false;
  X = TypeInfo[c].Column * GlyphCellWidth;
  Y = std::clamp(Scheme.GlyphVariants[static_cast<std::size_t>(c)], 0, GlyphVariantCount - 1) *
      GlyphCellHeight;
  return true;
}

namespace {
// The style (1..6) whose colour a toggle code opens with; 0 for none.
int StyleOfCode(int Code) {
  switch (Code) {
    case ccBold:
      return 1;
    case ccItalics:
      return 2;
    case ccUnderline:
      return 3;
    case ccHilite:
      return 4;
    case ccBubble:
      return 5;
    case ccUrl:
      return 6;
    default:
      return 0;
  }
}
}  // namespace

TColor StyleColor(int Code, const TColorScheme& Scheme) {
  if (int s = StyleOfCode(Code)) return Scheme.StyleColors[static_cast<std::size_t>(s)];
  if (Code == ccColor) return Scheme.Background;
  return Scheme.TypeColors[mtNormal];
}

std::uint8_t StyleFontBits(int Code) {
  switch (Code) {
    case ccBold:
      return fsBold;
    case ccItalics:
      return fsItalic;
    case ccUnderline:
    case ccUrl:
      return fsUnderline;
    default:
      return 0;
  }
}

// Numbers 1 to 6 match StyleOfCode, 7 and 8 add ^C and ^D, and any other number gives 0.
char StyleCodeChar(int Style) {
  static const char codes[9] = {0,        ccBold, ccItalics, ccUnderline, ccHilite,
                                ccBubble, ccUrl,  ccColor,   ccMarker};
  return Style >= 1 && Style <= 8 ? codes[Style] : 0;
}

// --- ^C parameters --------------------------------------------------------

namespace {
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Takes up to two digits off S; Count receives how many there were.
int TakeDigits(std::string_view& S, int& Count) {
  int v = 0;
  Count = 0;
  // Stopping at two digits leaves a third one as text: ^C123 is colour 12 followed by a visible 3.
  while (Count < 2 && !S.empty() && IsDigit(S.front())) {
    v = v * 10 + (S.front() - '0');
    S.remove_prefix(1);
    ++Count;
  }
  return v;
}

// A ^C colour code: the digits before and after an optional ",".
struct TColorSpec {
  int Fore = -1, Back = -1;  // mod 16, -1 when absent
  // Kept apart from Back because a comma without digits still counts: "^C4," resets the
  // background, while "^C4" leaves it alone.
  bool Comma = false;
};

// Leaves S just past the code. From "4,20x" it takes Fore 4 and Back 20 % 16 = 4 and leaves "x";
// from ",x" it takes the comma and both numbers stay -1.
TColorSpec TakeColorSpec(std::string_view& S) {
  TColorSpec spec;
  int n = 0;
  int v = TakeDigits(S, n);
  if (n) spec.Fore = v % 16;
  if (!S.empty() && S.front() == ',') {
    spec.Comma = true;
    S.remove_prefix(1);
    v = TakeDigits(S, n);
    if (n) spec.Back = v % 16;
  }
  return spec;
}
}  // namespace

int ReadColorNumber(std::string_view& S) {
  int n = 0;
  int v = TakeDigits(S, n);
  return n ? v % 16 : -1;
}

// Takes the same bytes as TakeColorSpec, but the result does not tell a comma without digits from
// no comma at all.
std::pair<int, int> ParseColorCode(std::string_view& S) {
  int fore = ReadColorNumber(S);
  int back = -1;
  if (!S.empty() && S.front() == ',') {
    S.remove_prefix(1);
    back = ReadColorNumber(S);
  }
  return {fore, back};
}

std::string StripColorCodes(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  while (!S.empty()) {
    char c = S.front();
    S.remove_prefix(1);
    // The digits and the comma go with the code; other codes stay in the text.
    if (c == ccColor)
      TakeColorSpec(S);
    else
      out += c;
  }
  return out;
}

// --- Web addresses --------------------------------------------------------

std::unique_ptr<TUrlPrefixList> UrlPrefixList;

void TUrlPrefixList::Add(std::string Prefix, std::shared_ptr<const std::vector<std::string>> AliasList) {
  Items.push_back({std::move(Prefix), std::move(AliasList)});
}

std::vector<std::string> DefaultUrlPrefixes() { return {"http://", "ftp://", "mailto://"}; }

namespace {
bool StartsWithNoCase(std::string_view S, std::string_view Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (std::size_t i = 0; i < Prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(S[i]), b = static_cast<unsigned char>(Prefix[i]);
    // Only A to Z are folded, and by hand, so the locale plays no part and bytes above 127 must
    // match exactly.
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// Types whose lines get their web addresses marked.
bool IsMarkedType(unsigned char C) {
  return C == mtNotice || C == mtMedia || C == mtAction || C == mtInfo || C == mtNormal || C == ccContinue;
}
}  // namespace

bool IsUrlPrefix(std::string_view Word, const TUrlPrefix** Found) {
  if (!UrlPrefixList) return false;
  // The first match wins, so the order of the list matters when one prefix begins another. What
  // Found receives points into the list and lasts only as long as that entry stays in place.
  for (const TUrlPrefix& p : UrlPrefixList->Items) {
    if (!p.Prefix.empty() && StartsWithNoCase(Word, p.Prefix)) {
      if (Found) *Found = &p;
      return true;
    }
  }
  return false;
}

void MarkUrls(std::string& P, std::size_t Limit) {
  std::size_t base = !P.empty() && P[0] == ccStamp ? StampLength : 0;
  if (base >= P.size()) return;
  // The byte at base is left out because it is the line's type: Kick is 6, the same value as ^F,
  // and would be erased as an old mark.
  std::size_t from = base + 1;
  // Old marks go first, so a second run over the same line, as in Rewrap, does not double them.
  P.erase(std::remove(P.begin() + static_cast<std::ptrdiff_t>(from), P.end(), ccUrl), P.end());
  if (!IsMarkedType(static_cast<unsigned char>(P[base])) || !UrlPrefixList) return;

  // Addresses already marked, as [start, end) including their marks: an
  // occurrence of a later prefix inside one of them is part of that address.
  std::vector<std::pair<std::size_t, std::size_t>> marked;
  for (const TUrlPrefix& prefix : UrlPrefixList->Items) {
    if (prefix.Prefix.empty()) continue;
    std::size_t pos = from;
    while ((pos = P.find(prefix.Prefix, pos)) != std::string::npos) {
      auto inside = std::find_if(marked.begin(), marked.end(),
                                 [pos](const auto& r) { return pos >= r.first && pos < r.second; });
      if (inside != marked.end()) {
        pos = inside->second;
        continue;
      }
      // Both marks must fit or neither is set; those already made stay.
      if (P.size() + 2 > Limit) return;
      std::size_t end = pos;
      while (end < P.size() && static_cast<unsigned char>(P[end]) > 32) ++end;
      P.insert(end, 1, ccUrl);
      P.insert(pos, 1, ccUrl);
      // A later prefix can turn up in front of an earlier find, whose range then moves by the two
      // new bytes.
      for (auto& r : marked)
        if (r.first >= pos) r.first += 2, r.second += 2;
      marked.emplace_back(pos, end + 2);
      pos = end + 2;
    }
  }
}

void CutToLimit(std::string& S, std::size_t Limit) {
  if (S.size() <= Limit) return;
  std::size_t cut = Limit;
  // S[cut] is the first byte to be dropped; while it is a continuation byte the cut moves back to
  // the start of its character. "abc" plus C3 A9 with a limit of 4 gives "abc". In text that is
  // not UTF-8 such bytes are whole characters, hence the test.
  if (IsValidUtf8(S))
    while (cut > 0 && (static_cast<unsigned char>(S[cut]) & 0xC0) == 0x80) --cut;
  S.resize(cut);
}

// --- Layout ---------------------------------------------------------------

int TTextMeasurer::TextWidth(std::string_view Ascii, std::uint8_t Style) const {
  int w = 0;
  for (char c : Ascii) w += CharWidth(static_cast<unsigned char>(c), Style, faceView);
  return w;
}

namespace {

const std::array<char32_t, 256>& Windows1252Table() {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> t{};
    char bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
    QString s = DecodeWindows1252(std::string_view(bytes, 256));
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = s.at(i).unicode();
    return t;
  }();
  return table;
}

// One character at S[I]: its code point and byte length. A byte that does
// not start a well-formed sequence stands for itself in Windows-1252, so no
// input can make the walk stall or read past the end.
char32_t DecodeChar(std::string_view S, std::size_t I, bool Utf8, int& Len) {
  unsigned char c = static_cast<unsigned char>(S[I]);
  Len = 1;
  if (!Utf8 || c < 0x80) return Utf8 ? c : Windows1252Table()[c];
  // Bytes 80 to C1 cannot begin a sequence: they are continuation bytes, or leads that would only
  // spell ASCII in two bytes.
  int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || I + static_cast<std::size_t>(n) > S.size()) return Windows1252Table()[c];
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC
  // starts as 2, becomes 0x82 and ends as 0x20AC, the euro sign.
  char32_t cp = c & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    unsigned char cc = static_cast<unsigned char>(S[I + static_cast<std::size_t>(k)]);
    // Len is still 1, so only the lead byte is used up and the walk goes on with the byte that
    // broke the sequence.
    if ((cc & 0xC0) != 0x80) return Windows1252Table()[c];
    cp = (cp << 6) | (cc & 0x3F);
  }
  Len = n;
  return cp;
}

void ApplyColor(TLayoutState& St, const TColorSpec& Spec, const TColorScheme& Scheme) {
  const TColor normal = Scheme.TypeColors[mtNormal];
  const bool foreDigits = Spec.Fore >= 0, backDigits = Spec.Back >= 0;
  if (!foreDigits && !Spec.Comma) {  // a bare ^C ends every colour
    // Inside an open ^E the text falls back to the highlight colour that ^E gave it.
    St.Fg = St.Open & (1u << ccHilite) ? Scheme.StyleColors[4] : normal;
    St.Bg = Scheme.Background;
    return;
  }
  if (!foreDigits && !backDigits) {  // "," alone
    St.Fg = normal;
    return;
  }
  // Only codes with a number get this far; the two resetting forms above work even when colour
  // codes are ignored.
  if (Scheme.ColorIgnore == ciColorCodes) return;
  if (!Spec.Comma) {
    // The background stays: after ^C4,2 a ^C12 gives blue on the same navy.
    St.Fg = ColorPalette[Spec.Fore];
  } else {
    St.Fg = foreDigits ? ColorPalette[Spec.Fore] : normal;
    St.Bg = backDigits && Scheme.ColorIgnore != ciBackgrounds ? ColorPalette[Spec.Back] : Scheme.Background;
  }
  // Text in the colour of its background would be invisible.
  if (Scheme.ColorIgnore == ciInvisibilities && St.Fg == St.Bg) {
    St.Fg = normal;
    St.Bg = Scheme.Background;
  }
}

void ApplyToggle(TLayoutState& St, unsigned char Code, const TColorScheme& Scheme) {
  // Code must be below 32 for the shift; LayoutText passes only such bytes.
  const std::uint32_t bit = 1u << Code;
  if (Code == ccMarker) {
    St.Open ^= bit;
    return;
  }
  const bool face = Code == ccFixed || Code == ccSymbol;
  if (!(St.Open & bit)) {
    St.Open |= bit;
    // Closing the code brings this colour back whatever ^C did in between, so red set inside a
    // bold run ends with the run.
    St.Saved[Code] = St.Fg;
    St.Style = static_cast<std::uint8_t>(St.Style | StyleFontBits(Code));
    if (face) St.Face = Code == ccFixed ? faceFixed : faceSymbol;
    St.Fg = face ? Scheme.TypeColors[mtNormal] : StyleColor(Code, Scheme);
  } else {
    St.Open &= ~bit;
    St.Style = static_cast<std::uint8_t>(St.Style & ~StyleFontBits(Code));
    if (face) St.Face = faceView;
    St.Fg = St.Saved[Code];
  }
}

}  // namespace

TLayoutState LineStartState(int Code, const TLayoutContext& Ctx) {
  TLayoutState st;
  st.Fg = Ctx.Scheme->TypeColors[static_cast<std::size_t>(NormalizeType(Code))];
  st.Bg = Ctx.Scheme->Background;
  st.Style = Ctx.ViewStyle;
  return st;
}

// State is changed in place and left as the text leaves it. A caller that may cut the text
// therefore measures with a copy and then replays only the part it keeps. With Items null nothing
// is measured and X comes back unchanged.
int LayoutText(std::string_view Text, bool Utf8, TLayoutState& State, const TLayoutContext& Ctx, int X,
               std::vector<TLayoutItem>* Items, int StopX) {
  const TColorScheme& scheme = *Ctx.Scheme;
  std::size_t i = 0;
  while (i < Text.size()) {
    const std::size_t start = i;
    unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c < 32) {
      ++i;
      if (c == ccColor) {
        std::string_view rest = Text.substr(i);
        TColorSpec spec = TakeColorSpec(rest);
        // TakeColorSpec shortened rest, so the difference in length is the index just past the
        // code's digits.
        i = Text.size() - rest.size();
        ApplyColor(State, spec, scheme);
      } else {
        ApplyToggle(State, c, scheme);
      }
      if (Items) {
        TLayoutItem it;
        it.Byte = static_cast<int>(start);
        it.ByteLen = static_cast<int>(i - start);
        it.X = X;
        it.Code = c;
        it.Fg = State.Fg, it.Bg = State.Bg, it.Style = State.Style, it.Face = State.Face;
        Items->push_back(it);
      }
      continue;
    }
    int len = 1;
    char32_t ch = DecodeChar(Text, i, Utf8, len);
    i += static_cast<std::size_t>(len);
    if (!Items) continue;
    TLayoutItem it;
    it.Byte = static_cast<int>(start);
    it.ByteLen = len;
    it.X = X;
    it.Width = Ctx.Measurer ? Ctx.Measurer->CharWidth(ch, State.Style, State.Face) : 0;
    it.Ch = ch;
    it.Fg = State.Fg, it.Bg = State.Bg, it.Style = State.Style, it.Face = State.Face;
    Items->push_back(it);
    X += it.Width;
    // Stopping only at a blank lays out the word that crosses StopX to its end, which ChooseRowCut
    // needs to see. A negative StopX means no stop.
    if (StopX >= 0 && ch == ' ' && it.X >= StopX) break;
  }
  return X;
}

// --- The line model -------------------------------------------------------

TLineModel::TLineModel() = default;

int TLineModel::AvailableWidth(bool FirstRow, int Type) const {
  // LayoutRow starts its text at 2; the 4 leaves the same room at the right. In a narrow view the
  // result can be 0 or less, which AppendRows allows for.
  int w = WrapWidth - 4 - (UseTimeStamps ? TimeStampWidth : 0);
  if (FirstRow && Type >= 1 && Type <= GlyphTypeCount) {
    // Room for the glyph column, or for the prefix shown in its place.
    int prefix = Measurer ? Measurer->TextWidth(TypePrefix(Type), ViewStyle) : 0;
    // The wider of the two is taken so that the same rows fit with glyphs or with prefixes.
    w -= std::max(GlyphColumnWidth, prefix);
  }
  return w;
}

// Returns the index of the item that starts the next row. Blanks count with the word after them,
// so a row cut between words leaves its blank to the next one: with 10-wide characters and W 55,
// "a b cdefgh" is cut at 3 and the next row is " cdefgh".
std::size_t ChooseRowCut(const std::vector<TLayoutItem>& Items, int EndX, int W) {
  const std::size_t n = Items.size();
  auto xAt = [&](std::size_t j) { return j < n ? Items[j].X : EndX; };
  auto wordEnd = [&](std::size_t j) {
    while (j < n && Items[j].Ch == U' ') ++j;
    while (j < n && Items[j].Ch != U' ') ++j;
    return j;
  };
  std::size_t i = 0;
  int words = 0;
  while (i < n) {
    std::size_t j = wordEnd(i);
    if (xAt(j) < W) {
      i = j;
      ++words;
      continue;
    }
    // With fewer than two whole words the next word is broken by characters, so a long address
    // does not leave a nearly empty row. With 10-wide characters and W 55, "ab cdefgh" gives "ab
    // cd", which ends at 50.
    if (words < 2) {
      bool printable = std::any_of(Items.begin(), Items.begin() + static_cast<std::ptrdiff_t>(i),
                                   [](const TLayoutItem& it) { return it.Printable(); });
      std::size_t k = i;
      while (k < j && Items[k].X + Items[k].Width < W) {
        printable = printable || Items[k].Printable();
        ++k;
      }
      // Even when no character fits, the row takes its first one; otherwise a narrow view would
      // produce rows of codes alone.
      if (!printable) {
        while (k < j && !Items[k].Printable()) ++k;
        if (k < j) ++k;
      }
      i = k;
    }
    break;
  }
  // At least one item is taken from a non-empty list, which keeps the wrapping loops moving.
  return i == 0 && n > 0 ? 1 : i;
}

namespace {

// The local hour and minute. Asking the zone for every line costs a file
// check each time, so the answer is kept for the minute of the clock it
// was asked in.
std::pair<int, int> LocalHourMinute() {
  static long long cachedMinute = -1;
  static std::pair<int, int> cached;
  const long long minute = QDateTime::currentSecsSinceEpoch() / 60;
  if (minute != cachedMinute) {
    const QTime now = QTime::currentTime();
    cached = {now.hour(), now.minute()};
    cachedMinute = minute;
  }
  return cached;
}

std::string FormatStamp(int Hour, int Minute) {
  char buf[16];
  // 9:05 becomes ^U, "09:05" and two blanks. The clamp holds both numbers to two digits, so the
  // stamp has a fixed length, which the offsets counted with StampLength rely on.
  std::snprintf(buf, sizeof buf, "\x15%02d:%02d  ", std::clamp(Hour, 0, 99), std::clamp(Minute, 0, 99));
  return buf;
}

}  // namespace

void TLineModel::AppendRows(std::string_view Stamp, int Type, std::string_view Body, bool Utf8, bool Orphan) {
  const TLayoutContext ctx = Context();
  TLayoutState st = LineStartState(Type, ctx);
  std::size_t pos = 0;
  bool first = !Orphan;
  do {
    st.Face = faceView;  // every row starts in the view's face
    const int w = AvailableWidth(first, Type);
    FScratch.clear();
    TLayoutState probe = st;
    std::string_view rest = Body.substr(pos);
    // A negative width is raised to 0 because LayoutText would read it as "no stop" and lay out
    // the whole rest for every row.
    int endX = LayoutText(rest, Utf8, probe, ctx, 0, &FScratch, std::max(w, 0));
    std::size_t cut = ChooseRowCut(FScratch, endX, w);
    std::size_t cutByte = cut < FScratch.size() ? static_cast<std::size_t>(FScratch[cut].Byte) : rest.size();
    // The layout may have stopped before the end of rest. At width 0 a leading blank is the only
    // item and the cut is 1, so the row ends after that item and not at the end of the text.
    if (cut >= FScratch.size() && !FScratch.empty()) {
      const TLayoutItem& last = FScratch.back();
      cutByte = static_cast<std::size_t>(last.Byte + last.ByteLen);
    }
    TDisplayLine line;
    line.Utf8 = Utf8;
    if (first) {
      line.Text.reserve(Stamp.size() + 1 + cutByte);
      line.Text.append(Stamp);
      if (Type) line.Text += static_cast<char>(Type);
    } else {
      line.Text.reserve(1 + cutByte);
      line.Text += ccContinue;
    }
    line.Text.append(rest.substr(0, cutByte));
    FLines.push_back(std::move(line));
    // Replays just the row's own bytes, so the next row starts with the styles and colours open at
    // the cut.
    LayoutText(rest.substr(0, cutByte), Utf8, st, ctx, 0, nullptr);
    pos += cutByte;
    first = false;
  } while (pos < Body.size());
}

int TLineModel::FormatLine(std::string P) {
  if (std::size_t nul = P.find('\0'); nul != std::string::npos) P.resize(nul);
  // A leading ^U counts as a stamp only during Rewrap; in a new message it is ordinary text and
  // the line gets the current time.
  const bool restamp = Rewrapping && !P.empty() && P[0] == ccStamp;
  // The old stamp comes on top of the limit, so a line that was at full length loses nothing when
  // it is wrapped again.
  CutToLimit(P, MaxLineBytes + (restamp ? StampLength : 0));
  MarkUrls(P, MaxLineBytes + (restamp ? StampLength : 0));
  const int before = TextCount();
  const bool utf8 = IsValidUtf8(P);
  std::string stamp;
  std::string_view body = P;
  if (restamp) {
    std::size_t n = std::min<std::size_t>(StampLength, P.size());
    stamp.assign(P, 0, n);
    stamp.resize(StampLength, ' ');
    body.remove_prefix(n);
  } else {
    auto [h, m] = Clock ? Clock() : LocalHourMinute();
    stamp = FormatStamp(h, m);
  }
  int type = 0;
  // Codes and types share values: text that starts with ^B, which is 2, would be taken for Join. A
  // line that opens with a code therefore needs its type byte in front.
  if (!body.empty() && IsTypeCode(static_cast<unsigned char>(body[0]))) {
    type = static_cast<unsigned char>(body[0]);
    body.remove_prefix(1);
  }
  AppendRows(stamp, type, body, utf8, false);
  return TextCount() - before;
}

int TLineModel::TrimForAdd() {
  int deleted = 0;
  // Makes room for one row, hence >= where SetMaxLines has >. Rows are dropped singly, so the
  // oldest logical line can lose its head and leave continuation rows at the front.
  while (!FLines.empty() && TextCount() >= FMaxLines) {
    FLines.pop_front();
    ++deleted;
  }
  return deleted;
}

int TLineModel::SetMaxLines(int N) {
  N = std::clamp(N, MinMaxLines, MaxMaxLines);
  if (N == FMaxLines) return 0;
  FMaxLines = N;
  int deleted = 0;
  while (TextCount() > FMaxLines) {
    FLines.pop_front();
    ++deleted;
  }
  return deleted;
}

void TLineModel::Rewrap() {
  std::deque<TDisplayLine> old;
  old.swap(FLines);
  // The destructor clears the flag on every way out, an exception included; left set, it would
  // make FormatLine accept a ^U in new messages as a stamp.
  struct Guard {
    bool& Flag;
    ~Guard() { Flag = false; }
  } guard{Rewrapping};
  Rewrapping = true;
  std::size_t i = 0;
  while (i < old.size()) {
    std::size_t j = i + 1;
    while (j < old.size() && !old[j].Text.empty() && old[j].Text[0] == ccContinue) ++j;
    const std::string& head = old[i].Text;
    const bool orphan = !head.empty() && head[0] == ccContinue;
    std::string joined = head.empty() ? std::string("-") : head.substr(orphan ? 1 : 0);
    for (std::size_t k = i + 1; k < j; ++k) joined.append(old[k].Text, 1);
    if (orphan) {
      // The rest of a line whose first rows were trimmed: it stays a run of
      // continuation rows, and keeps its address marks.
      joined.insert(joined.begin(), ccContinue);
      // The ^T put in front is a type whose lines are marked, so MarkUrls can work on the
      // fragment; the extra 1 in the limit pays for that byte, which is taken off again below.
      MarkUrls(joined, MaxLineBytes + StampLength + 1);
      std::string_view body(joined);
      body.remove_prefix(1);
      AppendRows({}, 0, body, IsValidUtf8(body), true);
    } else {
      FormatLine(std::move(joined));
    }
    i = j;
  }
}

std::pair<int, int> TLineModel::LogicalLineRows(int Row) const {
  auto isCont = [this](int r) {
    const std::string& t = Text(r);
    return !t.empty() && t[0] == ccContinue;
  };
  int first = Row, last = Row;
  while (first > 0 && isCont(first)) --first;
  while (last + 1 < TextCount() && isCont(last + 1)) ++last;
  return {first, last};
}

void TLineModel::LayoutRow(int Row, TRowLayout& Out) const {
  Out = TRowLayout{};
  Out.Row = Row;
  if (Row < 0 || Row >= TextCount()) return;
  const TLayoutContext ctx = Context();
  const TDisplayLine& line = FLines[static_cast<std::size_t>(Row)];
  std::string_view t = line.Text;
  Out.Utf8 = line.Utf8;

  // The logical line's type and the state its earlier rows leave.
  int first = Row;
  while (first > 0 && !Text(first).empty() && Text(first)[0] == ccContinue) --first;
  std::string_view head = Text(first);
  int type = 0;
  if (!head.empty() && head[0] == ccStamp && head.size() > StampLength &&
      IsTypeCode(static_cast<unsigned char>(head[StampLength])))
    type = static_cast<unsigned char>(head[StampLength]);
  Out.Type = type;
  TLayoutState st = LineStartState(type, ctx);
  // A row's text holds only its own codes, so bold opened in the first row must be replayed to
  // show in the third. The face is reset for each row just as AppendRows did when it measured
  // them.
  for (int r = first; r < Row; ++r) {
    std::string_view rt = Text(r);
    std::size_t off = rt.empty()            ? 0
                      : rt[0] == ccContinue ? 1
                      : rt[0] == ccStamp    ? StampLength + (type ? 1 : 0)
                                            : 0;
    st.Face = faceView;
    LayoutText(rt.substr(std::min(off, rt.size())), line.Utf8, st, ctx, 0, nullptr);
  }
  st.Face = faceView;

  int x = 2;
  std::size_t bodyOff = 0;
  const char* prefix = "";
  if (!t.empty() && t[0] == ccStamp) {
    Out.First = true;
    Out.Stamp = std::string(t.substr(1, StampLength - 1));
    bodyOff = std::min<std::size_t>(StampLength, t.size());
    if (UseTimeStamps) x += TimeStampWidth;
    if (bodyOff < t.size() && IsTypeCode(static_cast<unsigned char>(t[bodyOff]))) {
      Out.TypeHere = true;
      ++bodyOff;
      if (ShowGlyphs && type <= GlyphTypeCount) {
        // In a row lower than a glyph cell the glyph is left out, x stays where it is, and no
        // prefix takes its place.
        if (LineHeight >= GlyphCellHeight && GetGlyphCell(type, Scheme, Out.GlyphCellX, Out.GlyphCellY)) {
          Out.GlyphX = x;
          x += GlyphColumnWidth;
        }
      } else {
        prefix = TypePrefix(type);
      }
    }
  } else if (!t.empty() && t[0] == ccContinue) {
    bodyOff = 1;
    if (UseTimeStamps) x += TimeStampWidth;
  } else {
    st = LineStartState(0, ctx);
  }
  Out.TextX = x;
  Out.Shown = prefix;
  Out.PrefixLength = static_cast<int>(Out.Shown.size());
  Out.Shown.append(t.substr(bodyOff));
  if (Out.PrefixLength) {
    // The prefix is laid out with a copy so that the body starts from the untouched state.
    TLayoutState pst = st;
    x = LayoutText(prefix, true, pst, ctx, x, &Out.Items);
  }
  std::size_t prefixItems = Out.Items.size();
  Out.EndX = LayoutText(t.substr(bodyOff), line.Utf8, st, ctx, x, &Out.Items);
  // Item bytes index Shown, which begins with the prefix: behind "***" the body's byte 0 becomes
  // 3.
  for (std::size_t k = prefixItems; k < Out.Items.size(); ++k) Out.Items[k].Byte += Out.PrefixLength;
  Out.Columns = static_cast<int>(std::count_if(Out.Items.begin(), Out.Items.end(),
                                               [](const TLayoutItem& it) { return it.Printable(); }));
}

// Columns count from 1 and skip codes. With 10-wide characters from x 2, X 12 still gives column 1
// and 13 gives column 2; a point right of the text gives Columns + 1.
int TLineModel::ColumnAt(const TRowLayout& L, int X) {
  int col = 0;
  for (const TLayoutItem& it : L.Items) {
    if (!it.Printable()) continue;
    ++col;
    if (it.X + it.Width >= X) return col;
  }
  return L.Columns + 1;
}

namespace {
// The printable bytes of a row, with the byte where each column starts.
std::string PlainText(const TRowLayout& L, std::vector<int>* ColumnBytes = nullptr) {
  std::string plain;
  for (const TLayoutItem& it : L.Items) {
    if (!it.Printable()) continue;
    if (ColumnBytes) ColumnBytes->push_back(static_cast<int>(plain.size()));
    plain.append(L.Shown, static_cast<std::size_t>(it.Byte), static_cast<std::size_t>(it.ByteLen));
  }
  return plain;
}
}  // namespace

std::string TLineModel::WordInRow(int Row, int X, bool& TouchesStart, bool& TouchesEnd) const {
  TouchesStart = TouchesEnd = false;
  TRowLayout l;
  LayoutRow(Row, l);
  if (X < l.TextX) return {};
  int col = ColumnAt(l, X);
  if (col > l.Columns) return {};
  std::vector<int> columnBytes;
  std::string plain = PlainText(l, &columnBytes);
  std::size_t at = static_cast<std::size_t>(columnBytes[static_cast<std::size_t>(col - 1)]);
  if (plain[at] == ' ') return {};
  std::size_t b = plain.rfind(' ', at);
  b = b == std::string::npos ? 0 : b + 1;
  std::size_t e = plain.find(' ', at);
  if (e == std::string::npos) e = plain.size();
  // A prefix marks the first row of a line, so a word at its start cannot continue from the row
  // above.
  TouchesStart = b == 0 && l.PrefixLength == 0;
  TouchesEnd = e == plain.size();
  return plain.substr(b, e - b);
}

std::string TLineModel::WordAt(int Row, int X) const {
  if (TextCount() == 0) return {};
  Row = std::clamp(Row, 0, TextCount() - 1);
  bool touchesStart = false, touchesEnd = false;
  std::string word = WordInRow(Row, X, touchesStart, touchesEnd);
  if (word.empty()) return word;
  // A word broken by the wrap continues on the next row, which then starts
  // without a blank: an address is handed on whole.
  auto isCont = [this](int r) { return r < TextCount() && !Text(r).empty() && Text(r)[0] == ccContinue; };
  for (int r = Row + 1; touchesEnd && isCont(r); ++r) {
    TRowLayout l;
    LayoutRow(r, l);
    std::string plain = PlainText(l);
    std::size_t e = plain.find(' ');
    word += plain.substr(0, e);
    touchesEnd = e == std::string::npos;
  }
  // Row r must itself be a continuation before the end of the row above can belong to the word.
  for (int r = Row; touchesStart && isCont(r) && r > 0; --r) {
    TRowLayout l;
    LayoutRow(r - 1, l);
    std::string plain = PlainText(l);
    std::size_t b = plain.rfind(' ');
    b = b == std::string::npos ? 0 : b + 1;
    word.insert(0, plain.substr(b));
    touchesStart = b == 0 && l.PrefixLength == 0;
  }
  return word;
}

std::vector<TDisplayLine> TLineModel::SelectedLines(const TSelection& Sel) const {
  std::vector<TDisplayLine> out;
  if (!Sel.Active()) return out;
  const int last = std::min(Sel.EndLine, TextCount() - 1);
  for (int r = std::max(Sel.StartLine, 0); r <= last; ++r) {
    TRowLayout l;
    LayoutRow(r, l);
    // Byte where column Col starts (Before) or ends (!Before) in l.Shown.
    auto columnByte = [&l](int Col, bool Before) -> std::size_t {
      if (Col < 1) return 0;
      int col = 0;
      for (const TLayoutItem& it : l.Items) {
        if (!it.Printable()) continue;
        if (++col == Col) return static_cast<std::size_t>(Before ? it.Byte : it.Byte + it.ByteLen);
      }
      return l.Shown.size();
    };
    // Columns are 1-based and both ends are included. Codes in front of the start column are left
    // behind, while a start column below 1 takes the row from byte 0, codes included.
    std::size_t b = r == Sel.StartLine ? columnByte(Sel.StartCol, true) : 0;
    std::size_t e = r == Sel.EndLine ? columnByte(Sel.EndCol, false) : l.Shown.size();
    // Rows in which nothing is selected give no entry, so the result can have fewer lines than the
    // selection has rows.
    if (e <= b) continue;
    std::string text = l.Shown.substr(b, e - b);
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ccHilite || c == ccUrl; }),
               text.end());
    if (!text.empty()) out.push_back({std::move(text), l.Utf8});
  }
  return out;
}

}  // namespace vemba
