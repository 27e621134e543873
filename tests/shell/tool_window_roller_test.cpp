// The roll-up button of every tool window that has one, clicked as the
// user does: the window shrinks to the strip holding the button, stays so
// while its layout settles, comes back to its height, and is unrolled
// before its placement is saved on closing.

#include "automation/bots.h"
#include "automation/ui/alias_window.h"
#include "automation/ui/events_form.h"
#include "channels/ui/favourites.h"
#include "platform/profile.h"
#include "server/ui/winroller.h"
#include "server/utility_ini.h"
#include "services/ui/dccfile_window.h"
#include "services/ui/extmap_form.h"
#include "services/ui/ident_form.h"
#include "services/ui/media_player.h"
#include "services/ui/url_catcher.h"

#include "main_windows_fixture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace vemba::test {
namespace {

// The cast is unchecked, so Form must be the very type that the same row's Open creates. As a
// plain function, each instance fits the table's function pointer.
template <class Form>
TWinRoller& RollerOf(QWidget* W) {
  return static_cast<Form*>(W)->WinRoller1;
}

struct RolledWindow {
  const char* Name;
  std::function<QWidget*()> Open;
  TWinRoller& (*Roller)(QWidget*);
  const char* Section;  // where the placement is kept; empty when it is not
};

// The events editor is given this record by pointer, so it lives outside the test and outlasts the
// window.
TEventSystemRec EditedEvents;

// The rows hold functions rather than windows, because the table is built before main() runs and a
// QWidget needs the QApplication first.
const RolledWindow Windows[] = {
    {"alias editor", [] { return ShowAliasEditor("", {}, "x.vaf"); }, RollerOf<TAliasWindow>, "AliasWindow"},
    {"events editor", [] { return ShowEventsEditor(nullptr, "", &EditedEvents, "x.ini"); },
     RollerOf<TEventsForm>, "EventsForm"},
    {"URL catcher", [] { return new TUrlCatcher; }, RollerOf<TUrlCatcher>, "UrlCatcher85"},
    {"ident server", [] { return new TIdentServerForm; }, RollerOf<TIdentServerForm>, "IdentServerForm"},
    {"DCC file sender", [] { return new TDCCFileWindow; }, RollerOf<TDCCFileWindow>, ""},
    {"extension map", [] { return new TDCCExtMapForm; }, RollerOf<TDCCExtMapForm>, "DCCExtMapForm"},
    {"media player", [] { return new TIrcMediaPlayer; }, RollerOf<TIrcMediaPlayer>, "IrcMediaPlayer"},
    {"favourite channels", [] { return new TChannelsFolderWindow(nullptr, "channels.ini"); },
     RollerOf<TChannelsFolderWindow>, "ChannelsFolderWindow"},
};

// One round of events can post further layout requests, so several rounds are run before a height
// is read.
void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class ToolWindowRollerTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveUtilityIni(); }
  void TearDown() override { RemoveUtilityIni(); }
};

TEST_F(ToolWindowRollerTest, TheButtonRollsEachWindowToItsCaptionAndTheClosedWindowIsSavedUnrolled) {
  for (const RolledWindow& w : Windows) {
    SCOPED_TRACE(w.Name);
    QPointer<QWidget> form = w.Open();
    ASSERT_TRUE(form);
    form->show();
    Settle();
    // Taken after settling, this is the height that both the unrolled window and the saved
    // placement are compared with.
    const int height = form->height();
    TWinRoller& roller = w.Roller(form);
    EXPECT_TRUE(roller.Enabled());
    ASSERT_TRUE(roller.Button()->isVisibleTo(form));

    QTest::mouseClick(roller.Button(), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(roller.Roller());
    EXPECT_EQ(form->height(), roller.RolledHeight()) << "the layout does not open it again";
    EXPECT_LT(form->height(), 2 * roller.Button()->height()) << "only the caption strip is left";
    EXPECT_TRUE(form->rect().contains(roller.Button()->geometry())) << "the way back down stays in reach";
    EXPECT_EQ(roller.Button()->arrowType(), Qt::DownArrow);

    QTest::mouseClick(roller.Button(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(roller.Roller());
    EXPECT_EQ(form->height(), height);

    // The window is left rolled up on purpose: closing it has to unroll it first, or the strip's
    // height would be saved.
    QTest::mouseClick(roller.Button(), Qt::LeftButton);
    ASSERT_TRUE(roller.Roller());
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A window that deletes itself on closing is already gone after the line above, so the
    // QPointer is null and this delete does nothing. For the others it runs the destructor that
    // saves. The roller reference is dead from here on.
    delete form.data();  // the windows that only hide on closing save at the program's end
    // An empty section name ends at its first character, so the placement check is skipped for the
    // DCC file sender.
    if (*w.Section) {
      TIniFile ini(UtilityIniName);
      EXPECT_EQ(ini.ReadInteger(w.Section, "bottom", 0) - ini.ReadInteger(w.Section, "top", 0), height)
          << "the placement keeps the unrolled height";
    }
  }
}

}  // namespace
}  // namespace vemba::test
