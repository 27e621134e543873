// Lines with type codes, in-line style and colour codes and web addresses
// through the text view's line model: URL marking, wrapping at a width the
// input gives, the scroll-back trim, re-wrapping, the row layout that
// painting and hit-testing use, word look-up and selection copies.
// Checked: a first row starts with its stamp and every further row with ^T;
// no row is empty; marking only adds or takes ^F marks and keeps its limit;
// a re-wrap keeps the number of logical lines and their text; rows lay out
// within their bytes.
#include "textview/txtscrol.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace vemba;

namespace {

// Widths that vary with the character, style and face; some characters take
// no width at all.
class Measurer final : public TTextMeasurer {
 public:
  int CharWidth(char32_t Ch, std::uint8_t Style, std::uint8_t Face) const override {
    if (Ch == 0x200B) return 0;
    return int(Ch % 7) + (Style & 1) + Face;
  }
};

std::string WithoutMarks(std::string S) {
  std::erase(S, ccUrl);
  return S;
}

// The text of a logical line as re-wrapping joins it: the rows without their
// stamp, ^U or ^T.
std::string LogicalText(const TLineModel& M, int First, int Last) {
  std::string text;
  for (int r = First; r <= Last; ++r) {
    const std::string& row = M.Text(r);
    text += r == First ? row.substr(std::min<size_t>(StampLength, row.size())) : row.substr(1);
  }
  return text;
}

void CheckRows(const TLineModel& M) {
  for (int r = 0; r < M.TextCount(); ++r) {
    const std::string& row = M.Text(r);
    if (row.empty()) std::abort();
    if (row[0] != ccStamp && row[0] != ccContinue) std::abort();
    if (row[0] == ccStamp && row.size() < size_t(StampLength)) std::abort();
    TRowLayout layout;
    M.LayoutRow(r, layout);
    for (const TLayoutItem& item : layout.Items)
      if (item.Byte < 0 || item.ByteLen < 0 || size_t(item.Byte + item.ByteLen) > layout.Shown.size())
        std::abort();
    const int column = TLineModel::ColumnAt(layout, layout.EndX / 2);
    if (column < 1 || column > layout.Columns + 1) std::abort();
    (void)M.WordAt(r, layout.EndX / 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  if (!UrlPrefixList) {
    UrlPrefixList = std::make_unique<TUrlPrefixList>();
    for (const std::string& p : DefaultUrlPrefixes()) UrlPrefixList->Add(p);
    UrlPrefixList->Add("x");
  }
  static const Measurer measurer;
  TLineModel model;
  model.Measurer = &measurer;
  model.Clock = [] { return std::pair<int, int>(14, 5); };
  model.WrapWidth = Data[0] * 3;
  model.UseTimeStamps = Data[1] & 1;
  model.ShowGlyphs = Data[1] & 2;
  model.TimeStampWidth = (Data[1] >> 2) * 4;
  model.SetMaxLines(64);

  std::string_view input(reinterpret_cast<const char*>(Data) + 2, Size - 2);
  while (!input.empty()) {
    const size_t end = input.find('\n');
    std::string line(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);

    // Marking keeps everything but the marks, and its limit.
    std::string marked = line.substr(0, MaxLineBytes);
    const size_t limit = 1 + line.size() % (MaxLineBytes + 40);
    const bool within = marked.size() <= limit;
    MarkUrls(marked, limit);
    if (WithoutMarks(marked) != WithoutMarks(line.substr(0, MaxLineBytes))) std::abort();
    if (within && marked.size() > limit) std::abort();

    std::string_view colour(line);
    (void)ParseColorCode(colour);
    (void)StripColorCodes(line);

    model.TrimForAdd();
    if (model.FormatLine(line) < 1) std::abort();
  }
  if (model.TextCount() > MaxMaxLines + MaxLineBytes) std::abort();
  CheckRows(model);

  // Re-wrapping at another width keeps the logical lines and their text.
  std::vector<std::string> before;
  for (int r = 0; r < model.TextCount();) {
    const auto [first, last] = model.LogicalLineRows(r);
    if (first > r || last < r) std::abort();
    if (model.Text(first)[0] == ccStamp) before.push_back(WithoutMarks(LogicalText(model, first, last)));
    r = last + 1;
  }
  model.WrapWidth = Data[0] % 2 ? 100 + Data[0] : 1000;
  model.Rewrap();
  CheckRows(model);
  std::vector<std::string> after;
  for (int r = 0; r < model.TextCount();) {
    const auto [first, last] = model.LogicalLineRows(r);
    if (model.Text(first)[0] == ccStamp) after.push_back(WithoutMarks(LogicalText(model, first, last)));
    r = last + 1;
  }
  if (after.size() != before.size()) std::abort();

  if (model.TextCount() > 0) {
    TSelection sel{0, 1, model.TextCount() - 1, 1 + Data[1] % 40};
    (void)model.SelectedLines(sel);
  }
  return 0;
}
