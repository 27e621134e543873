/*
 * Builds the SOCKS settings dialog in code and moves values between its controls and the
 * program-wide SocksSettings. The constructor creates the controls, lays them out, connects the
 * buttons and finally calls FormCreate, which fills the controls from the current settings. Edits
 * stay in the controls until OK gathers them into a new record and hands it to SaveSocksSettings;
 * Cancel drops them. The Help button, F1 and the caption's help mode all lead to the same help
 * topic.
 */
#include "foundation/proxy_dialog.h"

#include "foundation/proxy.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vemba {

namespace {

// Widths the edits accept, in characters.
constexpr int UseridEditMax = 20;
// One below SocksPasswordMax, but this limit counts characters of the edit, while the cut made on
// saving counts bytes.
constexpr int PasswordEditMax = 20;
// SaveSocksSettings does not cut the host, so this is the only length limit on a host entered
// here.
constexpr int HostEditMax = 60;
// Enough for the highest port, 65535. QLineEdit applies its maximum to setText too, so a longer
// stored text is shown shortened.
constexpr int PortEditMax = 5;

// Returns the widget with its own type, so creating, naming and assigning fit in one expression.
template <typename W>
W* Named(W* Widget, const char* Name) {
  Widget->setObjectName(QString::fromLatin1(Name));
  return Widget;
}

// The parent widget owns the edit and deletes it.
QLineEdit* NewEdit(QWidget* Parent, const char* Name, int MaxLength) {
  auto* e = Named(new QLineEdit(Parent), Name);
  e->setMaxLength(MaxLength);
  return e;
}

}  // namespace

// The controls are created in the order Tab visits them, which is Qt's default: user ID, password,
// Enabled, host, port, fetch option, then the buttons. Moving a creation line changes that order.
TProxiesWindow::TProxiesWindow(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("ProxiesWindow"));
  setWindowTitle(QStringLiteral("SOCKS & Proxies"));
  // Asks for the caption's help button; the help mode it starts arrives in event() as WhatsThis.
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);

  InfoLabel =
      Named(new QLabel(QStringLiteral("These options are required only if your connection must run though "
                                      "a system firewall. Leave these options off if you have a direct "
                                      "internet connection."),
                       this),
            "InfoLabel");
  InfoLabel->setWordWrap(true);

  SocksGroup = Named(new QGroupBox(QStringLiteral("SOCKS Firewall"), this), "SocksGroup");
  SocksUseridEdit = NewEdit(SocksGroup, "SocksUseridEdit", UseridEditMax);
  SocksPasswordEdit = NewEdit(SocksGroup, "SocksPasswordEdit", PasswordEditMax);
  SocksPasswordEdit->setEchoMode(QLineEdit::Password);
  // The mask character is '*', whatever the style would draw.
  SocksPasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  Enabled = Named(new QCheckBox(QStringLiteral("Enabled"), SocksGroup), "Enabled");
  SocksHostEdit = NewEdit(SocksGroup, "SocksHostEdit", HostEditMax);
  SocksPortEdit = NewEdit(SocksGroup, "SocksPortEdit", PortEditMax);
  SocksPortEdit->setText(QStringLiteral("1080"));
  SocksFetchChk =
      Named(new QCheckBox(QStringLiteral("Use SOCKS for HTTP fetches"), SocksGroup), "SocksFetchChk");

  auto* grid = new QGridLayout(SocksGroup);
  // The labels belong to SocksGroup and are deleted with it; nothing else keeps a pointer to them.
  auto label = [&](const char* Text, QWidget* Buddy) {
    auto* l = new QLabel(QString::fromLatin1(Text), SocksGroup);
    l->setBuddy(Buddy);
    return l;
  };
  grid->addWidget(label("User ID", SocksUseridEdit), 0, 0);
  grid->addWidget(SocksUseridEdit, 0, 1);
  grid->addWidget(label("Password", SocksPasswordEdit), 1, 0);
  grid->addWidget(SocksPasswordEdit, 1, 1);
  grid->addWidget(Enabled, 0, 2);
  grid->addWidget(label("SOCKS Host", SocksHostEdit), 2, 0);
  grid->addWidget(SocksHostEdit, 2, 1, 1, 2);
  grid->addWidget(label("Port", SocksPortEdit), 3, 0);
  grid->addWidget(SocksPortEdit, 3, 1);
  grid->addWidget(SocksFetchChk, 4, 0, 1, 3);

  OKBtn = Named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
  // Enter in an edit presses this button.
  OKBtn->setDefault(true);
  CancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
  HelpBtn = Named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");
  // Created without a parent; column takes ownership when addLayout is called.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);

  auto* column = new QVBoxLayout(this);
  column->addWidget(InfoLabel);
  column->addWidget(SocksGroup);
  column->addLayout(buttons);
  // Ties the dialog to its size hint, so the user cannot resize it.
  column->setSizeConstraint(QLayout::SetFixedSize);

  // Connecting by member pointer works with plain methods, so the class needs no Q_OBJECT or slot
  // declarations.
  connect(OKBtn, &QPushButton::clicked, this, &TProxiesWindow::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TProxiesWindow::CancelBtnClick);
  connect(HelpBtn, &QPushButton::clicked, this, &TProxiesWindow::HelpBtnClick);

  // Must stay last, since it writes to the controls created above.
  FormCreate();
}

// Reads SocksSettings as it is at this moment, so LoadSocksSettings has to run before the dialog
// is constructed; otherwise the defaults appear. It replaces the port text set by the constructor.
void TProxiesWindow::FormCreate() {
  FHelpContext = ProxyHelpContext;
  SocksUseridEdit->setText(DisplayText(SocksSettings.Userid));
  SocksPasswordEdit->setText(DisplayText(SocksSettings.Password));
  Enabled->setChecked(SocksSettings.Enabled);
  SocksHostEdit->setText(DisplayText(SocksSettings.SocksHost));
  SocksPortEdit->setText(DisplayText(SocksSettings.SocksPort));
  SocksFetchChk->setChecked(SocksSettings.SocksFetch);
}

// Collects all six fields, because SaveSocksSettings replaces the whole record and a field left
// out would fall back to its default. The dialog closes only after the save has returned.
void TProxiesWindow::OKBtnClick() {
  TSocksSettings s;
  s.Enabled = Enabled->isChecked();
  s.Userid = TypedText(SocksUseridEdit->text());
  s.Password = TypedText(SocksPasswordEdit->text());
  s.SocksHost = TypedText(SocksHostEdit->text());
  s.SocksPort = TypedText(SocksPortEdit->text());
  s.SocksFetch = SocksFetchChk->isChecked();
  SaveSocksSettings(s);
  accept();
}

// Nothing needs undoing, as SocksSettings is written only through OK.
void TProxiesWindow::CancelBtnClick() { reject(); }

void TProxiesWindow::HelpBtnClick() { ShowHelpContext(FHelpContext); }

bool TProxiesWindow::event(QEvent* E) {
  // A click in help mode (the caption's help button) asks for the dialog's
  // own topic, whichever control was clicked.
  if (E->type() == QEvent::WhatsThis) {
    HelpBtnClick();
    return true;
  }
  // Other events must reach QDialog, which needs them for its normal working.
  return QDialog::event(E);
}

// Runs when the focused control has not used the key itself. F1 with a modifier is passed on, as
// are Enter and Escape, which QDialog turns into the default button and reject().
void TProxiesWindow::keyPressEvent(QKeyEvent* E) {
  if (E->key() == Qt::Key_F1 && E->modifiers() == Qt::NoModifier) {
    HelpBtnClick();
    return;
  }
  QDialog::keyPressEvent(E);
}

}  // namespace vemba
