// The operator actions of a channel window over the scripted connection:
// entries from the names list, the MODE and KICK lines in their batches,
// the kick prompt and confirmation, the option lists; and the names pane
// of a real form offscreen: captions by selection, the popup's items and
// the buttons.

#include "channel_fixture.h"

#include "channels/ui/adduser.h"
#include "channels/ui/childwin_form.h"
#include "channels/ui/names_view.h"
#include "support/modal_answer.h"
#include "foundation/addrmask.h"
#include "server/dcc_sender.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A view whose selection the test sets: rows of the names list.
class SelectingView final : public TMessageView {
 public:
  // These are row numbers, not nicks, so they hold only until the list is filled again or an item
  // moves. Tests select anew after such a change.
  std::vector<int> Selected;
  std::vector<std::string> Lines;
  void AddLine(const std::string& Line, bool) override { Lines.push_back(Line); }
  std::vector<int> SelectedNames() const override { return Selected; }
};

// The tests call the actions of a channel window directly and compare the lines that went out. Sel
// stands in for the channel's own view and supplies the selection, while reports to the user are
// looked up in View, the status view. The names list keeps the marks it was filled with after a
// MODE or KICK is sent, so one test can run several actions on the same members.
class OpsTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    // A known kick reason and ban mask type make the expected lines definite; tests that need
    // other options set them on top.
    Win->SetRuntimeOption(&OptionsRecord::DefaultKickMsg, "out");
    Win->SetRuntimeOption(&OptionsRecord::BanMethod, bmIdentServer);
  }
  // A channel #ops with these names (addresses by nick), all selected
  // unless the test selects otherwise.
  TMessageWindow& Channel(const std::vector<std::string>& Names,
                          const std::map<std::string, std::string>& Addresses = {}) {
    TMessageWindow& w = Open(TWindowKind::Channel, "#ops");
    w.SetView(&Sel);
    w.FillNamesList(Names);
    for (const auto& [nick, address] : Addresses) w.NoteAddress(nick, address);
    SelectAll(w);
    // SentLines hands over what was sent since its last call. Calling it here throws away the
    // lines from opening the window, so a test sees only its own.
    SentLines();
    return w;
  }
  void SelectAll(const TMessageWindow& W) {
    Sel.Selected.clear();
    for (int i = 0; i < W.NamesList.Count(); ++i) Sel.Selected.push_back(i);
  }
  void Select(const TMessageWindow& W, std::initializer_list<const char*> Nicks) {
    Sel.Selected.clear();
    // FindNick compares exactly, so nicks must be spelled as in the list and without their marks.
    for (const char* n : Nicks) Sel.Selected.push_back(W.FindNick(n));
    std::sort(Sel.Selected.begin(), Sel.Selected.end());  // the list box gives them in list order
  }
  // The nicks differ in their last letter, so Nicks("u", 7) gives ua to ug, already in list order.
  // Counts above 26 would run past z.
  static std::vector<std::string> Nicks(const char* Prefix, int Count) {
    std::vector<std::string> v;
    for (int i = 0; i < Count; ++i) v.push_back(Prefix + std::string(1, char('a' + i)));
    return v;
  }
  SelectingView Sel;
};

TEST_F(OpsTest, LookupNicksKeepsOrDropsAbsentNicks) {
  // The lookup ignores case but keeps the caller's spelling: CAROL stays CAROL and gets carol's
  // address. An "@" comes from the list and not from the caller, which is why "bob" gains one and
  // "@carol" loses it. An item that brings its own address counts as known, and empty items
  // between commas are dropped.
  TMessageWindow& w = Channel({"@Bob", "carol+", "me"}, {{"carol", "c@host.net"}});
  struct Case {
    std::string Nicks;
    bool SkipUnknown;
    std::vector<std::string> Entries;
  } cases[] = {
      {"bob,CAROL,zed", true, {"@bob", "CAROL!c@host.net"}},
      {"bob,CAROL,zed", false, {"@bob", "CAROL!c@host.net", "zed"}},
      {"zed!u@h,,@carol", true, {"zed!u@h", "carol!c@host.net"}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Nicks);
    EXPECT_EQ(w.LookupNicks(c.Nicks, c.SkipUnknown), c.Entries);
  }
  Select(w, {"carol", "Bob"});
  EXPECT_THAT(w.GetSelectedEntries(), ElementsAre("@Bob", "carol!c@host.net"));  // list order
  std::string nick;
  // Positions count from 1 through the selection, so with two members selected both 0 and 3 fail.
  EXPECT_TRUE(w.GetSelectedNick(2, nick));
  EXPECT_EQ(nick, "carol");
  EXPECT_FALSE(w.GetSelectedNick(3, nick));
  EXPECT_FALSE(w.GetSelectedNick(0, nick));
}

TEST_F(OpsTest, OperatorStatusGoesSixNicksALineAndNeverToTheOwnNick) {
  std::vector<std::string> names = Nicks("u", 7);
  names.push_back("me");
  TMessageWindow& w = Channel(names);
  // Six nicks fill the first line and the seventh goes into a second one. The own nick is selected
  // too but takes no place in a batch. Each nick is followed by a space, so the lines end in one.
  w.SetOpStatus(w.GetSelectedEntries(), '+');
  EXPECT_THAT(SentLines(), ElementsAre("MODE #ops +oooooo ua ub uc ud ue uf ", "MODE #ops +o ug "));
  // The mark on the entry decides, not the one in the list: the list holds a plain "ua", yet "@ua"
  // is deopped. "ub" has no mark, so there is nothing to take away.
  w.DeopNicks({"@me", "@ua", "ub"});
  EXPECT_THAT(SentLines(), ElementsAre("MODE #ops -o ua "));
  w.SetOpStatus({"@ua", "me"}, '+');  // already an operator, and the own nick
  EXPECT_THAT(SentLines(), IsEmpty());
}

TEST_F(OpsTest, TheOperatorButtonTogglesEachSelectedMember) {
  std::vector<std::string> names;
  for (const std::string& n : Nicks("p", 14)) names.push_back("@" + n);
  names.push_back("@me");
  TMessageWindow& w = Channel(names);
  Sel.Selected.erase(Sel.Selected.begin());  // "@me" sorts first and stays unselected
  // Fourteen operators make batches of 6, 6 and 2.
  w.OpBtnClick();
  EXPECT_THAT(SentLines(), ElementsAre("MODE #ops -oooooo pa pb pc pd pe pf ",
                                       "MODE #ops -oooooo pg ph pi pj pk pl ", "MODE #ops -oo pm pn "));
  TMessageWindow& mixed = Open(TWindowKind::Channel, "#mix");
  // Both windows now share Sel, so the selection has to be made again for the rows of this one.
  mixed.SetView(&Sel);
  mixed.FillNamesList({"@me", "@op+", "plain", "voiced+"});
  SelectAll(mixed);
  SentLines();
  // Members without the status are given it in one line, then those who have it lose it in a
  // second. Voice works the same way below, and still from the original marks, because no reply
  // from a server has changed the list.
  mixed.OpBtnClick();  // here the own nick is not left out
  EXPECT_THAT(SentLines(), ElementsAre("MODE #mix +oo plain voiced ", "MODE #mix -oo me op "));
  mixed.SetVoiceClick();
  EXPECT_THAT(SentLines(), ElementsAre("MODE #mix +vv me plain ", "MODE #mix -vv op voiced "));
}

TEST_F(OpsTest, BansGoThreeMasksALineAndAMaskIsKeptAsGiven) {
  TMessageWindow& w = Channel({"a", "b", "c", "d", "nohost"}, {{"a", "ua@h1.example.com"},
                                                               {"b", "ub@h2.example.com"},
                                                               {"c", "uc@h3.example.com"},
                                                               {"d", "ud@h4.example.com"}});
  std::vector<std::string> entries = w.GetSelectedEntries();
  // This entry is a mask already. It goes out unchanged and takes a place in a batch like any
  // other.
  entries.push_back("x!*@*.bad.org");
  // A method of -1 stands for the BanMethod option, here bmIdentServer. Four masks from addresses
  // and the given one make batches of 3 and 2, and the WHOIS for the member without an address
  // follows them.
  w.BanNicks(entries, -1, false);
  // Expected masks come from the same function the window can use, so this test is about the
  // choice of method and the batches, not about the form of a mask.
  auto mask = [](const char* A) { return MakeAddressMask(bmIdentServer, A); };
  EXPECT_THAT(
      SentLines(),
      ElementsAre("MODE #ops +bbb " + mask("a!ua@h1.example.com") + " " + mask("b!ub@h2.example.com") + " " +
                      mask("c!uc@h3.example.com") + " ",
                  "MODE #ops +bb " + mask("d!ud@h4.example.com") + " x!*@*.bad.org ", "WHOIS nohost"));
  // The member without a known address is banned once the WHOIS reply is in.
  ASSERT_EQ(Win->FPendingLookups.size(), 1u);
  EXPECT_EQ(Win->FPendingLookups[0].first, "nohost");
  // The lookup keeps a command to run when the reply arrives. It has the channel filled in
  // already, while nick, ident and address are still variables.
  EXPECT_THAT(Win->FPendingLookups[0].second->AliasList,
              ElementsAre("/ban #ops $nick $+ ! $+ $ident $+ @ $+ $address 2"));
  // An explicit method overrides the option: 4 gives the mask of bmNick. The last argument turns
  // the ban into its removal, and the "@" in front of the entry does not get into the mask.
  w.BanNicks({"@a!ua@h1.example.com"}, 4, true);
  EXPECT_THAT(SentLines(),
              ElementsAre("MODE #ops -b " + MakeAddressMask(bmNick, "a!ua@h1.example.com") + " "));
}

TEST_F(OpsTest, KickPromptGivesTheReasonForThisKickOnly) {
  TMessageWindow& w = Channel({"@bob", "carol"});
  Win->SetRuntimeOption(&OptionsRecord::KickPrompt, true);
  // There is one answer for two clicks. The first uses it up for both members, and the second
  // finds none, which counts as cancelling.
  Prompts.InputAnswers = {"flooding"};
  w.KickBanClick(true, false);
  EXPECT_THAT(Prompts.Queries,
              ElementsAre("Kick: Enter the reason for kicking the selected user(s) from #ops..."));
  EXPECT_THAT(SentLines(), ElementsAre("KICK #ops bob :flooding", "KICK #ops carol :flooding"));
  // The typed reason must not find its way into the options, or it would become the default for
  // later kicks.
  EXPECT_EQ(Win->RuntimeOptions().DefaultKickMsg, "out");
  w.KickBanClick(true, true);  // cancelled: nothing at all, not even the ban
  EXPECT_THAT(SentLines(), IsEmpty());
}

TEST_F(OpsTest, KickConfirmationAndTheOrderOfDeopBanAndKick) {
  TMessageWindow& w = Channel({"@bob"}, {{"bob", "b@host.example.com"}});
  Win->SetRuntimeOption(&OptionsRecord::KickConfirm, true);
  Win->SetRuntimeOption(&OptionsRecord::DeopOnBan, true);
  // The answers are used in order: the first click is refused, the second confirmed.
  Prompts.BoxAnswers = {IDNO, IDYES};
  w.KickBanClick(true, true);
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Are you sure you want to kick the selected user(s) from #ops?");
  EXPECT_THAT(SentLines(), IsEmpty());
  // The deop goes first, then the ban, and the kick last. bob is still in the list afterwards
  // because no KICK came back, so the next click can work on him again.
  w.KickBanClick(true, true);
  EXPECT_THAT(SentLines(),
              ElementsAre("MODE #ops -o bob ",
                          "MODE #ops +b " + MakeAddressMask(bmIdentServer, "bob!b@host.example.com") + " ",
                          "KICK #ops bob :out"));
  w.KickBanClick(false, true);  // a ban alone asks nothing
  EXPECT_EQ(Prompts.Boxes.size(), 2u);
  Sel.Selected.clear();
  w.KickBanClick(true, true);  // nothing selected
  // These two lines belong to the click for a ban alone, which still deops first. The click with
  // nothing selected adds none.
  EXPECT_THAT(SentLines(),
              ElementsAre("MODE #ops -o bob ",
                          "MODE #ops +b " + MakeAddressMask(bmIdentServer, "bob!b@host.example.com") + " "));
}

TEST_F(OpsTest, CaptionsFollowTheSelectedMembers) {
  TMessageWindow& w = Channel({"@a", "@b+", "c", "d+"});
  // The caption depends on whether all, none or some of the selected members have the status:
  // Take, Give or Toggle. With a and b both are operators but only b has voice, hence "Take Ops"
  // beside "Toggle Voice". Without a selection the neutral words appear.
  struct Case {
    std::initializer_list<const char*> Selected;
    bool Any;
    std::string Op, Voice;
  } cases[] = {
      {{}, false, "Operator", "Voice"},
      {{"a", "b"}, true, "Take Ops", "Toggle Voice"},
      {{"a", "c"}, true, "Toggle Ops", "Give Voice"},
      {{"c"}, true, "Give Ops", "Give Voice"},
      {{"b", "d"}, true, "Toggle Ops", "Take Voice"},
  };
  for (const Case& c : cases) {
    Select(w, c.Selected);
    const auto got = w.SelectionCaptions();
    EXPECT_EQ(got.Any, c.Any);
    EXPECT_EQ(got.OpCaption, c.Op);
    EXPECT_EQ(got.VoiceCaption, c.Voice);
  }
}

TEST_F(OpsTest, MembersGoIntoTheOptionListsOnceAndNeverTheOwnNick) {
  Win->SetRuntimeOption(&OptionsRecord::IgnoreList, std::make_shared<TStringList>());
  // The entry is added straight to the shared list held by the options, so that spam is covered by
  // a mask before the run begins.
  Win->RuntimeOptions().IgnoreList->Add("*!spam@spam.example.com");
  Win->SetRuntimeOption(&OptionsRecord::ProtectList, std::make_shared<TStringList>());
  TMessageWindow& w =
      Channel({"me", "nohost", "spam", "x"}, {{"spam", "spam@spam.example.com"}, {"x", "ux@x.example.com"}});
  // The single answer goes to "nohost", since the own nick and spam are passed over without a
  // prompt. "x" then finds no answer left.
  Prompts.InputAnswers = {"edited!*@*"};
  w.AddToOptionList(TMessageWindow::TOptionListKind::Ignore);
  // "nohost" is asked about with a WHOIS and the nick's mask; the prompt
  // for "x" is cancelled and ends the run.
  EXPECT_THAT(SentLines(), ElementsAre("WHOIS nohost"));
  EXPECT_THAT(Prompts.Queries, ElementsAre("Ignore: Add the following entry to the ignore list.",
                                           "Ignore: Add the following entry to the ignore list."));
  EXPECT_EQ(View.Count("\x0f"
                       "A matching mask for spam is already in the ignore list"),
            1);
  // The list holds the mask from the start and the text as it was typed in the prompt, not the
  // suggestion.
  ASSERT_EQ(Win->RuntimeOptions().IgnoreList->Count(), 2);
  EXPECT_EQ((*Win->RuntimeOptions().IgnoreList)[1], "edited!*@*");
  View.Lines.clear();
  // The own nick is refused with a message, and the run goes on to "x" instead of ending there.
  Select(w, {"me", "x"});
  Prompts.InputAnswers = {"*!ux@x.example.com"};
  w.AddToOptionList(TMessageWindow::TOptionListKind::Protect);
  EXPECT_EQ(View.Count("\x0f"
                       "You can not add yourself to the protection list."),
            1);
  // Adding a member switches protection on as well; the test has not set this option itself.
  EXPECT_TRUE(Win->RuntimeOptions().prEnabled);
  ASSERT_EQ(Win->RuntimeOptions().ProtectList->Count(), 1);
  Select(w, {"x"});
  Prompts.InputAnswers = {"x"};
  w.AddToOptionList(TMessageWindow::TOptionListKind::Notify);  // the bare nick is offered
  EXPECT_EQ(Win->RuntimeOptions().NotifyList->Count(), 1);
  EXPECT_EQ((*Win->RuntimeOptions().NotifyList)[0], "x");
}

TEST_F(OpsTest, PerMemberCommandsAndTheAddressLookUp) {
  TMessageWindow& w = Channel({"@bob", "carol"}, {{"bob", "b@host.example.com"}});
  w.WhoisSelected();
  EXPECT_THAT(SentLines(), ElementsAre("WHOIS bob", "WHOIS carol"));
  // A CTCP request is a private message with its text between two \x01 bytes, one for each
  // selected member.
  w.CtcpSelected("VERSION");
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG bob :\x01VERSION\x01", "PRIVMSG carol :\x01VERSION\x01"));
  // Only carol has no noted address, so only she is reported as having no user information.
  w.LookupUserIP();
  EXPECT_EQ(View.Count("\x10No user info registered for carol"), 1);
  SentLines();
  // Without the DCC file sender nothing opens and nothing is said.
  const size_t shown = View.Lines.size();
  w.SendSelected(false);
  w.SendSelected(true);
  EXPECT_EQ(View.Lines.size(), shown);
  EXPECT_TRUE(SentLines().empty());
  // With it, "&Send..." presets the first selected member.
  std::vector<std::pair<std::string, TDccSenderMode>> opened;
  // The hook refers to the local vector, so it has to be taken out again before the test returns.
  SetDccSenderHook([&](TServerWindow&, TCommandSender, const std::string& Nick, TDccSenderMode Mode) {
    opened.emplace_back(Nick, Mode);
  });
  w.SendSelected(false);
  // The drag and drop sender is opened without a nick, even though members are selected.
  w.SendSelected(true);
  SetDccSenderHook(nullptr);
  EXPECT_THAT(opened, ElementsAre(std::pair{std::string("bob"), TDccSenderMode::Full},
                                  std::pair{std::string(), TDccSenderMode::DragDrop}));
}

// --- The form ---------------------------------------------------------------------------

class NamesFormTest : public ChannelTest {
 protected:
  // The form goes before the base class cleans up, because its window works on the server window
  // of the fixture. A test that made no form leaves the pointer null.
  void TearDown() override {
    if (Form) delete Form.data();
    ChannelTest::TearDown();
  }
  TMessageWindowForm* Make(const std::vector<std::string>& Names) {
    Form = TMessageWindowForm::CreateWindow(nullptr, *Win, "#ops", TWindowKind::Channel);
    Form->Window().FillNamesList(Names);
    // Lines sent while the window was opening are discarded, so later checks start from nothing.
    SentLines();
    return Form;
  }
  void Select(std::initializer_list<const char*> Nicks) {
    // Without this the new rows would be added to the previous selection, as the Select flag only
    // adds.
    Form->NamesList->clearSelection();
    for (const char* n : Nicks)
      Form->NamesList->selectionModel()->select(
          Form->NamesList->model()->index(Form->Window().FindNick(n), 0), QItemSelectionModel::Select);
  }
  // A separator would show up as an empty caption, so comparing the whole list also rules out
  // separators.
  static std::vector<std::string> Captions(QMenu* Menu) {
    std::vector<std::string> c;
    for (QAction* a : Menu->actions()) c.push_back(a->text().toStdString());
    return c;
  }
  QPointer<TMessageWindowForm> Form;
};

TEST_F(NamesFormTest, TheButtonsAndMenuItemsFollowTheSelection) {
  auto* f = Make({"@a", "b", "c+", "@me"});
  EXPECT_EQ(f->OpBtn->text(), "Operator");
  EXPECT_FALSE(f->OpBtn->isEnabled());
  EXPECT_FALSE(f->KickBtn->isEnabled());
  EXPECT_FALSE(f->SetVoiceMenuItem->isEnabled());
  // a is an operator and b is not, so Ops is a toggle, while neither has voice, which makes it
  // "Give Voice". Button and menu item must show the same caption.
  Select({"a", "b"});
  EXPECT_EQ(f->OpBtn->text(), "Toggle Ops");
  EXPECT_EQ(f->OpMenuItem->text(), "Toggle Ops");
  EXPECT_TRUE(f->OpMenuItem->isEnabled());
  EXPECT_TRUE(f->KickBanBtn->isEnabled());
  EXPECT_TRUE(f->BanMenuItem->isEnabled());
  EXPECT_EQ(f->SetVoiceMenuItem->text(), "Give Voice");
  Select({"c"});
  EXPECT_EQ(f->OpBtn->text(), "Give Ops");
  EXPECT_EQ(f->SetVoiceMenuItem->text(), "Take Voice");
  f->OpBtn->click();
  EXPECT_THAT(SentLines(), ElementsAre("MODE #ops +o c "));
  // The Control items show while the user is an operator of the channel.
  EXPECT_TRUE(f->Control1->menuAction()->isVisible());
  // The state is changed by hand here, since no MODE line is processed that would do it.
  f->Window().FOwnOp = false;
  f->Window().EnableOpControls(false);
  EXPECT_FALSE(f->Control1->menuAction()->isVisible());
}

TEST_F(NamesFormTest, ThePopupHoldsEveryItemInOrder) {
  auto* f = Make({"bob"});
  EXPECT_THAT(Captions(f->ListBoxPopupMenu),
              ElementsAre("Whois", "Query...", "User", "Control", "CTCP", "&DCC"));
  EXPECT_THAT(Captions(f->User1), ElementsAre("Ignore User...", "Protect User...", "Add to Auto Ops List...",
                                              "Add to Notify List", "Add to User List...", "Lookup User IP"));
  // With nothing selected the operator and voice items say so.
  EXPECT_THAT(Captions(f->Control1), ElementsAre("Kick", "Ban", "Kick/Ban", "Operator", "Voice"));
  EXPECT_THAT(Captions(f->Ctcp1),
              ElementsAre("Ping", "User Info", "Client Info", "Client Version", "Finger", "Time"));
  // In a caption a single "&" marks the shortcut letter and a doubled one stands for a real
  // ampersand.
  EXPECT_THAT(Captions(f->Dcc1), ElementsAre("&Send...", "&Drag && Drop Sender...", "&Chat..."));
  Select({"bob"});
  // Whois and the first CTCP item send one line each for the one selected member, two together.
  f->Whois1->trigger();
  f->Ctcp1->actions()[0]->trigger();
  EXPECT_EQ(SentLines().size(), 2u);
  bool asked = false;
  // The answer has to be arranged before the item is triggered, because a modal dialog holds up
  // the caller until it is closed.
  AnswerModal<TAddUserDialog>([&](TAddUserDialog& d) {
    asked = true;
    d.CancelBtn->click();
  });
  f->Addtouserlist1->trigger();
  EXPECT_TRUE(asked) << "the add-user dialog for the selected member";
}

TEST_F(NamesFormTest, KickButtonAsksAsTheOptionsSay) {
  auto* f = Make({"bob", "carol"});
  Select({"carol"});
  Win->SetRuntimeOption(&OptionsRecord::DefaultKickMsg, "bye");
  Win->SetRuntimeOption(&OptionsRecord::KickConfirm, true);
  Prompts.BoxAnswers = {IDNO};
  // Only the confirmation is switched on for this click, and it is refused, so nothing is sent.
  f->KickBtn->click();
  EXPECT_THAT(SentLines(), IsEmpty());
  // The confirmation stays on, but with the prompt also on, entering a reason is enough and no
  // second box appears.
  Win->SetRuntimeOption(&OptionsRecord::KickPrompt, true);
  Prompts.InputAnswers = {"enough"};
  f->KickBtn->click();
  EXPECT_THAT(SentLines(), ElementsAre("KICK #ops carol :enough"));
  EXPECT_EQ(Prompts.Boxes.size(), 1u);  // the prompt comes before the confirmation
  EXPECT_EQ(Win->RuntimeOptions().DefaultKickMsg, "bye");
}

TEST_F(NamesFormTest, TheSelectionOutlivesChangesOfTheNamesAndADoubleClickQueries) {
  auto* f = Make({"@me", "bob", "carol"});
  Select({"bob", "carol"});
  f->Window().ProcessEvent(ecJoin, "ann", "a@ann.example.com", "#ops");
  // As "@bob" the member moves in front of "@me", and ann has come in before carol. The selection
  // must follow the members and not the row numbers, or other nicks would be returned below.
  f->Window().ProcessMode("me", "", "+o bob");
  EXPECT_EQ(f->NamesList->model()->rowCount(), 4);
  EXPECT_EQ(f->Window().GetSelectedEntries(), (std::vector<std::string>{"@bob", "carol"}));
  EXPECT_EQ(f->OpBtn->text(), "Toggle Ops");
  // A double click does what "Query..." does, for the first selected member.
  struct QueryRouter final : TMessageRouter {
    std::vector<std::string> Opened;
    // The router only notes the request and returns false, so the test needs no real query window.
    bool NewWindow(TServerWindow&, const std::string& Name, TWindowKind Kind, TWindowMode) override {
      Opened.push_back(Name + "/" + std::to_string(int(Kind)));
      return false;
    }
  } router;
  // The router lives on the stack and has to be removed again before the test returns.
  SetMessageRouter(&router);
  Select({"carol"});
  f->Query1->trigger();
  // The signal is emitted directly in place of a mouse action. It must ask for the same window as
  // the menu item, which is why the router ends up with two equal entries.
  emit f->NamesList->doubleClicked(f->NamesList->model()->index(f->Window().FindNick("carol"), 0));
  SetMessageRouter(nullptr);
  EXPECT_EQ(router.Opened, (std::vector<std::string>{"carol/1", "carol/1"}));
}

}  // namespace
}  // namespace vemba::test
