#pragma once
// A list box with a check box in front of every item.

#include <QListWidget>

#include <functional>

namespace vemba {

// One item's check state.
struct TCheck {
  bool Checked = false;
};

class TCheckListBox : public QListWidget {
 public:
  using TCheckEvent = std::function<void(TCheckListBox& Sender, int Index)>;

  explicit TCheckListBox(QWidget* Parent = nullptr);

  // An item whose state was never set is unchecked.
  TCheck Check(int Index) const;
  bool Checked(int Index) const { return Check(Index).Checked; }
  // A change redraws the box and fires OnCheck or OnUncheck.
  void SetChecked(int Index, bool On);
  // The check box of an item in the item's own coordinates (11 x 11 at 1, 1).
  static QRect CheckBoxRect(const QRect& ItemRect);

  TCheckEvent OnCheck, OnUncheck;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
};

}  // namespace vemba
