#pragma once
// TTrackBar: the slider of the forms. Beside the position it keeps a
// selection range, SelStart..SelEnd in the slider's own values, drawn as a
// highlighted band along the groove between the two positions, under the
// handle. An empty or reversed range draws nothing.

#include <QSlider>

namespace vemba {

class TTrackBar : public QSlider {
 public:
  explicit TTrackBar(Qt::Orientation Orientation, QWidget* Parent = nullptr);

  int SelStart() const { return FSelStart; }
  int SelEnd() const { return FSelEnd; }
  void SetSelStart(int Value);
  void SetSelEnd(int Value);
  // Where the band is drawn, in the widget's coordinates; empty when the
  // range is.
  QRect SelectionRect() const;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  // The centre of the handle along the groove when it stands at Value.
  int CentreOf(int Value) const;

  int FSelStart = 0, FSelEnd = 0;
};

}  // namespace vemba
