// The text view as a widget, offscreen: lines, scrolling, mouse selection
// and copying, clicks on web addresses, and painting checked on pixels.

#include "textview/ui/colors.h"
#include "textview/ui/txtscrol.h"

#include "platform/messages.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vemba {
namespace {

// Makes a one-character string of a code. Joined with +, it cannot run into the letters after it
// as a hex escape inside a literal can.
std::string C(int Code) { return std::string(1, static_cast<char>(Code)); }
// Goes first in a line, since the first byte of what AddLine gets is the message type.
const std::string N = C(mtNormal);

// A shown view with fixed font, clock and colours, plus helpers that turn rows and columns into
// pixels and send mouse events there. Tests think in rows and 1-based columns, and the helpers ask
// the view's own layout where those are.
struct ScrollerTest : ::testing::Test {
  TTextScroller view;
  ScrollerTest() {
    // The prefix list is a global that the view's address detection works from, so it is filled
    // before a test adds its lines.
    UrlPrefixList = std::make_unique<TUrlPrefixList>();
    for (const std::string& p : DefaultUrlPrefixes()) UrlPrefixList->Add(p);
    view.SetClock([] { return std::pair<int, int>{14, 5}; });
    view.resize(420, 200);
    // Widths and wrapping depend on the font, so it is set here and not left to the desktop's
    // default.
    view.SetTextFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    TColorScheme s;
    s.Background = clWhite;
    view.SetColorScheme(s);
    view.show();
    QApplication::processEvents();
  }
  // The global list is given up after each test, so aliases put into it by one test do not reach
  // the next.
  ~ScrollerTest() override { UrlPrefixList.reset(); }

  // Gives the middle of a row in viewport coordinates. The scroll position is in pixels: with
  // 16-pixel lines and position 320, row 20 lies at 320 - 320 + 8 = 8. A row scrolled off above
  // gives a negative y.
  int RowY(int Row) const {
    return Row * view.LineHeight() - view.VertScrollBar().Position() + view.LineHeight() / 2;
  }
  // The middle of a column (1-based) of a row.
  int ColumnX(int Row, int Col) const {
    // Only printable items are counted, so in-line codes take no column: in "third " followed by a
    // bold code and "bold", column 7 is the b. A column past the end gives a point 5 pixels behind
    // the row.
    TRowLayout l;
    view.Model().LayoutRow(Row, l);
    int col = 0;
    for (const TLayoutItem& it : l.Items)
      if (it.Printable() && ++col == Col) return it.X + it.Width / 2;
    return l.EndX + 5;
  }
  void Mouse(QEvent::Type Type, int X, int Y, Qt::MouseButton Button = Qt::LeftButton,
             Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    // As in Qt's own events, the held buttons include the pressed one on a press and no longer
    // include it on a release.
    Qt::MouseButtons buttons = Type == QEvent::MouseButtonPress || Type == QEvent::MouseMove
                                   ? Qt::MouseButtons(Button)
                                   : Qt::NoButton;
    // A move without a selection under way is a hover, so no button is held.
    if (Type == QEvent::MouseMove && !view.Selecting()) buttons = Qt::NoButton;
    QMouseEvent e(Type, QPointF(X, Y), view.viewport()->mapToGlobal(QPointF(X, Y)),
                  Type == QEvent::MouseMove ? Qt::NoButton : Button, buttons, Mods);
    // sendEvent returns after the view has handled the event, so a test can check the result on
    // the next line.
    QCoreApplication::sendEvent(view.viewport(), &e);
  }
  // The modifiers go with the release alone, as that is where the view decides whether to copy.
  void Drag(int Row0, int Col0, int Row1, int Col1, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, ColumnX(Row0, Col0), RowY(Row0));
    Mouse(QEvent::MouseMove, ColumnX(Row1, Col1), RowY(Row1));
    Mouse(QEvent::MouseButtonRelease, ColumnX(Row1, Col1), RowY(Row1), Qt::LeftButton, Mods);
  }
  QString Clipboard() const { return QGuiApplication::clipboard()->text(); }
  QImage Shot() { return view.viewport()->grab().toImage(); }
};

TEST_F(ScrollerTest, NewLinesFollowTheEndAndScrolledBackRowsStayPut) {
  view.SetMaxLines(64);
  for (int i = 0; i < 40; ++i) view.AddLine(N + "line" + std::to_string(i));
  auto& bar = view.VertScrollBar();
  // The bar counts pixels and not rows, so its range is the height of all 40 lines.
  EXPECT_EQ(bar.Range(), 40 * view.LineHeight());
  EXPECT_EQ(bar.Position(), bar.Maximum());
  EXPECT_GT(bar.Position(), 0);
  EXPECT_EQ(view.WordAtPoint(ColumnX(39, 1), RowY(39)), "line39");

  // Scrolled back, the old rows are trimmed from the top: what is on the
  // screen stays on the screen.
  bar.SetPosition(20 * view.LineHeight());
  const std::string top = view.WordAtPoint(ColumnX(20, 1), 1);
  EXPECT_EQ(top, "line20");
  for (int i = 40; i < 70; ++i) view.AddLine(N + "line" + std::to_string(i));
  // Seven of the 70 rows are gone, which makes line20 row 13. It stays on top only if the scroll
  // position came down by the height of seven rows as well.
  EXPECT_EQ(view.TextCount(), 63);
  EXPECT_EQ(view.WordAtPoint(ColumnX(0, 1), 1), top);
  EXPECT_LT(bar.Position(), bar.Maximum());

  view.ScrollToEnd();
  EXPECT_EQ(bar.Position(), bar.Maximum());
  view.Clear();
  EXPECT_EQ(view.TextCount(), 0);
  // An empty view has nothing to scroll, and asking for a word anywhere in it gives an empty
  // string.
  EXPECT_EQ(bar.Range(), 0);
  EXPECT_EQ(view.WordAtPoint(10, 10), "");
}

// When each paint of the view's viewport came, on one clock.
struct PaintLog : QObject {
  QElapsedTimer Clock;
  std::vector<qint64> At;
  PaintLog() { Clock.start(); }
  // A filter sees the event before the viewport does, so the time noted is the start of the paint.
  // Returning false lets the event go on; with true the view would not paint at all.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) At.push_back(Clock.elapsed());
    return false;
  }
};

// Lines arrive as the receive path hands them over: many per read, with the
// event loop run between reads. The view paints at most once per frame, not
// once per read, and the last lines are on the screen a frame later.
TEST_F(ScrollerTest, ABurstOfReadsPaintsAtMostOncePerFrame) {
  view.SetMaxLines(MaxMaxLines);
  // Paints still due from the fixture's setup are let through first, so the log holds only those
  // of the burst.
  test::PumpFor(3 * TextFrameMs);
  PaintLog log;
  view.viewport()->installEventFilter(&log);
  constexpr int Reads = 60, LinesPerRead = 30;
  qint64 lastAdd = 0;
  for (int r = 0; r < Reads; ++r) {
    for (int i = 0; i < LinesPerRead; ++i)
      view.AddLine(N + "read " + std::to_string(r) + " line " + std::to_string(i));
    // Taken after the lines are added and before events run, so a paint logged at this time or
    // later has the whole last read to show.
    lastAdd = log.Clock.elapsed();
    QCoreApplication::processEvents();
  }
  // A copy, because the log keeps growing while the events are pumped further down.
  const std::vector<qint64> during = log.At;
  ASSERT_FALSE(during.empty());
  // The one millisecond of slack allows for times kept in whole milliseconds.
  for (std::size_t i = 1; i < during.size(); ++i)
    EXPECT_GE(during[i] - during[i - 1], TextFrameMs - 1)
        << "paint " << i << " came too soon after the one before";
  // One paint for each full frame, and two more for the ends of the burst: with frames of 16 ms, a
  // burst of 100 ms may paint 6 + 2 = 8 times.
  EXPECT_LE(during.size(), std::size_t(lastAdd / TextFrameMs + 2)) << "in " << lastAdd << " ms";

  test::PumpFor(3 * TextFrameMs);
  EXPECT_GE(log.At.back(), lastAdd) << "the last read is painted";
  view.viewport()->removeEventFilter(&log);
  // The view was never scrolled back, so it has followed the end and its last row is on the
  // screen.
  EXPECT_EQ(view.WordAtPoint(ColumnX(view.TextCount() - 1, 1), RowY(view.TextCount() - 1)), "read");
}

TEST_F(ScrollerTest, ScrollMessagesAndThumbMoveOnlyOnRelease) {
  for (int i = 0; i < 60; ++i) view.AddLine(N + "row" + std::to_string(i));
  auto& bar = view.VertScrollBar();
  // Starting from the top makes the later positions plain sums of line heights and pages.
  bar.ScrollMessage(SB_TOP, 0);
  EXPECT_EQ(bar.Position(), 0);
  bar.ScrollMessage(SB_LINEDOWN, 0);
  EXPECT_EQ(bar.Position(), view.LineHeight());
  bar.ScrollMessage(SB_PAGEDOWN, 0);
  // A page is the full height of the viewport in pixels, with no line kept over from the page
  // before.
  EXPECT_EQ(bar.Position(), view.LineHeight() + view.viewport()->height());
  // The line up takes back the line down from before, which leaves exactly one page.
  bar.ScrollMessage(SB_LINEUP, 0);
  bar.ScrollMessage(SB_THUMBTRACK, 5);  // tracking moves nothing
  EXPECT_EQ(bar.Position(), view.viewport()->height());
  bar.ScrollMessage(SB_BOTTOM, 0);
  EXPECT_EQ(bar.Position(), bar.Maximum());
  bar.ScrollMessage(SB_THUMBPOSITION, 1 << 20);  // past 16 bits, clamped
  EXPECT_EQ(bar.Position(), bar.Maximum());

  QScrollBar* qbar = view.verticalScrollBar();
  // The same rule through Qt's scroll bar: while the slider is held down, a new slider position is
  // only pending, and letting go makes it the bar's value.
  qbar->setSliderDown(true);
  qbar->setSliderPosition(0);
  EXPECT_EQ(bar.Position(), bar.Maximum());
  qbar->setSliderDown(false);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(view.WordAtPoint(ColumnX(0, 1), 1), "row0");
}

TEST_F(ScrollerTest, DragSelectsAndCopiesToTheClipboard) {
  view.AddLine(N + "first line here");
  view.AddLine(C(2) + "joined the channel");
  view.AddLine(N + "third " + C(2) + "bold" + C(2) + " end");
  // Any copy would replace this text, so finding it again proves that nothing was copied.
  QGuiApplication::clipboard()->setText(QStringLiteral("sentinel"));

  // A click copies nothing.
  Mouse(QEvent::MouseButtonPress, ColumnX(0, 3), RowY(0));
  Mouse(QEvent::MouseButtonRelease, ColumnX(0, 3), RowY(0));
  EXPECT_EQ(Clipboard(), QStringLiteral("sentinel"));
  EXPECT_FALSE(view.Selecting());

  // From "line" on the first row to "b" of "bold": the release column lies
  // left of the press column, on a later row.
  Drag(0, 7, 2, 7);
  // "first " takes six columns, so column 7 starts "line". The middle row comes with its "***"
  // prefix because glyphs are off, and the bold code is copied along with the letter it precedes.
  EXPECT_EQ(Clipboard(), QString::fromStdString("line here\n***joined the channel\nthird " + C(2) + "b"));
  EXPECT_FALSE(view.Selection().Active());

  // On one row, from a column to a later one.
  Drag(0, 1, 0, 5);
  // Both end columns belong to the selection: 1 to 5 are the five letters of "first".
  EXPECT_EQ(Clipboard(), QStringLiteral("first"));

  // With glyphs the prefix is not part of the row.
  view.SetShowGlyphs(true);
  // Column 1 is now the j; with the prefix shown, the first three columns would be asterisks.
  Drag(1, 1, 1, 6);
  EXPECT_EQ(Clipboard(), QStringLiteral("joined"));
}

TEST_F(ScrollerTest, CtrlReleaseNeitherCopiesNorClicks) {
  view.AddLine(N + "go http://example.org/x now");
  int clicks = 0;
  view.OnURLClick = [&](TTextScroller*, std::string&, const std::vector<std::string>*) { ++clicks; };
  QGuiApplication::clipboard()->setText(QStringLiteral("sentinel"));
  Drag(0, 1, 0, 2, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), QStringLiteral("sentinel"));
  // Column 6 is inside the address, which starts at column 4 after "go ".
  const int x = ColumnX(0, 6), y = RowY(0);
  // The hand cursor proves that the point really is on an address, so the missing click below is
  // due to Ctrl and not to a bad position.
  Mouse(QEvent::MouseMove, x, y);
  EXPECT_EQ(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
  Mouse(QEvent::MouseButtonPress, x, y);
  Mouse(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(view.Selecting());
}

TEST_F(ScrollerTest, ClickOnAnAddressFiresWithTheWholeAddress) {
  auto aliases = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"/browse"});
  UrlPrefixList->Items[1].AliasList = aliases;  // "ftp://"
  view.AddLine(N + "see http://example.org/path?q=1 now");
  view.AddLine(C(14) + "likes ftp://files.example.org/pub");
  std::vector<std::string> urls;
  std::vector<std::vector<std::string>> lists;
  // The list may be null, which is recorded as an empty list. The address is copied, as the
  // handler gets only a reference to it.
  view.OnURLClick = [&](TTextScroller* Sender, std::string& Url, const std::vector<std::string>* List) {
    EXPECT_EQ(Sender, &view);
    urls.push_back(Url);
    lists.push_back(List ? *List : std::vector<std::string>{});
  };
  // Hovers before pressing, as a real mouse does, and presses and releases at the same point so
  // that no text is selected.
  auto click = [&](int Row, int Col) {
    const int x = ColumnX(Row, Col), y = RowY(Row);
    Mouse(QEvent::MouseMove, x, y);
    Mouse(QEvent::MouseButtonPress, x, y);
    Mouse(QEvent::MouseButtonRelease, x, y);
  };
  click(0, 10);
  click(1, 12);
  click(0, 2);  // ordinary text: no click, nothing copied
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], "http://example.org/path?q=1");
  EXPECT_TRUE(lists[0].empty());
  EXPECT_EQ(urls[1], "ftp://files.example.org/pub");
  EXPECT_EQ(lists[1], *aliases);
  // The last click was on ordinary text, so the hand cursor must be gone again.
  EXPECT_NE(view.viewport()->cursor().shape(), Qt::PointingHandCursor);

  // An address broken over rows by a narrow view still arrives whole.
  view.Clear();
  view.resize(160, 200);
  view.AddLine(N + "http://example.org/a/very/long/address/that/wraps");
  // Makes sure the address really was broken, or the click on row 1 would test nothing.
  ASSERT_GT(view.TextCount(), 1);
  // The click falls on a continuation row, so the view has to join the pieces before and after it
  // to report the address.
  click(1, 2);
  EXPECT_EQ(urls.back(), "http://example.org/a/very/long/address/that/wraps");
}

TEST_F(ScrollerTest, AnExceptionInAHandlerStaysInside) {
  std::string shown;
  SetExceptionHandler([&](const std::string& Message) { shown = Message; });
  view.AddLine(N + "http://example.org/");
  // The handler runs inside Qt's event delivery, which exceptions must not pass through. The view
  // has to catch this one and hand its text to the exception handler.
  view.OnURLClick = [](TTextScroller*, std::string&, const std::vector<std::string>*) {
    throw std::runtime_error("handler failed");
  };
  const int x = ColumnX(0, 3), y = RowY(0);
  Mouse(QEvent::MouseMove, x, y);
  Mouse(QEvent::MouseButtonPress, x, y);
  Mouse(QEvent::MouseButtonRelease, x, y);
  EXPECT_EQ(shown, "handler failed");
  // The hourglass of the click does not outlive the failed handler.
  EXPECT_NE(view.viewport()->cursor().shape(), Qt::WaitCursor);
  // The mouse state must be closed even though the handler threw, or the next move would go on
  // selecting.
  EXPECT_FALSE(view.Selecting());
  // The installed handler refers to the local string, so it must be taken out before the test
  // returns.
  SetExceptionHandler(nullptr);
}

// Lines of any bytes from a peer (codes, stray high bytes, address
// prefixes, over-long lines) while the view is resized, re-wrapped, switched
// between glyphs and prefixes, stamps on and off, every colour-code rule,
// selected, copied, hovered and painted at any scroll position: nothing
// reads or writes outside a line, and the rows keep their form.
TEST_F(ScrollerTest, AnyBytesSurviveEveryOperation) {
  // The fixed seed gives the same bytes and operations on each run, so a failure can be repeated.
  std::mt19937 rng(5150);
  // Gives 0 to N - 1. N here is the parameter, which hides the line prefix of the same name.
  auto any = [&rng](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
  bool rewrapped = false;
  for (int iter = 0; iter < 300; ++iter) {
    std::string line;
    // Counts pieces and not bytes: 0 gives an empty line, and a piece that is an address prefix
    // adds seven bytes.
    const int n = any(900);
    for (int i = 0; i < n; ++i) {
      // Of six equal chances, one is a control code, one an address prefix, one a space for
      // wrapping, and the other three any byte at all.
      switch (any(6)) {
        case 0:
          line += static_cast<char>(any(32));
          break;
        case 1:
          line += "http://";
          break;
        case 2:
          line += ' ';
          break;
        default:
          line += static_cast<char>(any(256));
      }
    }
    // No type byte is put in front, so the first byte of the line, where the type belongs, is
    // random too.
    view.AddLine(line);
    rewrapped = false;
    // Widths run from 5 to 404, so some are under the 100 pixels below which Rewrap does nothing.
    if (any(20) == 0) view.resize(5 + any(400), 20 + any(300));
    if (any(30) == 0) view.Rewrap(), rewrapped = true;
    if (any(25) == 0) view.SetShowGlyphs(any(2));
    if (any(25) == 0) view.SetUseTimeStamps(any(2));
    if (any(40) == 0) {
      TColorScheme s;
      s.ColorIgnore = static_cast<std::uint8_t>(any(4));
      view.SetColorScheme(s);
    }
    if (any(10) == 0) {
      // The points may lie outside the viewport or below the last row, as the view can be smaller
      // than 400 by 300.
      const int x = any(400), y = any(300);
      Mouse(QEvent::MouseMove, x, y);
      Mouse(QEvent::MouseButtonPress, x, y);
      Mouse(QEvent::MouseMove, any(400), any(300));
      Mouse(QEvent::MouseButtonRelease, any(400), any(300));
    }
    if (any(15) == 0) {
      // The position may be far past the end of the text, and the grab then paints at whatever
      // position results.
      view.VertScrollBar().SetPosition(any(100000));
      (void)Shot();
    }
  }
  // The row limit is not asked for when the last pass ended with a Rewrap; after a plain AddLine
  // the count must be below it. The flag is cleared with each new line, so only the last pass
  // matters.
  EXPECT_TRUE(rewrapped || view.TextCount() < view.MaxLines());
  for (int r = 0; r < view.TextCount(); ++r) {
    const std::string& t = view.Text(r);
    ASSERT_FALSE(t.empty());
    // Whatever came in, a stored row begins with one of two marker bytes, and a row marked 0x15
    // has at least eight bytes.
    ASSERT_TRUE(t[0] == '\x15' || t[0] == '\x14') << r;
    if (t[0] == '\x15') {
      ASSERT_GE(t.size(), 8u);
    }
  }
}

TEST_F(ScrollerTest, SettersKeepTheirRanges) {
  for (int i = 0; i < 10; ++i) view.AddLine(N + "x");
  view.BeginSelection(5, 5);
  EXPECT_TRUE(view.Selecting());
  // Changing the limit ends a selection that is still being dragged.
  view.SetMaxLines(64);
  EXPECT_FALSE(view.Selection().Active());
  EXPECT_FALSE(view.Selecting());
  // A limit of 1 is not taken over; 64 stays in force.
  view.SetMaxLines(1);
  EXPECT_EQ(view.MaxLines(), 64);

  // Rewrap does nothing on a view narrower than 100 pixels.
  view.Clear();
  view.resize(420, 200);
  view.AddLine(N + "some words that wrap when the view is narrow");
  ASSERT_EQ(view.TextCount(), 1);
  // One pixel below the limit. The same text does wrap at 120 pixels further down, so the single
  // row here is due to the limit and not to a text that fits.
  view.resize(99, 200);
  view.Rewrap();
  EXPECT_EQ(view.TextCount(), 1);
  view.resize(120, 200);
  view.Rewrap();
  EXPECT_GT(view.TextCount(), 1);
  EXPECT_EQ(view.VertScrollBar().Position(), view.VertScrollBar().Maximum());
  int resizes = 0;
  // Set only now, so the earlier size changes are not counted and one resize must give exactly one
  // call.
  view.OnResize = [&](TTextScroller*) { ++resizes; };
  view.resize(300, 150);
  EXPECT_EQ(resizes, 1);
}

// --- Pixels ---------------------------------------------------------------

// How many pixels of Img in Rect have colour C.
int CountColor(const QImage& Img, const QRect& Rect, const QColor& Color) {
  // QRect's bottom and right are the last row and column inside it, hence the <= in both loops.
  // Only exact matches count, so the blended edge pixels of anti-aliased letters are left out.
  int n = 0;
  for (int y = Rect.top(); y <= Rect.bottom(); ++y)
    for (int x = Rect.left(); x <= Rect.right(); ++x)
      if (Img.pixelColor(x, y).rgb() == Color.rgb()) ++n;
  return n;
}

TEST_F(ScrollerTest, JoinShowsGlyphAndShiftedTextOrItsPrefix) {
  view.AddLine(C(mtJoin) + "Nick joined");
  TRowLayout l;
  view.SetShowGlyphs(true);
  view.Model().LayoutRow(0, l);
  EXPECT_EQ(l.GlyphX, 2);
  // The glyph takes the place of the prefix and pushes the text 40 pixels to the right, from 2 to
  // 42.
  EXPECT_EQ(l.TextX, 42);
  EXPECT_EQ(l.GlyphCellX, 32);  // column 1
  EXPECT_EQ(l.GlyphCellY, 20);  // variant 2
  QImage img = Shot();
  const QRect glyph(2, 0, 32, view.LineHeight());
  EXPECT_GT(CountColor(img, glyph, QColor(0, 128, 0)), 3);  // the green arrow of row 2
  EXPECT_EQ(l.Items.front().Ch, U'N');

  view.SetShowGlyphs(false);
  view.Model().LayoutRow(0, l);
  // A glyph position of -1 stands for a row without a glyph, and the prefix becomes part of the
  // row's items.
  EXPECT_EQ(l.GlyphX, -1);
  EXPECT_EQ(l.TextX, 2);
  EXPECT_EQ(l.Items.front().Ch, U'*');
  EXPECT_EQ(l.Items.front().X, 2);
  img = Shot();
  // "***" in the Join colour, anti-aliased.
  int greenish = 0;
  for (int y = 0; y < view.LineHeight(); ++y)
    for (int x = 2; x < 34; ++x) {
      // Blended edges seldom have the exact colour, so a pixel counts when its green is more than
      // 40 above both red and blue.
      QColor c = img.pixelColor(x, y);
      if (c.green() > c.red() + 40 && c.green() > c.blue() + 40) ++greenish;
    }
  EXPECT_GT(greenish, 3);
}

TEST_F(ScrollerTest, ColorIgnoreDecidesRedOnRed) {
  // The literal is split after the code, as the digits behind it would otherwise be read as part
  // of the hex escape.
  view.AddLine(N +
               "\x03"
               "04,04text");
  TRowLayout l;
  view.Model().LayoutRow(0, l);
  const QRect run(l.Items[1].X, 0, l.EndX - l.Items[1].X, view.LineHeight());
  QImage img = Shot();
  // Red letters on a red ground leave the whole run one colour, so the count equals its area.
  EXPECT_EQ(CountColor(img, run, QColor(255, 0, 0)), run.width() * run.height());

  // Starts from the current scheme, so the white background set by the fixture is kept.
  TColorScheme s = view.GetColorScheme();
  s.ColorIgnore = ciInvisibilities;
  view.SetColorScheme(s);
  img = Shot();
  // No red at all may be left: the background colour is dropped together with the text colour.
  EXPECT_EQ(CountColor(img, run, QColor(255, 0, 0)), 0);
  EXPECT_GT(CountColor(img, run, QColor(0, 0, 0)), 5);  // Normal text on white
}

TEST_F(ScrollerTest, ContinuationRowAtTheTopIsPaintedInItsLinesColour) {
  view.resize(160, 60);
  view.AddLine(C(mtAction) + "waves at everybody in the channel again");
  // These rows give the view something to scroll, so that row 1 can be brought to the top.
  for (int i = 0; i < 5; ++i) view.AddLine(N + "x");
  ASSERT_GE(view.TextCount(), 3);
  view.VertScrollBar().SetPosition(view.LineHeight());  // row 1, a continuation, on top
  ASSERT_EQ(view.Text(1)[0], ccContinue);
  QImage img = Shot();
  // The row that carries the message type is scrolled off above, so the paint has to look back to
  // it to find the Action colour.
  EXPECT_GT(CountColor(img, QRect(0, 0, img.width(), view.LineHeight()), QColor(0, 128, 128)), 5);
}

TEST_F(ScrollerTest, SelectionFromTheStampColumnIsInvertedFromTheSeparatorOn) {
  view.SetUseTimeStamps(true);
  view.AddLine(N + "stamped text");
  view.BeginSelection(3, RowY(0));
  view.ExtendSelection(ColumnX(0, 7), RowY(0));
  // The press was in the stamp column, and the selection starts at the first text column instead.
  ASSERT_EQ(view.Selection().StartCol, 1);
  QImage img = Shot();
  const int tsw = view.TimeStampWidth();
  // The top pixel row of the line is background except where inverted.
  EXPECT_EQ(img.pixelColor(tsw - 6, 0).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(img.pixelColor(tsw + 3, 0).rgb(), QColor(Qt::black).rgb());
  Mouse(QEvent::MouseButtonRelease, ColumnX(0, 7), RowY(0));
  // The stamp is not copied, although the drag began on it.
  EXPECT_EQ(Clipboard(), QStringLiteral("stamped"));
}

TEST_F(ScrollerTest, ScreenshotOfEveryMessageType) {
  // The view has to be large enough to show all the lines at once, as the check at the end looks
  // for each type's colour in one picture.
  view.resize(640, 560);
  view.SetUseTimeStamps(true);
  view.SetShowGlyphs(true);
  TColorScheme s;
  view.SetColorScheme(s);
  for (int t = 1; t <= MessageTypeCount; ++t)
    view.AddLine(C(t) + "This is " + MessageTypeNames[t] + " text.");
  view.AddLine(N + C(ccBold) + "bold" + C(ccBold) + " " + C(ccItalics) + "italics" + C(ccItalics) + " " +
               C(ccUnderline) + "underlined" + C(ccUnderline) + " " + C(ccHilite) + "hilite" + C(ccHilite) +
               " " + C(ccBubble) + "bubble" + C(ccBubble) + " " + C(ccFixed) + "fixed" + C(ccFixed));
  view.AddLine(N +
               "\x03"
               "04red \x03"
               "02,08navy on yellow\x03 plain \x03"
               "12blue\x03 http://example.org/");
  // Characters of two, three and four bytes in UTF-8, with a bold run that has to carry over the
  // wrap.
  view.AddLine(N +
               "UTF-8: caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 and a long line that wraps around the right "
               "edge of the view onto a continuation row " +
               C(ccBold) + "in bold across the break" + C(ccBold));
  // Here 0xE9 is followed by a space and 0x80 stands alone, which is not valid UTF-8, unlike the
  // line before.
  view.AddLine(C(mtAction) + "Windows-1252: caf\xe9 \x80 5");
  view.SetShowGlyphs(false);
  view.SetShowGlyphs(true);
  // The selection is left open, because a release would copy it and clear it before the picture is
  // taken.
  view.BeginSelection(ColumnX(view.TextCount() - 1, 3), RowY(view.TextCount() - 1));
  view.ExtendSelection(ColumnX(view.TextCount() - 1, 12), RowY(view.TextCount() - 1));
  QImage img = view.grab().toImage();
  const QString path = QStringLiteral(VEMBA32_BINARY_DIR "/textview_screenshot.png");
  // The picture is kept in the build directory for a person to look at; the test itself judges
  // only that it was saved and that the colours occur.
  ASSERT_TRUE(img.save(path)) << path.toStdString();
  // Something of every type's colour is on the screen.
  for (int t = 1; t <= MessageTypeCount; ++t)
    EXPECT_GT(CountColor(img, img.rect(), ColorToQColor(DefaultTypeColors[t])), 0) << t;
}

}  // namespace
}  // namespace vemba
