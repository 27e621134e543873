// The channel topic dialog offscreen through its real widgets: it starts
// with the window's topic and goes to the interpreter, and the menu refuses
// it on +t without ops.

#include "channels/ui/dialog_fixture.h"

#include "channels/ui/chtopic.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cstdlib>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

TEST_F(DialogTest, TopicDialogStartsWithTheTopicAndGoesToTheInterpreter) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->Window().StoreTopic("old words");
  bool answered = false;
  // The answer is set up before the click, because the dialog is modal and the click returns only
  // after it has closed. The flag proves that the dialog appeared; without it, the checks inside
  // could be skipped unnoticed.
  AnswerModal<TTopicInputDialogBox>([&](TTopicInputDialogBox& d) {
    answered = true;
    EXPECT_EQ(d.windowTitle(), "Topic for #c");
    // The centres are whole pixels, so halving an odd size can put them slightly apart; two pixels
    // are allowed.
    const QPoint off = d.geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(std::abs(off.x()), 2) << "centred on the screen";
    EXPECT_LE(std::abs(off.y()), 2) << "centred on the screen";
    EXPECT_EQ(d.TopicLabel->text(), "New Channel Topic");
    EXPECT_EQ(d.TopicEdit->text(), "old words");
    d.TopicEdit->setText("new words");
    d.BitBtn1->click();
  });
  f->TopicBtn->click();
  ASSERT_TRUE(answered);
  EXPECT_THAT(SentLines(), ElementsAre("TOPIC #c :new words"));

  // Emptied so that the last check sees only what the cancelled dialog prints.
  View.Lines.clear();
  AnswerModal<TTopicInputDialogBox>([](TTopicInputDialogBox& d) { d.BitBtn2->click(); });
  f->SetChannelTopic1->trigger();
  EXPECT_TRUE(SentLines().empty());
  EXPECT_TRUE(View.Lines.empty());
}

TEST_F(DialogTest, SetChannelTopicFromTheMenuIsRefusedOnPlusTWithoutOps) {
  // Only +t and the lack of ops together refuse the dialog; each of the other two rows lifts one
  // of the conditions.
  struct Case {
    const char* Modes;
    bool Op;
    bool Opens;
  } cases[] = {{"+nt", false, false}, {"+nt", true, true}, {"+n", false, true}};
  auto* f = Make(TWindowKind::Channel, "#c");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Modes) + (c.Op ? " op" : ""));
    f->Window().SetChannelModes(c.Modes);
    f->Window().FOwnOp = c.Op;
    EXPECT_EQ(OpensDialog([&] { f->SetChannelTopic2->trigger(); }), c.Opens);
  }
  // OpensDialog rejects each dialog it meets, so even the two that open send no TOPIC.
  EXPECT_TRUE(SentLines().empty());
}

TEST_F(DialogTest, TopicDialogCarriesItsCaptionAndSize) {
  // Made without a window, the dialog shows its own caption and not "Topic for #c".
  TTopicInputDialogBox topic;
  SCOPED_TRACE(topic.objectName().toStdString());
  EXPECT_GE(topic.width(), 457);
  EXPECT_EQ(topic.windowTitle(), "Set Channel Topic");
  EXPECT_EQ(topic.BitBtn3->text(), "&Help");
}

}  // namespace
}  // namespace vemba::test
