/*
 * Paints text as cells copied from a strip of pre-drawn characters and moves it leftwards on a
 * timer. LoadCharacterSet makes or fetches the strip for the current style and sets the cell
 * geometry that the scroll and paint code divides by. ScrollTick changes the pixel offset and the
 * first character, then asks for a repaint; PaintText turns them into the visible characters and
 * paintEvent copies the matching cells. Scroll text, once there, takes the caption's place.
 */
#include "textview/ui/digital_panel.h"

#include "platform/messages.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>

#include <map>
#include <utility>

namespace vemba {

namespace {

const QColor DigitOn(0, 255, 255);  // aqua
const QColor DigitOff(0, 64, 64);   // a dark teal: the unlit segments

// One row of cells, Count characters from First, each drawn centred in
// its cell with Font.
QImage DrawStrip(int CellW, int CellH, int First, int Count, const QFont& Font, QColor Ink, QColor Paper) {
  QImage strip(CellW * Count, CellH, QImage::Format_RGB32);
  strip.fill(Paper);
  QPainter p(&strip);
  p.setFont(Font);
  p.setPen(Ink);
  for (int i = 0; i < Count; ++i) {
    const int code = First + i;
    if (code == ' ') continue;
    p.drawText(QRect(i * CellW, 0, CellW, CellH), Qt::AlignCenter, QString(QChar::fromLatin1(char(code))));
  }
  return strip;
}

}  // namespace

TDigitalPanel::TDigitalPanel(QWidget* Parent) : QFrame(Parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(false);
  resize(width(), 28);
  LoadCharacterSet();
}

TDigitalPanel::~TDigitalPanel() {
  // RestartTimer and ScrollTick both check this flag, so a late call neither makes a new timer nor
  // moves the text.
  FDestroying = true;
  FTimer.reset();
}

namespace {

// A style's drawn characters, shared by every panel of the process (the
// image is shared, never drawn into once made): drawing them is most of what
// a panel costs to create.
struct TCharacterSet {
  QImage Strip;
  int CellWidth = 0, CellHeight = 0, FirstCode = 0, CharCount = 0;
};

std::map<std::pair<int, QString>, TCharacterSet>& CharacterSets() {
  static std::map<std::pair<int, QString>, TCharacterSet> sets;
  return sets;
}

}  // namespace

void TDigitalPanel::LoadCharacterSet() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setBold(true);
  // The key is taken before the switch sets the pixel size, so a style finds its entry again as
  // long as the system's fixed font stays the same.
  const std::pair<int, QString> key(int(FDigitStyle), font.key());
  if (auto it = CharacterSets().find(key); it != CharacterSets().end()) {
    const TCharacterSet& set = it->second;
    FStrip = set.Strip;
    FCellWidth = set.CellWidth, FCellHeight = set.CellHeight;
    FFirstCode = set.FirstCode, FCharCount = set.CharCount;
    // An offset from a wider style can exceed the new cell: -12 is fine at 16 pixels but lies
    // below -8, so the text starts at a whole cell again.
    if (FOffset < -FCellWidth) FOffset = 0;
    return;
  }
  switch (FDigitStyle) {
    case TDigitStyle::ds16x20:
      FCellWidth = 16, FCellHeight = 20, FFirstCode = 32, FCharCount = 64;
      font.setPixelSize(18);
      FStrip = DrawStrip(FCellWidth, FCellHeight, FFirstCode, FCharCount, font, DigitOn, Qt::black);
      break;
    case TDigitStyle::ds08x13: {
      // An unlit digit in the place of "/", then "0".."9" lit over it.
      FCellWidth = 8, FCellHeight = 13, FFirstCode = '/', FCharCount = 11;
      font.setPixelSize(12);
      FStrip = QImage(FCellWidth * FCharCount, FCellHeight, QImage::Format_RGB32);
      FStrip.fill(Qt::black);
      QPainter p(&FStrip);
      p.setFont(font);
      for (int i = 0; i < FCharCount; ++i) {
        const QRect cell(i * FCellWidth, 0, FCellWidth, FCellHeight);
        p.setPen(DigitOff);
        p.drawText(cell, Qt::AlignCenter, QStringLiteral("8"));
        if (i > 0) {
          p.fillRect(cell, Qt::black);
          p.setPen(DigitOn);
          p.drawText(cell, Qt::AlignCenter, QString(QChar('0' + i - 1)));
        }
      }
      break;
    }
    case TDigitStyle::dsFont:
      FCellWidth = 8, FCellHeight = 20, FFirstCode = 32, FCharCount = 224;
      font.setBold(false);
      font.setPixelSize(14);
      // The pass through one bit per pixel leaves pure black and white without grey edges; the
      // strip then returns to the 32-bit format the other styles use.
      FStrip = DrawStrip(FCellWidth, FCellHeight, FFirstCode, FCharCount, font, Qt::black, Qt::white)
                   .convertToFormat(QImage::Format_Mono)
                   .convertToFormat(QImage::Format_RGB32);
      break;
  }
  CharacterSets()[key] = {FStrip, FCellWidth, FCellHeight, FFirstCode, FCharCount};
  if (FOffset < -FCellWidth) FOffset = 0;
}

void TDigitalPanel::SetDigitStyle(TDigitStyle Style) {
  FDigitStyle = Style;
  LoadCharacterSet();
  update();
}
void TDigitalPanel::SetFixedDigits(int Value) {
  FFixedDigits = Value;
  update();
}
void TDigitalPanel::SetScrollIncrement(int Pixels) {
  FScrollIncrement = Pixels;
  update();
}
void TDigitalPanel::SetAutoScroll(bool On) {
  FAutoScroll = On;
  RestartTimer();
}
void TDigitalPanel::SetScrollDelay(int Ms) {
  FScrollDelay = Ms;
  RestartTimer();
}
void TDigitalPanel::SetSmoothScroll(bool On) {
  FSmoothScroll = On;
  RestartTimer();
  update();
}
void TDigitalPanel::SetScrollPriority(TScrollPriority Priority) {
  // Ticks come on the UI thread from a precise timer; the priority is kept
  // for the owner's settings.
  FScrollPriority = Priority;
  RestartTimer();
  update();
}
void TDigitalPanel::SetAlignment(Qt::Alignment Align) {
  FAlignment = Align;
  update();
}
void TDigitalPanel::SetCaption(const std::string& Text) {
  FCaption = Text;
  update();
}

void TDigitalPanel::SetScrollText(const std::string& Source, std::unique_ptr<TStringList> Links) {
  std::string text = Source.substr(0, std::min(Source.size(), MaxScrollText));
  // Text ends at the first NUL; without one, find gives npos and the whole is kept. Even an empty
  // result sets the buffer, so the caption is no longer painted.
  FScrollBuffer = text.substr(0, text.find('\0'));
  FCurrent = 0;
  FOffset = 0;
  FLinks = std::move(Links);
  update();
}

void TDigitalPanel::RestartTimer() {
  // A change of a timer setting drops the old timer and builds a new one, which leaves the scroll
  // position as it was.
  FTimer.reset();
  if (!FAutoScroll || FDestroying) return;
  FTimer = std::make_unique<QTimer>();
  FTimer->setTimerType(Qt::PreciseTimer);
  FTimer->setInterval(std::max(1, FScrollDelay));
  QObject::connect(FTimer.get(), &QTimer::timeout, this, [this] { GuardedCall([this] { ScrollTick(); }); });
  FTimer->start();
}

int TDigitalPanel::CellIndex(unsigned char C) const {
  // In ds16x20 'A' (65) gives 33, while 'a' (97) gives 65, past the 64 cells, and falls to cell 0.
  const int index = int(C) - FFirstCode;
  return index < 0 || index >= FCharCount ? 0 : index;
}

QRect TDigitalPanel::InnerRect() const {
  const int bevel = frameWidth();
  return rect().adjusted(bevel, bevel, -bevel, -bevel);
}

std::string TDigitalPanel::PaintText() const {
  std::string text;
  if (FScrollBuffer) {
    text = FCurrent < FScrollBuffer->size() ? FScrollBuffer->substr(FCurrent) : std::string();
    // Only the cells that can show are needed.
    const std::size_t shown = std::size_t(std::max(0, width() / FCellWidth + 2));
    if (text.size() > shown) text.resize(shown);
    for (char& c : text)
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (FSmoothScroll) {
      text += ' ';
      const std::size_t pad = std::size_t(std::max(0, width() / 16 + 2));
      if (text.size() < pad) text.append(pad - text.size(), ' ');
    }
  } else {
    text = FCaption;
  }
  int cells = FFixedDigits;
  // Whole cells plus three: a 100-pixel panel with 16-pixel cells asks for 6 + 3 = 9, and
  // paintEvent drops what lies past the right edge.
  if (cells == -1) cells = width() / FCellWidth + 3;
  if (cells > 0) {
    if (FOffset != 0) ++cells;
    const std::size_t want = std::size_t(cells);
    if (text.size() < want) {
      // Centred text gets the odd blank on the right: 3 missing cells become 1 before and 2 after.
      const std::size_t missing = want - text.size();
      if (FAlignment & Qt::AlignLeft)
        text.append(missing, ' ');
      else if (FAlignment & Qt::AlignRight)
        text.insert(0, missing, ' ');
      else
        text = std::string(missing / 2, ' ') + text + std::string(missing - missing / 2, ' ');
    } else if (FFixedDigits > 0) {
      // Cutting needs a positive FFixedDigits: with 4 and no offset, "12345" becomes "1234". Under
      // 0 or -1 longer text is kept.
      text.resize(want);
    }
  }
  return text;
}

void TDigitalPanel::paintEvent(QPaintEvent* Event) {
  QFrame::paintEvent(Event);
  QPainter p(this);
  const QRect inner = InnerRect();
  p.fillRect(inner, Qt::black);
  p.setClipRect(inner);
  const std::string text = PaintText();
  const int y = (height() - FCellHeight) / 2;
  int x = inner.left() + FOffset;
  for (char c : text) {
    if (x > inner.right()) break;
    const int cell = CellIndex(static_cast<unsigned char>(c));
    p.drawImage(QPoint(x, y), FStrip, QRect(cell * FCellWidth, 0, FCellWidth, FCellHeight));
    x += FCellWidth;
  }
}

void TDigitalPanel::ScrollTick() {
  if (FDestroying) return;
  // Without a scroll text the first tick takes a copy of the caption, and that copy scrolls.
  if (!FScrollBuffer) FScrollBuffer = FCaption;
  FOffset -= FScrollIncrement;
  if (FOffset < -FCellWidth) {
    // With 16-pixel cells and a step of 5, -15 goes to -20, which becomes -4 with the next
    // character in front, so the picture moves on by just those 5 pixels.
    FOffset = -((-FOffset) % FCellWidth);
    ++FCurrent;
    if (FCurrent >= FScrollBuffer->size()) FCurrent = 0;
  }
  update();
}

}  // namespace vemba
