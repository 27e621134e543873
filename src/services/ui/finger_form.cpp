/*
 * Provides the one finger and DNS window and the session behind it. The buttons start a query with
 * OwnView as its output, and the session's state changes come back through SessionChanged, which
 * refreshes the buttons, the label and the address list. The history is loaded on construction and
 * saved on destruction. Other code reaches the window through TheFingerClient, which creates it
 * when needed.
 */
#include "services/ui/finger_form.h"

#include "platform/ui/form_builders.h"
#include "textview/ui/txtscrol.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace vemba {

TFingerClient* FingerClient = nullptr;

TFingerClient::TFingerClient(QWidget* Parent) : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FingerClient"));
  setWindowTitle(QStringLiteral("Finger & DNS Lookup"));
  resize(460, 320);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  CmdLineEditPanel = new QWidget(this);
  auto* panel = new QHBoxLayout(CmdLineEditPanel);
  FingerBtn = new QToolButton(CmdLineEditPanel);
  FingerBtn->setText(QStringLiteral("Finger"));
  DnsBtn = new QToolButton(CmdLineEditPanel);
  DnsBtn->setText(QStringLiteral("DNS"));
  ClearBtn = new QToolButton(CmdLineEditPanel);
  ClearBtn->setText(QStringLiteral("Clear"));
  Label1 = new QLabel(QStringLiteral("Address:"), CmdLineEditPanel);
  FingerAddressCombo = new QComboBox(CmdLineEditPanel);
  FingerAddressCombo->setEditable(true);
  // The combo must not add typed addresses itself, because its items mirror the session's history.
  FingerAddressCombo->setInsertPolicy(QComboBox::NoInsert);
  FingerAddressCombo->setMinimumContentsLength(20);
  SocketInfoLabel = new QLabel(QStringLiteral("Idle"), CmdLineEditPanel);
  for (QWidget* w : {static_cast<QWidget*>(FingerBtn), static_cast<QWidget*>(DnsBtn),
                     static_cast<QWidget*>(ClearBtn), static_cast<QWidget*>(Label1)})
    panel->addWidget(w);
  panel->addWidget(FingerAddressCombo, 1);
  panel->addWidget(SocketInfoLabel);
  layout->addWidget(CmdLineEditPanel);
  TextScroller1 = new TTextScroller(this);
  layout->addWidget(TextScroller1, 1);
  connect(FingerBtn, &QToolButton::clicked, this, [this] { FingerBtnClick(); });
  connect(DnsBtn, &QToolButton::clicked, this, [this] { DnsBtnClick(); });
  connect(ClearBtn, &QToolButton::clicked, this, [this] { ClearBtnClick(); });
  TextScroller1->OnResize = [](TTextScroller* Sender) { Sender->ScrollToEnd(); };
  // Centres the window: on a 1920 by 1080 screen at the origin, (959, 539) less (229, 159) puts
  // the corner at (730, 380).
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
  FormCreate();
}

TFingerClient::~TFingerClient() {
  OnShownChanged = nullptr;
  FormDestroy();
  // Only the registered window clears the global pointer, so destroying another instance leaves it
  // valid.
  if (FingerClient == this) FingerClient = nullptr;
}

void TFingerClient::FormCreate() {
  TextScroller1->SetShowGlyphs(true);
  TextScroller1->SetTextFont(TextScroller1->TextFont());
  FSession.OnStateChanged = [this] { SessionChanged(); };
  FSession.LoadHistory();
  // Called directly so that the controls are filled even if loading the history reports no change.
  SessionChanged();
}

void TFingerClient::FormDestroy() {
  // Detached first, so that nothing the session does from here on can call into a window being
  // destroyed.
  FSession.OnStateChanged = nullptr;
  FSession.SaveHistory();
}

void TFingerClient::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (OnShownChanged) OnShownChanged(true);
}

void TFingerClient::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (OnShownChanged) OnShownChanged(false);
}

TFingerView TFingerClient::OwnView() {
  // The session may outlast the text view's interest in a query; once the view is gone the pointer
  // is null and further lines are dropped.
  QPointer<TTextScroller> view = TextScroller1;
  return [view](const std::string& Line) {
    if (view) view->Add(Line);
  };
}

// The buttons follow the busy state; the combo's items are the history.
void TFingerClient::SessionChanged() {
  const bool idle = !FSession.Busy();
  FingerBtn->setEnabled(idle);
  DnsBtn->setEnabled(idle);
  SocketInfoLabel->setText(QString::fromStdString(FSession.StateText()));
  QStringList items;
  for (const std::string& entry : FSession.History()) items << QString::fromStdString(entry);
  QStringList shown;
  for (int i = 0; i < FingerAddressCombo->count(); ++i) shown << FingerAddressCombo->itemText(i);
  // The list is rebuilt only when the history differs, so plain state changes leave the combo
  // alone.
  if (shown != items) {
    // clear() also empties the edit field, so the address being typed is kept and put back.
    const QString text = FingerAddressCombo->currentText();
    FingerAddressCombo->clear();
    FingerAddressCombo->addItems(items);
    FingerAddressCombo->setEditText(text);
  }
}

void TFingerClient::FingerBtnClick() {
  FSession.StartFinger(OwnView(), FingerAddressCombo->currentText().toStdString());
}

void TFingerClient::DnsBtnClick() {
  // There is no server window behind this query, hence the null; the /DNS command passes its own.
  FSession.StartDnsLookup(nullptr, OwnView(), FingerAddressCombo->currentText().toStdString());
}

void TFingerClient::ClearBtnClick() { TextScroller1->Clear(); }

TFingerClient* CreateFingerClient(QWidget* Parent) {
  // Parent counts only for the call that creates the window and is ignored afterwards.
  if (!FingerClient) FingerClient = new TFingerClient(Parent);
  return FingerClient;
}

TFingerClient* TheFingerClient() {
  // The builder gets the first chance to create the window. If the pointer is still null
  // afterwards, the next line creates one without a parent.
  if (!FingerClient) BuildForm("FingerClient");
  return CreateFingerClient(nullptr);
}

void ShowFingerClient() {
  TFingerClient* form = TheFingerClient();
  form->show();
  // show() does nothing for a window already visible, so it is brought to the front separately.
  form->raise();
}

}  // namespace vemba
