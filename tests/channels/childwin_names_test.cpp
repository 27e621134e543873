// The names list: its order and its nick index through every kind of
// change, what a view is told of each change, repeated JOINs and NICKs onto
// a listed nick, and the names pane of a form following single changes.

#include "channel_fixture.h"

#include "channels/ui/childwin_form.h"
#include "channels/ui/names_model.h"
#include "channels/ui/names_view.h"
#include "platform/strings.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <random>

namespace vemba::test {

namespace {

using ::testing::ElementsAre;

std::vector<std::string> TextsOf(const TNamesList& L) {
  std::vector<std::string> texts;
  for (const TNameItem& i : L.Items()) texts.push_back(i.Text);
  return texts;
}

// A view of the list that only ever applies the changes it is told of.
class MirrorListener final : public TNamesListener {
 public:
  explicit MirrorListener(const TNamesList& List) : FList(List) {}
  std::vector<std::string> Rows;
  int Resets = 0;
  void BeginInsert(int Row) override { FPending = Row; }
  void EndInsert() override { Rows.insert(Rows.begin() + FPending, FList.Item(FPending).Text); }
  void BeginRemove(int Row) override { FPending = Row; }
  void EndRemove() override { Rows.erase(Rows.begin() + FPending); }
  void BeginMove(int From, int To) override { FPending = From, FTo = To; }
  void EndMove() override {
    std::string moved = Rows[size_t(FPending)];
    Rows.erase(Rows.begin() + FPending);
    Rows.insert(Rows.begin() + FTo, moved);
  }
  void Changed(int Row) override { Rows[size_t(Row)] = FList.Item(Row).Text; }
  void BeginReset() override {}
  void EndReset() override {
    ++Resets;
    Rows = TextsOf(FList);
  }

 private:
  const TNamesList& FList;
  int FPending = 0, FTo = 0;
};

// What the list must hold: sorted by text without regard to case, equal
// texts in the order they came, each bare nick once.
void ExpectConsistent(const TNamesList& L, const MirrorListener& Mirror) {
  const std::vector<std::string> texts = TextsOf(L);
  ASSERT_EQ(Mirror.Rows, texts);
  for (size_t i = 1; i < texts.size(); ++i) ASSERT_LE(CompareText(texts[i - 1], texts[i]), 0) << texts[i];
  for (int row = 0; row < L.Count(); ++row) {
    const std::string nick = L.BareNick(L.Item(row).Text);
    ASSERT_EQ(L.Find(nick, false), row) << nick;
    ASSERT_EQ(L.Find(AsciiLowerCase(nick), true), row) << nick;
  }
}

TEST(NamesList, EveryChangeKeepsTheOrderTheIndexAndTheViewInStep) {
  TNamesList list;
  MirrorListener mirror(list);
  list.SetListener(&mirror);
  list.Assign({"@op", "bob+", "Carl", "dave"});
  EXPECT_EQ(mirror.Resets, 1);
  std::mt19937 random(14);
  const std::vector<std::string> nicks = {"al", "Al", "bob", "BOB", "carl", "dave", "eve", "x", "z", "Zed"};
  auto pick = [&](const std::vector<std::string>& From) { return From[random() % From.size()]; };
  for (int step = 0; step < 3000; ++step) {
    const std::string nick = pick(nicks);
    const int row = list.Find(nick, true);
    switch (random() % 4) {
      case 0:  // JOIN
        list.Add(nick, "u@h");
        break;
      case 1:  // PART
        list.Delete(row);
        break;
      case 2:  // NICK, also onto a listed nick and to another letter case
        if (row >= 0) list.Replace(row, pick({"", "@"}) + pick(nicks) + pick({"", "+"}));
        break;
      case 3:  // MODE: +o/-o in front, +v/-v behind
        if (row >= 0) {
          std::string text = list.Item(row).Text;
          if (random() % 2)
            text = text[0] == '@' ? text.substr(1) : "@" + text;
          else
            text = text.back() == '+' ? text.substr(0, text.size() - 1) : text + "+";
          list.Replace(row, text);
        }
        break;
    }
    ExpectConsistent(list, mirror);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(mirror.Resets, 1);
  list.SetListener(nullptr);
}

TEST(NamesList, EqualTextsStayInTheOrderTheyCameAndTheItemIndexFollows) {
  TNamesList list;
  list.Assign({"b", "A", "a"});                       // "A" and "a" sort alike: as they came
  EXPECT_THAT(TextsOf(list), ElementsAre("A", "b"));  // "a" is "A" again
  list.Add("c");
  list.ItemIndex = 1;  // "b"
  EXPECT_EQ(list.Replace(1, "@b"), 0);
  EXPECT_EQ(list.ItemIndex, 0);
  EXPECT_THAT(TextsOf(list), ElementsAre("@b", "A", "c"));
  list.ItemIndex = 2;  // "c"
  list.Replace(0, "bb");
  EXPECT_THAT(TextsOf(list), ElementsAre("A", "bb", "c"));
  EXPECT_EQ(list.ItemIndex, 2);
  list.Delete(0);
  EXPECT_EQ(list.ItemIndex, 1);
}

TEST(NamesList, FindIsExactOrWithoutCaseAndFollowsNewPrefixes) {
  TNamesList list;
  list.Assign({"@Bob+", "!carl"});
  EXPECT_EQ(list.Find("Bob", false), 1);
  EXPECT_EQ(list.Find("bob", false), -1);
  EXPECT_EQ(list.Find("BOB", true), 1);
  EXPECT_EQ(list.Find("carl", true), -1);
  list.SetPrefixes("!@+");  // a server that names "!" a member prefix
  EXPECT_EQ(list.Find("carl", false), 0);
  EXPECT_EQ(list.Find(std::string(46, 'a'), true), -1);
}

// --- Through a channel window ---------------------------------------------------------

class NamesWindowTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Chan = &Open(TWindowKind::Channel, "#a");
    Chan->FillNamesList({"@me", "bob", "@carol+"});
  }
  TMessageWindow* Chan = nullptr;
};

TEST_F(NamesWindowTest, AJoinOfAListedNickUpdatesItsItemInPlace) {
  Chan->ProcessEvent(ecMode, "me", "me@h", "+v bob");
  Chan->NamesList.ItemIndex = 2;  // "bob+"
  for (int i = 0; i < 3; ++i)
    Chan->ProcessEvent(ecJoin, i == 1 ? "BOB" : "bob", "bob@new" + std::to_string(i), "");
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("@carol+", "@me", "bob+"));
  EXPECT_EQ(Chan->NamesList.ItemIndex, 2);
  EXPECT_EQ(*Chan->NamesList.Item(2).Address, "bob@new2");
  Chan->ProcessEvent(ecPart, "bob", "bob@new2", "");
  EXPECT_EQ(Chan->FindNick("bob"), -1);
}

TEST_F(NamesWindowTest, ANickOntoAListedNickLeavesOneItem) {
  Chan->ProcessEvent(ecNick, "bob", "b@h", "carol");
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("@me", "carol"));
  EXPECT_EQ(*Chan->NamesList.Item(Chan->FindNick("carol")).Address, "b@h");
  Chan->ProcessEvent(ecNick, "carol", "b@h", "Carol");  // only the letter case
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("@me", "Carol"));
}

// --- The names pane of a form -------------------------------------------------------------

class NamesPaneTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Form = TMessageWindowForm::CreateWindow(nullptr, *Win, "#pane", TWindowKind::Channel);
  }
  void TearDown() override {
    delete Form.data();
    ChannelTest::TearDown();
  }
  QStringList Shown() const {
    QStringList rows;
    QAbstractItemModel* m = Form->NamesList->model();
    for (int r = 0; r < m->rowCount(); ++r) rows << m->index(r, 0).data().toString();
    return rows;
  }
  void Select(const std::string& Nick) {
    Form->NamesList->selectionModel()->select(Form->NamesModel->index(Form->Window().FindNick(Nick)),
                                              QItemSelectionModel::Select);
  }
  QStringList Selected() const {
    QStringList nicks;
    for (int row : Form->SelectedNames()) nicks << Form->NamesModel->index(row).data().toString();
    return nicks;
  }
  QPointer<TMessageWindowForm> Form;
};

TEST_F(NamesPaneTest, EachChangeReachesThePaneAsThatOneChangeAndTheSelectionStays) {
  TMessageWindow& w = Form->Window();
  w.FillNamesList({"@me", "bob", "carol", "dave"});
  Select("carol");
  Select("dave");
  int resets = 0, inserts = 0, removes = 0, moves = 0;
  QObject::connect(Form->NamesModel, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(Form->NamesModel, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
  QObject::connect(Form->NamesModel, &QAbstractItemModel::rowsRemoved, [&] { ++removes; });
  QObject::connect(Form->NamesModel, &QAbstractItemModel::rowsMoved, [&] { ++moves; });
  w.ProcessEvent(ecJoin, "al", "a@h", "");
  w.ProcessEvent(ecJoin, "al", "a@h", "");
  w.ProcessEvent(ecMode, "me", "me@h", "+o carol");
  w.ProcessEvent(ecMode, "me", "me@h", "+v dave");
  w.ProcessEvent(ecNick, "bob", "b@h", "zed");
  w.ProcessEvent(ecPart, "al", "a@h", "");
  EXPECT_EQ(Shown(), QStringList({"@carol", "@me", "dave+", "zed"}));
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(inserts, 1);
  EXPECT_EQ(removes, 1);
  EXPECT_EQ(moves, 2);  // carol up to the operators, bob to the end
  EXPECT_EQ(Selected(), QStringList({"@carol", "dave+"}));
  EXPECT_EQ(Form->OpBtn->text(), "Toggle Ops");
  // A new names reply keeps the selected members selected.
  w.FillNamesList({"@me", "carol", "@dave", "zed"});
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(Selected(), QStringList({"@dave", "carol"}));
}

}  // namespace
}  // namespace vemba::test
