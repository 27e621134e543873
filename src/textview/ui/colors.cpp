/*
 * Lets the user edit a chat colour scheme against a live preview. The preview text view holds the
 * working scheme: each handler reads a copy from it, changes one value and sets the copy back.
 * Picking a list row selects the matching palette cell, and a press on a cell writes that colour
 * into the row's entry. LoadScheme has to run before the dialog is shown, since it fills the
 * preview and picks the first row. The caller's scheme is replaced only when the dialog is
 * accepted.
 */
#include "textview/ui/colors.h"

#include "platform/messages.h"
#include "textview/txtscrol.h"
#include "textview/ui/txtscrol.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vemba {

// Non-negative values carry their own red, green and blue; a negative one names a system colour in
// its low byte. A low byte of 5 gives QPalette::Base, while one missing from the table, such as 2,
// falls back to QPalette::Window. The application palette is read on every call, so a changed
// palette shows at the next paint.
QColor ColorToQColor(TColor Color) {
  if (Color >= 0) return QColor(ColorRed(Color), ColorGreen(Color), ColorBlue(Color));
  // System colours by their index.
  static const std::pair<int, QPalette::ColorRole> roles[] = {
      {1, QPalette::Dark},
      {4, QPalette::Window},
      {5, QPalette::Base},
      {7, QPalette::WindowText},
      {8, QPalette::Text},
      {12, QPalette::Mid},
      {13, QPalette::Highlight},
      {14, QPalette::HighlightedText},
      {15, QPalette::Button},
      {16, QPalette::Dark},
      {17, QPalette::PlaceholderText},
      {18, QPalette::ButtonText},
      {20, QPalette::Light},
      {21, QPalette::Shadow},
      {22, QPalette::Midlight},
      {23, QPalette::ToolTipText},
      {24, QPalette::ToolTipBase},
  };
  const int index = Color & 0xFF;
  const QPalette palette = QApplication::palette();
  for (const auto& [i, role] : roles)
    if (i == index) return palette.color(role);
  return palette.color(QPalette::Window);
}

// --- The colour grid ------------------------------------------------------

namespace {
constexpr int CellWidth = 36, CellHeight = 14;
}

TColorGrid::TColorGrid(QWidget* Parent) : QWidget(Parent) { setFixedSize(sizeHint()); }

QSize TColorGrid::sizeHint() const { return QSize(CellWidth + 4, 16 * CellHeight + 4); }

// Cells stack downwards without gaps inside a 2-pixel margin: index 3 starts at y = 2 + 3 * 14 =
// 44. Painting and hit-testing both use this, so a press lands on the cell that is seen there.
QRect TColorGrid::CellRect(int Index) const {
  return QRect(2, 2 + Index * CellHeight, CellWidth, CellHeight);
}

// An index outside 0..15 clears the selection. OnChange is not called, so the dialog can show a
// row's colour here without that counting as an edit.
void TColorGrid::SetSelected(int Index) {
  FSelected = Index >= 0 && Index < 16 ? Index : -1;
  update();
}

void TColorGrid::paintEvent(QPaintEvent*) {
  GuardedCall([&] {
    QPainter p(this);
    for (int i = 0; i < 16; ++i) {
      const QRect r = CellRect(i).adjusted(1, 1, -1, -1);
      p.fillRect(r, ColorToQColor(ColorPalette[i]));
      p.setPen(palette().color(QPalette::Dark));
      // drawRect with a thin pen covers one pixel more than the rectangle's width and height,
      // hence the extra -1.
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    // Drawn after all the cells, because the 2-pixel frame would otherwise be partly painted over
    // by the next cell.
    if (FSelected >= 0) {
      p.setPen(QPen(palette().color(QPalette::WindowText), 2));
      p.drawRect(CellRect(FSelected).adjusted(0, 0, -1, -1));
    }
  });
}

void TColorGrid::mousePressEvent(QMouseEvent* Event) {
  GuardedCall([&] {
    if (Event->button() != Qt::LeftButton) return;
    for (int i = 0; i < 16; ++i)
      if (CellRect(i).contains(Event->position().toPoint())) {
        // The selection moves before the callback runs. A press in the margin matches no cell and
        // changes nothing.
        SetSelected(i);
        if (OnChange) OnChange(i);
        return;
      }
  });
}

// --- The dialog -----------------------------------------------------------

namespace {
// ColorLabelList: 0 background, 1..19 the types, 20..25 the styles.
constexpr int FirstStyleItem = MessageTypeCount + 1;
constexpr int ItemCount = FirstStyleItem + StyleCount;

// Maps a list row to its scheme entry; Item must be in 0..ItemCount-1. Styles count from 1, so row
// 20 reads StyleColors[1] and row 25 reads StyleColors[6].
TColor ItemColor(const TColorScheme& S, int Item) {
  if (Item == 0) return S.Background;
  if (Item < FirstStyleItem) return S.TypeColors[static_cast<std::size_t>(Item)];
  return S.StyleColors[static_cast<std::size_t>(Item - FirstStyleItem + 1)];
}
}  // namespace

TColorSetupDialog::TColorSetupDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Color Setup"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  ColorLabelList = new QListWidget(this);
  ColorLabelList->setObjectName(QStringLiteral("ColorLabelList"));
  // The order of insertion matters: the row number is the item number that ItemColor and
  // ColorGrid1Change turn into an array index.
  ColorLabelList->addItem(QStringLiteral("BackGround Color"));
  for (int i = 1; i <= MessageTypeCount; ++i)
    ColorLabelList->addItem(QString::fromLatin1(MessageTypeNames[i]));
  for (int i = 1; i <= StyleCount; ++i) ColorLabelList->addItem(QString::fromLatin1(StyleNames[i]));
  ColorLabelList->setFixedWidth(150);

  ColorGrid1 = new TColorGrid(this);
  ColorGrid1->setObjectName(QStringLiteral("ColorGrid1"));

  auto* ignoreBox = new QGroupBox(QStringLiteral("Ignore"), this);
  ignoreBox->setObjectName(QStringLiteral("IgnoreOptions"));
  IgnoreOptions = new QButtonGroup(this);
  auto* ignoreLayout = new QVBoxLayout(ignoreBox);
  const char* const ignoreNames[] = {"None", "Color Codes", "Backgrounds", "Invisibilities"};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(ignoreNames[i]), ignoreBox);
    // The button id is the ColorIgnore value itself, so the order of the names fixes what each
    // choice stores.
    IgnoreOptions->addButton(b, i);
    ignoreLayout->addWidget(b);
  }
  IgnoreOptions->button(0)->setChecked(true);

  ColorSelector = new TTextScroller(this);
  ColorSelector->setObjectName(QStringLiteral("ColorSelector"));
  ColorSelector->setFixedSize(360, 240);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);

  auto* right = new QVBoxLayout;
  right->addWidget(ignoreBox);
  right->addWidget(ColorSelector);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  right->addLayout(buttons);
  auto* top = new QHBoxLayout(this);
  top->addWidget(ColorLabelList);
  top->addWidget(ColorGrid1, 0, Qt::AlignTop);
  top->addLayout(right);
  // Ties the dialog to its layout's size hint, so the user cannot resize it.
  top->setSizeConstraint(QLayout::SetFixedSize);

  connect(ColorLabelList, &QListWidget::currentRowChanged, this,
          [this](int) { GuardedCall([this] { ColorLabelListClick(); }); });
  // Needs no GuardedCall of its own, as the grid's mouse handler already makes this call inside
  // one.
  ColorGrid1->OnChange = [this](int Index) { ColorGrid1Change(Index); };
  // idClicked comes from clicks and not from setChecked, so LoadScheme can set the button without
  // writing to the scheme.
  connect(IgnoreOptions, &QButtonGroup::idClicked, this,
          [this](int Id) { GuardedCall([this, Id] { IgnoreOptionsClick(Id); }); });
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TColorSetupDialog::LoadScheme(const TColorScheme& Scheme) {
  // The sample address below is marked only with "http://" in the list.
  if (!UrlPrefixList) {
    // The list is global and outlives the dialog; one that already exists is used as it stands.
    UrlPrefixList = std::make_unique<TUrlPrefixList>();
    for (const std::string& p : DefaultUrlPrefixes()) UrlPrefixList->Add(p);
  }
  ColorSelector->SetShowGlyphs(true);
  ColorSelector->SetTextFont(QFont(QStringLiteral("Arial"), 9));
  ColorSelector->SetMaxLines(MaxMaxLines);
  // Must come before the ignore value is read back below, since that value is taken from the
  // preview and not from the argument.
  ColorSelector->SetColorScheme(Scheme);
  // The preview's value: an out-of-range one has been read as 0.
  if (QAbstractButton* b = IgnoreOptions->button(ColorSelector->GetColorScheme().ColorIgnore))
    b->setChecked(true);
  // Empties the preview so that a second load does not append the samples again.
  ColorSelector->Clear();
  for (int i = 1; i <= MessageTypeCount; ++i)
    ColorSelector->AddLine(std::string(1, static_cast<char>(i)) + "This is " + MessageTypeNames[i] +
                           " text.");
  // Stops one short of StyleCount, so the last style gets no line here; the address line follows
  // instead.
  for (int i = 1; i < StyleCount; ++i)
    ColorSelector->AddLine(std::string(1, static_cast<char>(mtNormal)) + StyleCodeChar(i) + "This is " +
                           StyleNames[i] + " text.");
  ColorSelector->AddLine(std::string(1, static_cast<char>(mtNormal)) +
                         "This is an HTML Link: http://www.example.org/");
  ColorSelector->VertScrollBar().SetPosition(0);
  ColorLabelList->setCurrentRow(0);
  // Called directly as well, because setCurrentRow emits nothing when row 0 is already current,
  // and the grid would keep the selection of the earlier scheme.
  ColorLabelListClick();
}

TColorScheme TColorSetupDialog::Scheme() const { return ColorSelector->GetColorScheme(); }

void TColorSetupDialog::ColorLabelListClick() {
  const int item = ColorLabelList->currentRow();
  if (item < 0 || item >= ItemCount) return;
  const TColor c = ItemColor(ColorSelector->GetColorScheme(), item);
  const TColor* found = std::find(std::begin(ColorPalette), std::end(ColorPalette), c);
  // A colour that is not in the palette, such as a system colour, leaves the grid with no
  // selection instead of a near match.
  ColorGrid1->SetSelected(
      found == std::end(ColorPalette) ? -1 : static_cast<int>(found - std::begin(ColorPalette)));
}

void TColorSetupDialog::ColorGrid1Change(int Index) {
  const int item = ColorLabelList->currentRow();
  if (item < 0 || item >= ItemCount || Index < 0 || Index >= 16) return;
  TColorScheme s = ColorSelector->GetColorScheme();
  const TColor c = ColorPalette[Index];
  if (item == 0) {
    s.Background = c;
  } else if (item < FirstStyleItem) {
    s.TypeColors[static_cast<std::size_t>(item)] = c;
    // Types that have a glyph also change its variant with the colour; the remainder keeps the
    // variant below GlyphVariantCount for all 16 palette indexes.
    if (item <= GlyphTypeCount) s.GlyphVariants[static_cast<std::size_t>(item)] = Index % GlyphVariantCount;
  } else {
    s.StyleColors[static_cast<std::size_t>(item - FirstStyleItem + 1)] = c;
  }
  ColorSelector->SetColorScheme(s);
  // repaint draws at once, where update would wait for the event loop.
  ColorSelector->viewport()->repaint();
}

void TColorSetupDialog::IgnoreOptionsClick(int Index) {
  TColorScheme s = ColorSelector->GetColorScheme();
  s.ColorIgnore = static_cast<std::uint8_t>(std::clamp(Index, 0, 3));
  ColorSelector->SetColorScheme(s);
}

// Runs the dialog modally. Returns false and leaves Scheme untouched when it is cancelled or
// closed.
bool ExecuteColorSetup(TColorScheme& Scheme, QWidget* Parent) {
  TColorSetupDialog dialog(Parent);
  dialog.LoadScheme(Scheme);
  // Centred on the screen, not over the window that asked for it (a moved
  // dialog is not placed again when it is shown).
  dialog.ensurePolished();
  // The size has to be settled first, since the centring below subtracts the middle of the
  // dialog's own rectangle.
  dialog.adjustSize();
  if (const QScreen* screen = Parent ? Parent->screen() : dialog.screen())
    dialog.move(screen->availableGeometry().center() - dialog.rect().center());
  if (dialog.exec() != QDialog::Accepted) return false;
  Scheme = dialog.Scheme();
  return true;
}

}  // namespace vemba
