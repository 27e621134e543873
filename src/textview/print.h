#pragma once
// The printout's line model: a view's display lines joined into logical
// lines again, cut into printed lines by the view's wrap rule in the
// printer's measure, each shown without its codes, and the printed lines a
// page range covers. The printer itself is textview/ui/print.h's.

#include "textview/txtscrol.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemba {

// What a print job covers.
struct TPrintRange {
  enum TKind { All, Selection, Pages };
  TKind Kind = All;
  int From = 1, To = 1;  // pages, 1-based, for Pages
};

// The logical lines of display lines First..Last: each line with the ^T
// lines after it, each of those without its ^T; an empty line becomes "-".
std::vector<TDisplayLine> JoinLogicalLines(const std::deque<TDisplayLine>& Lines, int First, int Last);

// Extra room a printed line that starts with a code other than ^T leaves
// (the glyph column of the view).
inline constexpr int PrintCodeIndent = 40;

// Cuts Text into printed lines of at most Width device units measured by
// Measurer, with the view's word and character breaking; the first piece
// is PrintCodeIndent narrower when it starts with a code other than ^T, and
// every later piece starts with ^T.
std::vector<std::string> WrapForPrinter(std::string_view Text, bool Utf8, int Width,
                                        const TTextMeasurer& Measurer);

// A printed line as it goes on paper: its characters from code 32 up, after
// "*** " when it starts with a code (a stamp, a type code or ^T).
std::string PrintedText(std::string_view Line);

// pages = ceiling(Lines / LinesPerPage), at least 1.
int PrintPageCount(int Lines, int LinesPerPage);
// The printed lines [first, end) that pages From..To cover, never past Lines.
std::pair<int, int> PageLineRange(int From, int To, int LinesPerPage, int Lines);

}  // namespace vemba
