#pragma once
// TDigitalPanel: text in large LED-style character cells from a strip of
// character images, fixed or scrolling from right to left. The media
// player shows its times and names in it; the channel MOTD panel scrolls
// fetched pages through it.

#include "platform/strings.h"

#include <QFrame>
#include <QImage>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vemba {

enum class TDigitStyle { ds16x20, ds08x13, dsFont };
enum class TScrollPriority { spHighest, spHigher, spNormal, spLower, spLowest, spIdle };

class TDigitalPanel : public QFrame {
 public:
  explicit TDigitalPanel(QWidget* Parent = nullptr);
  ~TDigitalPanel() override;

  // The scroll buffer holds at most this many characters.
  static constexpr std::size_t MaxScrollText = 65000;

  TDigitStyle DigitStyle() const { return FDigitStyle; }
  void SetDigitStyle(TDigitStyle Style);
  int FixedDigits() const { return FFixedDigits; }
  void SetFixedDigits(int Value);  // 0: the text's length, -1: fill the width, N: N cells
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool On);
  int ScrollDelay() const { return FScrollDelay; }
  void SetScrollDelay(int Ms);
  int ScrollIncrement() const { return FScrollIncrement; }
  void SetScrollIncrement(int Pixels);
  bool SmoothScroll() const { return FSmoothScroll; }
  void SetSmoothScroll(bool On);
  TScrollPriority ScrollPriority() const { return FScrollPriority; }
  void SetScrollPriority(TScrollPriority Priority);
  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment Align);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Text);
  // The owner's list handed over with the scroll text; the panel owns it.
  TStringList* Links() const { return FLinks.get(); }

  // The whole of Source (at most MaxScrollText characters) becomes the
  // scroll text from its first character; Links replaces the old list.
  void SetScrollText(const std::string& Source, std::unique_ptr<TStringList> Links);

  // The cell geometry of the current style.
  int CellWidth() const { return FCellWidth; }
  int CellHeight() const { return FCellHeight; }
  // The strip cell that shows character C (0, the blank, for a character
  // outside the set).
  int CellIndex(unsigned char C) const;
  // The characters of the next paint, in cells, and where the first is drawn.
  std::string PaintText() const;
  int PixelOffset() const { return FOffset; }
  std::size_t CurrentCharacter() const { return FCurrent; }
  const QImage& Strip() const { return FStrip; }
  bool Scrolling() const { return FTimer && FTimer->isActive(); }
  // One step of the scroll timer.
  void ScrollTick();

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void LoadCharacterSet();
  void RestartTimer();
  QRect InnerRect() const;

  TDigitStyle FDigitStyle = TDigitStyle::ds16x20;
  int FFixedDigits = 0;
  bool FAutoScroll = false;
  int FScrollDelay = 250;
  int FScrollIncrement = 1;
  bool FSmoothScroll = false;
  TScrollPriority FScrollPriority = TScrollPriority::spNormal;
  Qt::Alignment FAlignment = Qt::AlignHCenter;
  std::string FCaption;
  std::unique_ptr<TStringList> FLinks;

  QImage FStrip;
  int FCellWidth = 16, FCellHeight = 20, FFirstCode = 32, FCharCount = 64;
  std::optional<std::string> FScrollBuffer;
  std::size_t FCurrent = 0;
  int FOffset = 0;
  std::unique_ptr<QTimer> FTimer;
  bool FDestroying = false;
};

}  // namespace vemba
