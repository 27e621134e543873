/*
 * Drives the favourite channels window through its real widgets and reads channels.ini back to see
 * what was kept. The window holds the shown folder's channels and writes them when another folder
 * is selected or the window closes. The tests therefore close it, send the deferred deletes and
 * reset the profile cache before they trust what they read. A router set by the fixture names the
 * current server window, which is where Join and Who send their commands.
 */
#include "channels/ui/favourites.h"

#include "platform/messages.h"
#include "platform/profile.h"
#include "server/servwin_form_fixture.h"
#include "server/ui/netexplorer_properties.h"
#include "support/modal_answer.h"
#include "support/recording_help.h"
#include "support/settings_folder.h"

#include <QLineEdit>
#include <QPushButton>

namespace vemba {
namespace {

// A channel's value is its name, a blank and its description: "#games Games and more" gives
// "#games" and "Games and more". In Fun the channels are stored out of order, and "#alone" has no
// description.
const char* const ChannelsIni =
    "[Groups]\nCount=2\n1=Fun\n2=Work\n"
    "[Fun]\nCount=2\n1=#games Games and more\n2=#alone\n"
    "[Work]\nCount=1\n1=#office Desk talk\n";

// The router's current window: the form's server window.
class CurrentServerRouter final : public TMessageRouter {
 public:
  // Null stands for no current server window: CurrentWindow then returns null too.
  TServerWindow* Server = nullptr;
  QObject Window;  // the server window's form, as the frame would name it
  QObject* CurrentWindow() override { return Server ? &Window : nullptr; }
  TRouteTarget WindowKind(QObject* W) override { return W ? TRouteTarget{false, Server} : TRouteTarget{}; }
};

std::vector<std::string> Folders(const TChannelsFolderWindow& W) {
  std::vector<std::string> names;
  for (int i = 0; i < W.ChannelGroups->count(); ++i)
    names.push_back(W.ChannelGroups->item(i)->text().toStdString());
  return names;
}
// A row is the name and the description with a bar between them, so a channel without a
// description ends in the bar, as "#alone|".
std::vector<std::string> Shown(const TChannelsFolderWindow& W) {
  std::vector<std::string> rows;
  for (int i = 0; i < W.Channels->topLevelItemCount(); ++i)
    rows.push_back(W.Channels->topLevelItem(i)->text(0).toStdString() + "|" +
                   W.Channels->topLevelItem(i)->text(1).toStdString());
  return rows;
}
// Rows shift when folders are added or deleted, so the tests find a folder by its name; -1 means
// it is not there.
int FolderRow(const TChannelsFolderWindow& W, const std::string& Name) {
  for (int i = 0; i < W.ChannelGroups->count(); ++i)
    if (W.ChannelGroups->item(i)->text().toStdString() == Name) return i;
  return -1;
}

// Has to be called before the click that opens the dialog. The strings are captured by value
// because the answer runs after this function has returned.
void AnswerChannel(const std::string& Name, const std::string& Description) {
  test::AnswerModal<TPropertiesDialog>([=](TPropertiesDialog& d) {
    d.Edit1->setText(QString::fromStdString(Name));
    d.Edit2->setText(QString::fromStdString(Description));
    d.OKBtn->click();
  });
}

class FavouritesTest : public test::ServerFormTest {
 protected:
  test::TSettingsFolder Folder;
  CurrentServerRouter Router;
  void SetUp() override {
    ServerFormTest::SetUp();
    // The file is in place before any window is opened, since the window reads its folders from
    // it.
    Folder.Write("channels.ini", ChannelsIni);
    Router.Server = &Form->Server();
    SetMessageRouter(&Router);
  }
  void TearDown() override {
    // Closing only schedules the window's deletion, so the posted deletes are sent at once, while
    // the router and the server form still exist. The rename function is put back here as well,
    // for a test that ended before doing so itself.
    if (TChannelsFolderWindow* w = FavouriteChannelsWindow()) w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMessageRouter(nullptr);
    SetRenameFunctionForTests(nullptr);
    ServerFormTest::TearDown();
  }
};

TEST_F(FavouritesTest, ShowsTheFoldersAndJoinsOrListsTheSelectedChannelOnTheCurrentConnection) {
  LogOn();
  TChannelsFolderWindow* w = ShowFavouriteChannels(nullptr);
  EXPECT_EQ(ShowFavouriteChannels(nullptr), w) << "one window, shown again";
  EXPECT_EQ(w->windowTitle(), "Favorite Places");
  EXPECT_EQ(Folders(*w), (std::vector<std::string>{"Fun", "Work"}));
  EXPECT_EQ(w->SelectedFolder(), "Fun");
  EXPECT_EQ(Shown(*w), (std::vector<std::string>{"#alone|", "#games|Games and more"}));
  EXPECT_FALSE(w->JoinBtn->isEnabled());
  // The window shows the channels sorted, so row 1 is "#games", although the file lists it first.
  // Join is enabled only once a channel is selected.
  w->Channels->setCurrentItem(w->Channels->topLevelItem(1));
  ASSERT_TRUE(w->JoinBtn->isEnabled());
  w->JoinBtn->click();
  w->WhoBtn->click();
  // The timer's handler is called by hand, so the queued commands go out without waiting.
  for (int i = 0; i < 4; ++i) Form->Server().NoFloodTimerTimer();
  EXPECT_EQ(Link().Sent, "JOIN #games\r\nWHO #games\r\n");
  w->grab().save(QString(VEMBA32_BINARY_DIR) + "/favourite_channels.png");

  // Help opens the window's topic.
  test::RecordingHelp help;
  w->HelpBtn->click();
  EXPECT_EQ(help.Contexts, std::vector<int>{hcFavouriteChannels});

  // With no server window current nothing is sent.
  Router.Server = nullptr;
  Link().Sent.clear();
  w->JoinBtn->click();
  Form->Server().NoFloodTimerTimer();
  EXPECT_EQ(Link().Sent, "");
}

TEST_F(FavouritesTest, OnlyTheFoldersShownAreRewrittenAndAMovedChannelIsInItsTargetOnce) {
  // "Other" has a section but is not listed under Groups, so the window never shows it and must
  // leave it as it is.
  Folder.Write("channels.ini", std::string(ChannelsIni) + "[Other]\nCount=1\n1=#x\n");
  {
    TChannelsFolderWindow* w = ShowFavouriteChannels(nullptr);
    // #games to Work, a folder never shown: appended to its section at once.
    w->Channels->setCurrentItem(w->Channels->topLevelItem(1));
    w->ChannelGroupsDropChannel(FolderRow(*w, "Work"));
    EXPECT_EQ(Shown(*w), (std::vector<std::string>{"#alone|"}));
    // Without the reset the read could be answered from the cache and would not prove that the
    // file was written.
    ResetProfileCache();
    EXPECT_EQ(ReadFavouriteChannels(FavouritesFile(), "Work"),
              (std::vector<TFavouriteChannel>{{"#office", "Desk talk"}, {"#games", "Games and more"}}));
    w->close();
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(FavouriteChannelsWindow()) << "the closed window is forgotten";
  const std::string file = Folder.Read("channels.ini");
  // The rewritten value is the name, the blank and an empty description. The quotes keep the blank
  // at the end from being lost.
  EXPECT_NE(file.find("[Fun]\nCount=1\n1=\"#alone \"\n"), std::string::npos) << file;
  EXPECT_NE(file.find("[Other]\nCount=1\n1=#x\n"), std::string::npos) << "a folder never shown stays";
  EXPECT_EQ(ReadFavouriteChannels(FavouritesFile(), "Fun"), (std::vector<TFavouriteChannel>{{"#alone", ""}}));
  EXPECT_EQ(ReadFavouriteChannels(FavouritesFile(), "Work").size(), 2u) << "once";
}

TEST_F(FavouritesTest, TheButtonsActOnTheFocusedListAndAChannelListEntryCanBeDropped) {
  TChannelsFolderWindow* w = ShowFavouriteChannels(nullptr);
  ASSERT_EQ(w->FocusedList(), w->ChannelGroups);
  // A new folder, renamed in place (a taken or reserved name goes back).
  w->SpeedButton1->click();
  ASSERT_EQ(w->SelectedFolder(), "New");
  // "groups" would clash with the section that holds the folder list, and "fun" with the folder
  // Fun, as case does not count. Each refusal beeps once and puts "New" back.
  w->ChannelGroups->currentItem()->setText("groups");
  w->ChannelGroups->currentItem()->setText("fun");
  EXPECT_EQ(w->SelectedFolder(), "New");
  EXPECT_EQ(Prompts.Beeps, 2);
  w->ChannelGroups->currentItem()->setText("Music");
  // A channel by hand, and one dragged in from a channel list.
  w->Channels->setFocus();
  w->Channels->setFocus();
  // The event is sent by hand, so the focused list does not depend on the offscreen window being
  // active.
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(w->Channels, &in);
  ASSERT_EQ(w->FocusedList(), w->Channels);
  AnswerChannel("#jazz", "Late night");
  w->SpeedButton1->click();
  // The entry is taken apart into the name "#rock" and the description; the number in brackets is
  // dropped and the control codes stay. The entry after it is only a blank and adds nothing.
  w->ChannelsDropEntry(" #rock (42) \x02Loud\x02 music");
  w->ChannelsDropEntry(" ");
  EXPECT_EQ(Shown(*w), (std::vector<std::string>{"#jazz|Late night", "#rock|\x02Loud\x02 music"}));
  // Properties edit the selected channel; a name a line cannot keep is refused.
  w->Channels->setCurrentItem(w->Channels->topLevelItem(0));
  AnswerChannel("#jazz", "All day");
  w->EditBtn->click();
  // The first blank in a stored line ends the name, so "#bad name" would be read back as "#bad".
  AnswerChannel("#bad name", "x");
  w->EditBtn->click();
  EXPECT_EQ(Shown(*w).front(), "#jazz|All day");
  w->Channels->setCurrentItem(w->Channels->topLevelItem(1));
  w->DelBtn->click();
  EXPECT_EQ(Shown(*w), (std::vector<std::string>{"#jazz|All day"}));
  // Deleting a folder erases its section.
  w->ChannelGroups->setCurrentRow(FolderRow(*w, "Work"));
  QApplication::sendEvent(w->ChannelGroups, &in);
  w->DelBtn->click();
  EXPECT_EQ(Folders(*w), (std::vector<std::string>{"Fun", "Music"}));
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ResetProfileCache();
  EXPECT_EQ(ReadFavouriteFolders(FavouritesFile()), (std::vector<std::string>{"Fun", "Music"}));
  EXPECT_EQ(ReadFavouriteChannels(FavouritesFile(), "Music"),
            (std::vector<TFavouriteChannel>{{"#jazz", "All day"}}));
  EXPECT_EQ(Folder.Read("channels.ini").find("[Work]"), std::string::npos);
  EXPECT_EQ(Folder.Read("channels.ini").find("[New]"), std::string::npos);
}

TEST_F(FavouritesTest, AFailedWriteLosesNothing) {
  TChannelsFolderWindow* w = ShowFavouriteChannels(nullptr);
  AnswerChannel("#kept", "");
  w->NewChannelClick();
  // A write ends by renaming a finished file into place. Failing that step leaves the old file as
  // it was.
  SetRenameFunctionForTests([](const char*, const char*) {
    errno = EIO;
    return -1;
  });
  // Selecting another folder makes the window write Fun, which fails and brings up one message
  // box.
  w->ChannelGroups->setCurrentRow(FolderRow(*w, "Work"));
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Caption, "Favorite Places");
  EXPECT_EQ(Folder.Read("channels.ini"), ChannelsIni);
  SetRenameFunctionForTests(nullptr);
  // The window still holds "#kept", so closing it writes the folder again, this time with success.
  // The backup then has the contents from before the change.
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ResetProfileCache();
  EXPECT_EQ(ReadFavouriteChannels(FavouritesFile(), "Fun"),
            (std::vector<TFavouriteChannel>{{"#alone", ""}, {"#games", "Games and more"}, {"#kept", ""}}));
  EXPECT_EQ(Folder.Read("channels.bak"), ChannelsIni);
}

}  // namespace
}  // namespace vemba
