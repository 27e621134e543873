// The colour scheme in the connection profile, and the colour setup dialog
// driven through its real controls.

#include "textview/colors.h"
#include "textview/ui/colors.h"
#include "textview/ui/txtscrol.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vemba {
namespace {

// Gives each test a settings file named after itself. A file left by an earlier run is removed and
// the profile cache reset, so a test starts with no stored values.
struct ProfileFixture : ::testing::Test {
  std::string file;
  ProfileFixture() {
    file = SettingsPath(std::string("colors_") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
    std::remove(file.c_str());
    ResetProfileCache();
  }
  void Write(const std::string& Text) {
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the cache is reset and the next read sees it.
    std::ofstream(file, std::ios::binary) << Text;
    ResetProfileCache();
  }
  int KeyCount(const std::string& Section) {
    TStringList keys;
    TIniFile(file).ReadSection(Section, keys);
    return keys.Count();
  }
};

TEST_F(ProfileFixture, MissingSectionsGiveTheDefaultsAndSavingWritesEveryKey) {
  Write("[User]\nNick=me\n");
  const TColorScheme s = LoadColorScheme(file);
  EXPECT_EQ(s, TColorScheme());
  // As an unsigned 32-bit value this is 0x80000005: the high bit marks a system colour and the low
  // part is its index, 5.
  EXPECT_EQ(s.Background, -2147483643);
  EXPECT_EQ(s.TypeColors[mtJoin], clGreen);
  EXPECT_EQ(s.GlyphVariants[mtAction], 6);
  SaveColorScheme(file, s);
  EXPECT_EQ(KeyCount("Color"), 26 + 1);  // 26 colours and "ColorIgnore"
  EXPECT_EQ(KeyCount("Glyphs"), 18);
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("Color", "bkg", ""), "-2147483643");
  EXPECT_EQ(ini.ReadString("Color", "HTML Link", ""), std::to_string(clGreen));
  EXPECT_EQ(ini.ReadString("Color", "ColorIgnore", ""), "0");
  EXPECT_EQ(ini.ReadString("Glyphs", "IRCOpTag", ""), "7");
  // Normal text has no glyph key, unlike the 18 types counted above.
  EXPECT_FALSE(ini.ValueExists("Glyphs", "Normal"));
  // Saving rewrites its own sections and must leave the rest of the profile as it was.
  EXPECT_EQ(ini.ReadString("User", "Nick", ""), "me");
}

TEST_F(ProfileFixture, ValuesOutOfRangeAreClamped) {
  Write(
      "[Color]\nColorIgnore=7\nJoin=-5\nNotice=16777216\nPart=255\nbkg=-2147483633\nBold=-2147483000\n"
      "Nick=abc\n[Glyphs]\nJoin=12\nPart=-3\nKick=5\n");
  // Each bad value falls back by itself: one unreadable key does not spoil its neighbours. Notice
  // is 0x1000000, whose low 24 bits are 0, and bkg is 0x8000000F, system colour 15. Bold is
  // negative too, but its index would be 648, so the default stays.
  const TColorScheme s = LoadColorScheme(file);
  const TColorScheme d;
  EXPECT_EQ(s.ColorIgnore, 0);
  EXPECT_EQ(s.TypeColors[mtJoin], d.TypeColors[mtJoin]);  // no such system colour
  EXPECT_EQ(s.TypeColors[mtNotice], 0);                   // only the RGB bits count
  EXPECT_EQ(s.TypeColors[mtPart], clRed);
  EXPECT_EQ(s.Background, SystemColor(15));
  EXPECT_EQ(s.StyleColors[1], d.StyleColors[1]);
  EXPECT_EQ(s.TypeColors[mtNick], d.TypeColors[mtNick]);  // no number
  // Glyph variants are clamped to the nearest end of 0 to 7, so 12 gives 7 and -3 gives 0, whereas
  // a bad colour goes back to its default.
  EXPECT_EQ(s.GlyphVariants[mtJoin], 7);
  EXPECT_EQ(s.GlyphVariants[mtPart], 0);
  EXPECT_EQ(s.GlyphVariants[mtKick], 5);
  // 1 to 3 come through unchanged, which shows that the 7 above was reset to 0 rather than cut
  // down to the highest option.
  for (int ignore : {1, 2, 3}) {
    Write("[Color]\nColorIgnore=" + std::to_string(ignore) + "\n");
    EXPECT_EQ(LoadColorScheme(file).ColorIgnore, ignore);
  }
}

TEST_F(ProfileFixture, SavedSchemeLoadsBackIntoAView) {
  TColorScheme s;
  s.Background = clBlack;
  s.TypeColors[mtNormal] = clSilver;
  s.StyleColors[6] = clAqua;
  s.GlyphVariants[mtNotice] = 3;
  s.ColorIgnore = ciBackgrounds;
  TTextScroller view;
  view.SetColorScheme(s);
  SaveColors(view, file);
  // Without this the second view could be served from the cache, and the test would not prove that
  // the values reached the file.
  ResetProfileCache();
  TTextScroller other;
  LoadColors(other, file);
  EXPECT_EQ(other.GetColorScheme(), s);
}

// --- The dialog -----------------------------------------------------------

struct DialogFixture : ::testing::Test {
  // Holds a dialog that is never run modally: the tests set rows and send clicks to its controls
  // directly, then read the result from Scheme(). UrlPrefixList is shared between tests, so it is
  // reset before the scheme is loaded and again afterwards.
  TColorSetupDialog dialog;
  TColorScheme scheme;
  DialogFixture() {
    UrlPrefixList.reset();
    dialog.LoadScheme(scheme);
  }
  ~DialogFixture() override { UrlPrefixList.reset(); }
  void ChooseItem(int Row) { dialog.ColorLabelList->setCurrentRow(Row); }
  void ClickGrid(int Index) {
    const QPoint pt = dialog.ColorGrid1->CellRect(Index).center();
    QMouseEvent press(QEvent::MouseButtonPress, pt, dialog.ColorGrid1->mapToGlobal(pt), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, so the new scheme can be read on the next
    // line without pumping events.
    QCoreApplication::sendEvent(dialog.ColorGrid1, &press);
  }
};

TEST_F(DialogFixture, OpensWithTheListAndOneSampleLinePerTypeAndStyle) {
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Color Setup"));
  ASSERT_EQ(dialog.ColorLabelList->count(), 26);
  EXPECT_EQ(dialog.ColorLabelList->item(0)->text(), QStringLiteral("BackGround Color"));
  EXPECT_EQ(dialog.ColorLabelList->item(8)->text(), QStringLiteral("Channel Notices"));
  EXPECT_EQ(dialog.ColorLabelList->item(19)->text(), QStringLiteral("Normal Text"));
  EXPECT_EQ(dialog.ColorLabelList->item(25)->text(), QStringLiteral("HTML Link"));
  const TTextScroller& preview = *dialog.ColorSelector;
  EXPECT_TRUE(preview.ShowGlyphs());
  // One fewer than the 26 list rows, because the background has no sample line of its own.
  ASSERT_EQ(preview.TextCount(), 25);
  // The first eight characters of the line are skipped, so that the comparison starts at the
  // control code before the sample text.
  EXPECT_EQ(preview.Text(2).substr(8), "\x03This is Part text.");
  EXPECT_EQ(preview.Text(23).substr(8), "\x13\x1EThis is Bubble text.");
  EXPECT_NE(preview.Text(24).find("\x06http://"), std::string::npos);  // marked
  EXPECT_EQ(dialog.Scheme(), scheme);
  // For a person to look at.
  EXPECT_TRUE(dialog.grab().save(QStringLiteral(VEMBA32_BINARY_DIR "/color_setup.png")));
}

TEST_F(DialogFixture, GridChoiceSetsColourAndGlyphVariant) {
  struct Case {
    int Item, Grid;
    int Variant;  // of that type afterwards, -1: no type
  };
  // Item serves both as the list row and as the index into the type arrays. The expected variant
  // is the grid index modulo 8: cell 10 gives 2, cell 3 gives 3 and cell 15 gives 7.
  const Case cases[] = {{mtJoin, 10, 2}, {mtJoin, 3, 3}, {mtAway, 15, 7}};
  for (const Case& c : cases) {
    ChooseItem(c.Item);
    ClickGrid(c.Grid);
    const TColorScheme s = dialog.Scheme();
    EXPECT_EQ(s.TypeColors[static_cast<std::size_t>(c.Item)], ColorPalette[c.Grid]);
    EXPECT_EQ(s.GlyphVariants[static_cast<std::size_t>(c.Item)], c.Variant);
    EXPECT_EQ(dialog.ColorGrid1->Selected(), c.Grid);
  }
  // Kept to show that the choices below, for normal text, the background and a style, change a
  // colour only and leave the glyph variants alone.
  const auto variants = dialog.Scheme().GlyphVariants;
  ChooseItem(mtNormal);
  ClickGrid(4);
  EXPECT_EQ(dialog.Scheme().TypeColors[mtNormal], clRed);
  EXPECT_EQ(dialog.Scheme().GlyphVariants, variants);
  ChooseItem(0);
  ClickGrid(1);
  EXPECT_EQ(dialog.Scheme().Background, clBlack);
  ChooseItem(24);  // Bubble
  ClickGrid(13);
  // Style rows follow the type rows in the list, so row 24 lands in StyleColors[5].
  EXPECT_EQ(dialog.Scheme().StyleColors[5], clFuchsia);
  EXPECT_EQ(dialog.Scheme().GlyphVariants, variants);
}

TEST_F(DialogFixture, ItemShowsItsColourInTheGrid) {
  ChooseItem(mtNotice);  // maroon: ^C 5
  EXPECT_EQ(dialog.ColorGrid1->Selected(), 5);
  ChooseItem(25);  // HTML Link, green: ^C 3
  EXPECT_EQ(dialog.ColorGrid1->Selected(), 3);
  ChooseItem(0);  // the system window colour is not in the grid
  EXPECT_EQ(dialog.ColorGrid1->Selected(), -1);
}

TEST_F(DialogFixture, IgnoreGroupShowsTheValueThePreviewUses) {
  scheme.ColorIgnore = ciInvisibilities;
  dialog.LoadScheme(scheme);
  EXPECT_TRUE(dialog.IgnoreOptions->button(ciInvisibilities)->isChecked());
  scheme.ColorIgnore = 7;  // no such option: read as "None"
  dialog.LoadScheme(scheme);
  // The value handed back is corrected as well as the button, so an unknown number from a caller
  // is not passed on when the dialog is accepted.
  EXPECT_EQ(dialog.Scheme().ColorIgnore, ciNone);
  EXPECT_TRUE(dialog.IgnoreOptions->button(ciNone)->isChecked());
}

TEST_F(DialogFixture, IgnoreGroupSetsThePreview) {
  // click() goes through the button's signals as a user's click does, and the preview must follow
  // without OK being pressed.
  dialog.IgnoreOptions->button(ciBackgrounds)->click();
  EXPECT_EQ(dialog.ColorSelector->GetColorScheme().ColorIgnore, ciBackgrounds);
  EXPECT_EQ(dialog.IgnoreOptions->button(ciBackgrounds)->text(), QStringLiteral("Backgrounds"));
  dialog.IgnoreOptions->button(ciNone)->click();
  EXPECT_EQ(dialog.Scheme().ColorIgnore, ciNone);
}

// Runs Step on the open dialog as soon as the modal loop runs; a dialog
// left open is closed after a few seconds so the test cannot hang.
void WithOpenDialog(std::function<void(TColorSetupDialog&)> Step) {
  // Queued before the caller opens the dialog, so it fires inside the modal loop. Step is skipped
  // if the active modal widget is not a colour setup dialog.
  QTimer::singleShot(0, [Step] {
    if (auto* d = qobject_cast<TColorSetupDialog*>(QApplication::activeModalWidget())) Step(*d);
  });
  // Stays pending after Step has run. When it fires it rejects whichever colour setup dialog is
  // modal then, and does nothing if there is none.
  QTimer::singleShot(5000, [] {
    if (auto* d = qobject_cast<TColorSetupDialog*>(QApplication::activeModalWidget())) d->reject();
  });
}

TEST_F(ProfileFixture, ExecuteColorSetupOkKeepsAndCancelDropsTheEdit) {
  TColorScheme s;
  WithOpenDialog([](TColorSetupDialog& d) {
    d.ColorLabelList->setCurrentRow(mtKick);
    const QPoint pt = d.ColorGrid1->CellRect(9).center();
    QMouseEvent press(QEvent::MouseButtonPress, pt, d.ColorGrid1->mapToGlobal(pt), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d.ColorGrid1, &press);
    // The colour is changed before Cancel is clicked, so the scheme still equal to the defaults
    // below means that the edit was dropped.
    d.CancelBtn->click();
  });
  EXPECT_FALSE(ExecuteColorSetup(s));
  EXPECT_EQ(s, TColorScheme());

  // "Backgrounds" and OK: saved, it holds after a restart. The dialog is
  // centred on the screen (give or take a window frame) even when a small
  // window in a corner asks for it.
  QWidget owner;
  owner.setGeometry(0, 0, 160, 100);
  owner.show();
  // Starts far outside the tolerance: if the step never runs, the distance stays 2000 and the
  // check against 8 fails.
  QPoint offCentre(-1000, -1000);
  WithOpenDialog([&offCentre](TColorSetupDialog& d) {
    // Measured while the dialog is still open, before OK closes it. Capturing offCentre by
    // reference works because the step runs inside ExecuteColorSetup, while the variable is alive.
    offCentre = d.geometry().center() - d.screen()->availableGeometry().center();
    d.IgnoreOptions->button(ciBackgrounds)->click();
    d.OKBtn->click();
  });
  EXPECT_TRUE(ExecuteColorSetup(s, &owner));
  EXPECT_LE(offCentre.manhattanLength(), 8) << offCentre.x() << "," << offCentre.y();
  EXPECT_EQ(s.ColorIgnore, ciBackgrounds);
  TTextScroller view;
  view.SetColorScheme(s);
  SaveColors(view, file);
  // Stands in for a restart: the second view has to get the option from the saved file, not from
  // the cache.
  ResetProfileCache();
  TTextScroller restarted;
  LoadColors(restarted, file);
  EXPECT_EQ(restarted.GetColorScheme().ColorIgnore, ciBackgrounds);
}

}  // namespace
}  // namespace vemba
