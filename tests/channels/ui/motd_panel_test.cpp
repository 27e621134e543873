// The channel MOTD panel on a real conversation form, offscreen: a page
// delivered for the window opens the panel at the top, a second one
// replaces its text, a click lists the links and fetches the choice or
// the page before, "Close Link" removes it, "Options..." takes the new
// scroll settings, and deactivation pauses it.

#include "channels/ui/motd_panel.h"

#include "channels/channel_fixture.h"
#include "channels/ui/childwin_form.h"
#include "server/fetch_record.h"
#include "server/servwin_commands.h"
#include "textview/ui/digital_panel.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>

namespace vemba::test {
namespace {

// Pages go into the panel as WM_FETCHDONE messages and its requests come back out as FETCH
// commands, which a recording handler collects. What the panel needs from outside (links, scroll
// settings, the link choice, the options dialog) comes from lambdas over fixture members. A test
// therefore sets Scroll, PageLinks, Choice or OptionsOk first and then delivers, clicks or
// triggers. The recorded fetches live in a function static that outlasts a test, so SetUp empties
// it.
std::vector<std::string>& Fetches() {
  static std::vector<std::string> fetches;
  return fetches;
}

// A plain function has no fixture to write to, so it stores through Fetches(). The text is copied
// before ClearRest empties the call.
void RecordFetch(TCommandCall& Call) {
  Fetches().push_back(Call.Rest());
  Call.ClearRest();
}

class MotdPanelTest : public ChannelTest {
 protected:
  // The handler and the services are in place before the form is created, so nothing the form does
  // can run without them. The service lambdas capture this and must be replaced before the fixture
  // dies.
  void SetUp() override {
    ChannelTest::SetUp();
    Fetches().clear();
    RegisterCommandHandler("FETCH", RecordFetch);
    TMotdPanelServices services;
    services.ExtractLinks = [this](const std::string& Url, std::string& Stream, TStringList& Links) {
      for (const std::string& l : PageLinks) Links.Add(l);
      return "page of " + Url + ": " + std::string(Stream.c_str());
    };
    // Reads Scroll at the time of the call, so a test can change it between two deliveries or
    // triggers.
    services.Settings = [this] { return Scroll; };
    // Offered is cleared first and so holds the list of the latest click alone. "&Back" is turned
    // into the previous address here; an empty Choice passes through as no choice.
    services.ChooseLink = [this](QWidget*, const TStringList& Links, const std::string& Previous) {
      Offered.clear();
      for (int i = 0; i < Links.Count(); ++i) Offered.push_back(Links[i]);
      OfferedPrevious = Previous;
      return Choice == "&Back" ? Previous : Choice;
    };
    // Reports only whether the dialog was accepted. The new values are whatever the test has put
    // into Scroll beforehand.
    services.EditOptions = [this](QWidget*) { return OptionsOk; };
    SetMotdPanelServices(std::move(services));
    Form = TMessageWindowForm::CreateWindow(nullptr, *Win, "#a", TWindowKind::Channel);
    Form->show();
  }
  // The form goes first, while its services, the handler and the server window still exist. The
  // services are then emptied because their lambdas point at this fixture.
  void TearDown() override {
    delete Form.data();
    SetMotdPanelServices({});
    RegisterCommandHandler("FETCH", nullptr);
    ChannelTest::TearDown();
  }
  // The record and its stream are locals, so the receiver must be done with them when SendMessage
  // returns. A failed ASSERT here leaves this helper only; the calling test runs on.
  void Deliver(const std::string& Url, const std::string& Page) {
    const std::string stream = Page + std::string(10, '\0');
    TFetchRecord record{&stream, Url};
    const HWND receiver = FetchReceiverOf(&Form->Window());
    ASSERT_NE(receiver, NullWindow);
    SendMessage(receiver, WM_FETCHDONE, 0, reinterpret_cast<LPARAM>(&record));
  }
  TMotdPanelHost& Host() { return *MotdPanelHostOf(*Form); }
  // A release without a press before it is enough for the panel. No button is held in the event's
  // state, as is usual once the button is up.
  void Click(QWidget* W) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &release);
  }

  QPointer<TMessageWindowForm> Form;
  std::vector<std::string> PageLinks = {"Next page:http://motd.test/next.html",
                                        "A picture:http://motd.test/p.gif"};
  TMotdScrollSettings Scroll;
  std::vector<std::string> Offered;
  std::string OfferedPrevious, Choice;
  bool OptionsOk = true;
};

TEST_F(MotdPanelTest, APageOpensThePanelAtTheTopAndASecondReplacesItsText) {
  EXPECT_EQ(Host().Panel(), nullptr);
  Scroll.Delay = 70;
  Scroll.Step = 3;
  Scroll.Smooth = true;
  Deliver("http://motd.test/#a.motd", "Welcome to #a");
  TDigitalPanel* panel = Host().Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Form->layout()->itemAt(0)->widget(), panel);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->Scrolling());
  EXPECT_EQ(panel->FixedDigits(), -1);
  EXPECT_EQ(panel->Alignment(), Qt::AlignLeft);
  EXPECT_EQ(panel->ScrollDelay(), 70);
  EXPECT_EQ(panel->ScrollIncrement(), 3);
  EXPECT_TRUE(panel->SmoothScroll());
  ASSERT_NE(panel->Links(), nullptr);
  EXPECT_EQ(panel->Links()->Count(), 2);
  EXPECT_EQ(Host().FCurrentUrl, "http://motd.test/#a.motd");

  // One link instead of two, so the count below shows that the old list was replaced and not added
  // to.
  PageLinks = {"Only:http://motd.test/only.html"};
  Deliver("http://motd.test/next.html", "Second");
  EXPECT_EQ(Host().Panel(), panel) << "one panel per window";
  EXPECT_EQ(panel->Links()->Count(), 1);
  EXPECT_EQ(Host().FPreviousUrl, "http://motd.test/#a.motd");
  EXPECT_EQ(Host().FCurrentUrl, "http://motd.test/next.html");
  // Counts the form's direct children, because a leftover second panel would not show through
  // Host().Panel().
  int panels = 0;
  for (QObject* child : Form->children()) panels += dynamic_cast<TDigitalPanel*>(child) != nullptr;
  EXPECT_EQ(panels, 1);

  // A long address is kept to 160 characters; a record without a page is
  // dropped.
  Deliver("http://motd.test/" + std::string(200, 'x'), "long");
  // The address sent has 17 + 200 = 217 characters.
  EXPECT_EQ(Host().FCurrentUrl.size(), 160u);
  TFetchRecord empty{nullptr, "http://motd.test/none"};
  SendMessage(FetchReceiverOf(&Form->Window()), WM_FETCHDONE, 0, reinterpret_cast<LPARAM>(&empty));
  // The dropped record's address has 21 characters, so a size still at 160 shows that it was not
  // taken over.
  EXPECT_EQ(Host().FCurrentUrl.size(), 160u);
}

TEST_F(MotdPanelTest, AClickListsTheLinksAndFetchesTheChoiceOrThePageBefore) {
  Deliver("http://motd.test/one.motd", "One");
  Deliver("http://motd.test/two.motd", "Two");
  Choice = "http://motd.test/next.html";
  // The fetch is only recorded and no page follows, so the page before is still one.motd at the
  // next click.
  Click(Host().Panel());
  EXPECT_EQ(Offered, PageLinks);
  EXPECT_EQ(OfferedPrevious, "http://motd.test/one.motd");
  Choice = "&Back";
  Click(Host().Panel());
  // An empty choice must fetch nothing: three clicks leave two entries.
  Choice.clear();
  Click(Host().Panel());
  EXPECT_EQ(Fetches(), (std::vector<std::string>{"http://motd.test/next.html", "http://motd.test/one.motd"}));
}

TEST_F(MotdPanelTest, CloseLinkRemovesThePanelAndOptionsTakeTheNewScrollSettings) {
  Deliver("http://motd.test/one.motd", "One");
  TDigitalPanel* panel = Host().Panel();
  struct Case {
    int Priority;
    TScrollPriority Expected;
  };
  // The cases sit on both sides of the boundary: 4 is still normal, 5 is already idle.
  for (const Case c : {Case{0, TScrollPriority::spNormal}, Case{4, TScrollPriority::spNormal},
                       Case{5, TScrollPriority::spIdle}, Case{9, TScrollPriority::spIdle}}) {
    Scroll.Priority = c.Priority;
    // A different delay for each case (120, 124, 125, 129) shows that the settings are read again
    // at each trigger.
    Scroll.Delay = 120 + c.Priority;
    Host().SetFetchOptions1->trigger();
    EXPECT_EQ(panel->ScrollPriority(), c.Expected) << c.Priority;
    EXPECT_EQ(panel->ScrollDelay(), 120 + c.Priority);
    EXPECT_TRUE(panel->Scrolling());
  }
  OptionsOk = false;
  // A value that would show at once if the settings were applied in spite of the cancel; 129 is
  // left from the last case.
  Scroll.Delay = 999;
  Host().SetFetchOptions1->trigger();
  EXPECT_EQ(panel->ScrollDelay(), 129) << "a cancelled dialog changes nothing";

  QPointer<TDigitalPanel> gone = panel;
  Host().Closelink1->trigger();
  EXPECT_EQ(Host().Panel(), nullptr);
  ProcessMessages();
  // Qt does not run deleteLater from a plain processEvents at this level, so the deferred deletion
  // is delivered by hand before the QPointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
  // The next page opens a new one.
  Deliver("http://motd.test/two.motd", "Two");
  EXPECT_NE(Host().Panel(), nullptr);
}

TEST_F(MotdPanelTest, DeactivationPausesTheScrollingOnlyWithAutoPause) {
  Deliver("http://motd.test/one.motd", "One");
  TDigitalPanel* panel = Host().Panel();
  ASSERT_TRUE(panel->Scrolling());
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QEvent change(QEvent::ActivationChange);
  // Without this the pause check below would prove nothing, since the form has to be inactive when
  // the event arrives.
  ASSERT_FALSE(Form->isActiveWindow());
  Scroll.AutoPause = false;
  QApplication::sendEvent(Form, &change);
  EXPECT_TRUE(panel->Scrolling());
  Scroll.AutoPause = true;
  QApplication::sendEvent(Form, &change);
  EXPECT_FALSE(panel->Scrolling());
  QApplication::setActiveWindow(Form);
  // Some platforms do not grant the activation, so resuming is checked only where the form really
  // became active.
  if (Form->isActiveWindow()) {
    QApplication::sendEvent(Form, &change);
    EXPECT_TRUE(panel->Scrolling());
  }
}

}  // namespace
}  // namespace vemba::test
