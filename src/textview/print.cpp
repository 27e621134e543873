/*
 * Undoes the view's wrap and does it again in printer units. The view's own LayoutText and
 * ChooseRowCut decide the cuts, fed with a default scheme because colours have no effect on
 * widths; the page functions are plain arithmetic on the number of printed lines.
 */
#include "textview/print.h"

#include <algorithm>

namespace vemba {

std::vector<TDisplayLine> JoinLogicalLines(const std::deque<TDisplayLine>& Lines, int First, int Last) {
  std::vector<TDisplayLine> joined;
  const int count = static_cast<int>(Lines.size());
  First = std::max(First, 0);
  Last = std::min(Last, count - 1);
  for (int i = First; i <= Last;) {
    const TDisplayLine& head = Lines[static_cast<std::size_t>(i)];
    TDisplayLine line{head.Text.empty() ? std::string("-") : head.Text, head.Utf8};
    // A range may start in the middle of a logical line; its first row then carries a ^T, which is
    // dropped like those of the rows after it.
    if (!line.Text.empty() && line.Text[0] == ccContinue) line.Text.erase(0, 1);
    int j = i + 1;
    for (; j <= Last; ++j) {
      const std::string& t = Lines[static_cast<std::size_t>(j)].Text;
      if (t.empty() || t[0] != ccContinue) break;
      line.Text.append(t, 1);
    }
    joined.push_back(std::move(line));
    i = j;
  }
  return joined;
}

std::vector<std::string> WrapForPrinter(std::string_view Text, bool Utf8, int Width,
                                        const TTextMeasurer& Measurer) {
  const TColorScheme scheme;
  const TLayoutContext ctx{&scheme, &Measurer, 0};
  TLayoutState state = LineStartState(0, ctx);
  std::vector<TLayoutItem> items;
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  do {
    std::string_view rest = Text.substr(pos);
    const bool first = pieces.empty();
    int w = Width;
    if (first && !rest.empty() && static_cast<unsigned char>(rest[0]) < 32 && rest[0] != ccContinue)
      w -= PrintCodeIndent;
    w = std::max(w, 1);
    items.clear();
    // The probe measures the whole rest, while the real state later moves only over the bytes
    // kept, so bold opened in one piece still holds in the next.
    TLayoutState probe = state;
    const int endX = LayoutText(rest, Utf8, probe, ctx, 0, &items, w);
    const std::size_t cut = ChooseRowCut(items, endX, w);
    std::size_t cutByte = cut < items.size() ? static_cast<std::size_t>(items[cut].Byte) : rest.size();
    if (cutByte == 0) cutByte = rest.size();
    pieces.push_back((first ? std::string() : std::string(1, ccContinue)) +
                     std::string(rest.substr(0, cutByte)));
    LayoutText(rest.substr(0, cutByte), Utf8, state, ctx, 0, nullptr);
    pos += cutByte;
  } while (pos < Text.size());
  return pieces;
}

std::string PrintedText(std::string_view Line) {
  std::string out;
  if (!Line.empty() && static_cast<unsigned char>(Line[0]) < 32) out = "*** ";
  for (char c : Line)
    if (static_cast<unsigned char>(c) >= 32) out += c;
  return out;
}

int PrintPageCount(int Lines, int LinesPerPage) {
  if (LinesPerPage <= 0 || Lines <= 0) return 1;
  return std::max(1, (Lines + LinesPerPage - 1) / LinesPerPage);
}

std::pair<int, int> PageLineRange(int From, int To, int LinesPerPage, int Lines) {
  From = std::max(From, 1);
  To = std::max(To, From);
  // Worked out in 64 bits because To can be a huge page number. Pages 2 to 3 of 50 lines each,
  // with 120 lines in all, give 50 and 150, cut to [50, 120).
  const long long first = static_cast<long long>(From - 1) * LinesPerPage;
  const long long end = static_cast<long long>(To) * LinesPerPage;
  const int b = static_cast<int>(std::min<long long>(first, Lines));
  const int e = static_cast<int>(std::min<long long>(end, Lines));
  return {b, std::max(b, e)};
}

}  // namespace vemba
