/*
 * Parses up to ten percentage stops from text and draws list items whose tab characters jump to
 * those stops. SetTabPercentages stores the parsed stops and asks for a repaint; the delegate then
 * calls TabStopPixels on each paint, so the columns follow the list's current width. Once the
 * stops are used up, or if there are none, tabs advance by a default step taken from the font.
 */
#include "shell/ui/components/tablist.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include <cctype>

namespace vemba {
namespace {

const char* const RangeError = "Tab percentage values must be between 0 and 200";
const char* const OrderError = "Tab percentage values must be in increasing order";

// Draws an item's text with its tabs at the list's stops.
class TTabDelegate final : public QStyledItemDelegate {
 public:
  explicit TTabDelegate(TTabListBox* List) : QStyledItemDelegate(List), FList(List) {}

  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyleOptionViewItem opt(Option);
    initStyleOption(&opt, Index);
    QString text = opt.text;
    // With its text cleared, the style draws just the rest of the item, such as the selection, and
    // the pieces are drawn over it below.
    opt.text.clear();
    opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, P, opt.widget);
    std::vector<int> stops = FList->TabStopPixels();
    int defaultStop = std::max(1, opt.fontMetrics.averageCharWidth() * 8);
    P->save();
    P->setPen(
        opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    int x = opt.rect.left() + 2;
    std::size_t stop = 0;
    const QStringList parts = text.split(QLatin1Char('\t'));
    for (int i = 0; i < parts.size(); ++i) {
      if (i > 0) {
        int from = x - opt.rect.left();
        int next = 0;
        while (stop < stops.size() && stops[stop] <= from) ++stop;
        // With stops at 50 and 120, a tab at 60 goes to 120 and uses that stop up. With none left
        // and a default step of 56, a tab at 130 goes to 168.
        next = stop < stops.size() ? stops[stop++] : (from / defaultStop + 1) * defaultStop;
        x = opt.rect.left() + next;
      }
      QRect r(x, opt.rect.top(), opt.rect.right() - x, opt.rect.height());
      P->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
      x += opt.fontMetrics.horizontalAdvance(parts[i]);
    }
    P->restore();
  }

 private:
  TTabListBox* FList;
};

}  // namespace

std::array<int, 10> ParseTabPercentages(const std::string& Text) {
  std::array<int, 10> stops{};
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < Text.size()) {
    unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c == ',' || c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (!std::isdigit(c)) throw EOrderException(RangeError);
    long value = 0;
    while (i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i]))) {
      value = value * 10 + (Text[i] - '0');
      // Checking inside the digit loop keeps a long run of digits from overflowing value.
      if (value > 200) throw EOrderException(RangeError);
      ++i;
    }
    // An eleventh number is still checked for range, then parsing ends and whatever follows it is
    // ignored.
    if (count == stops.size()) break;
    if (count > 0 && value <= stops[count - 1]) throw EOrderException(OrderError);
    stops[count++] = static_cast<int>(value);
  }
  return stops;
}

std::string FormatTabPercentages(const std::array<int, 10>& Stops) {
  std::string out = std::to_string(Stops[0]);
  for (std::size_t i = 1; i < Stops.size() && Stops[i] != 0; ++i) out += ", " + std::to_string(Stops[i]);
  return out;
}

TTabListBox::TTabListBox(QWidget* Parent) : QListWidget(Parent) { setItemDelegate(new TTabDelegate(this)); }

void TTabListBox::SetTabPercentages(const std::string& Text) {
  // A throw from the parser leaves before the assignment, which is what keeps the old stops.
  FStops = ParseTabPercentages(Text);
  viewport()->update();
}

// A stop of p percent of the client width, through the dialog units the
// stops are counted in, comes to width * p / 100 pixels.
std::vector<int> TTabListBox::TabStopPixels() const {
  std::vector<int> px;
  int width = viewport()->width();
  for (std::size_t i = 0; i < FStops.size(); ++i) {
    if (i > 0 && FStops[i] == 0) break;
    // Two leading zeros mean that no stops are set, while "0, 50" keeps its 0 as a real first
    // stop.
    if (i == 0 && FStops[0] == 0 && FStops[1] == 0) break;
    px.push_back(width * FStops[i] / 100);
  }
  return px;
}

}  // namespace vemba
