/*
 * Lets the user pick an address from one of three lists and leaves the choice in httplabel. The
 * caller fills PageNames, PageUrls and History, selects a list and calls ShowList, since the
 * constructor leaves the list box empty. Selecting a row copies its address to the label, and
 * ChosenUrl reads it from there after exec(). The radio button ids 0 to 2 decide which list is
 * shown.
 */
#include "services/ui/links_window.h"

#include "platform/messages.h"
#include "server/utility_ini.h"
#include "services/ui/url_install.h"
#include "services/url.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vemba {

namespace {
QString Q(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<int>(S.size())); }
}  // namespace

TZorLinkWindow::TZorLinkWindow(QWidget* Parent)
    : QDialog(Parent), Placement1(this, UtilityIniName, "ZorLinkWindow") {
  setObjectName(QStringLiteral("ZorLinkWindow"));
  setWindowTitle(QStringLiteral("Links"));
  resize(370, 226);
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  ListBox1 = new QListWidget(this);
  top->addWidget(ListBox1, 1);
  auto* panel = new QVBoxLayout;
  OkBtn = new QPushButton(QStringLiteral("Ok"), this);
  OkBtn->setDefault(true);
  Button1 = new QPushButton(QStringLiteral("&Back"), this);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  ShowListRadioBtn = new QGroupBox(QStringLiteral("Show"), this);
  ShowListGroup = new QButtonGroup(this);
  auto* radios = new QVBoxLayout(ShowListRadioBtn);
  // The ids follow the order of the captions, and ShownList switches on them, so a new or moved
  // caption needs a matching change there.
  int id = 0;
  for (const char* item : {"Page Links", "History", "Bookmarks"}) {
    auto* radio = new QRadioButton(QString::fromLatin1(item), ShowListRadioBtn);
    ShowListGroup->addButton(radio, id++);
    radios->addWidget(radio);
  }
  for (QWidget* w : {static_cast<QWidget*>(OkBtn), static_cast<QWidget*>(Button1),
                     static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(ShowListRadioBtn)})
    panel->addWidget(w);
  panel->addStretch();
  top->addLayout(panel);
  outer->addLayout(top, 1);
  httplabel = new QLabel(this);
  httplabel->setFrameStyle(QFrame::Box | QFrame::Plain);
  httplabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  outer->addWidget(httplabel);

  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  // Closes with a result of its own, so the caller can tell Back from both OK and Cancel.
  connect(Button1, &QPushButton::clicked, this, [this] { done(Retry); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // idClicked comes from clicks only. Choosing a list with SetShowListIndex does not fill the box;
  // ShowList has to be called as well.
  connect(ShowListGroup, &QButtonGroup::idClicked, this,
          [this] { GuardedCall([this] { ShowListRadioBtnClick(); }); });
  // Both signals are needed: itemClicked also reports a click on the row that is already current,
  // and currentRowChanged reports moves with the keyboard.
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { GuardedCall([this] { BmpListBox1Click(); }); });
  connect(ListBox1, &QListWidget::currentRowChanged, this,
          [this] { GuardedCall([this] { BmpListBox1Click(); }); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this,
          [this] { GuardedCall([this] { BmpListBox1DblClick(); }); });
  SetShowListIndex(0);
}

TZorLinkWindow::~TZorLinkWindow() { Placement1.SavePlacement(); }

void TZorLinkWindow::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  Placement1.RestorePlacement();
}

// checkedId is -1 when no button is checked, which counts here as 0, the page links.
int TZorLinkWindow::ShowListIndex() const { return std::max(0, ShowListGroup->checkedId()); }

// An index without a button, such as 3, leaves the choice as it was.
void TZorLinkWindow::SetShowListIndex(int Index) {
  if (QAbstractButton* b = ShowListGroup->button(Index)) b->setChecked(true);
}

// Addresses matters only for the page links, which keep texts and addresses in two lists. The
// other two lists serve as both.
const TStringList* TZorLinkWindow::ShownList(bool Addresses) const {
  switch (ShowListIndex()) {
    case 0:
      return Addresses ? &PageUrls : &PageNames;
    case 1:
      return History;
    default: {
      return &BuiltUrlCatcher().Urls;
    }
  }
}

void TZorLinkWindow::ShowList() {
  // Without the blocker, clearing and refilling could emit currentRowChanged and overwrite
  // httplabel. As it is, the label keeps its address when another list is shown.
  QSignalBlocker block(ListBox1);
  ListBox1->clear();
  const TStringList* source = ShownList(false);
  if (!source) return;
  for (int i = 0; i < source->Count(); ++i) ListBox1->addItem(Q((*source)[i]));
  ListBox1->setCurrentRow(-1);
}

void TZorLinkWindow::BmpListBox1Click() {
  const int row = ListBox1->currentRow();
  if (row < 0) return;
  const TStringList* source = ShownList(true);
  // The row comes from the list of texts but indexes the list of addresses, so it is checked
  // against that list's count in case PageUrls is shorter than PageNames.
  if (source && row < source->Count()) httplabel->setText(Q((*source)[row]));
}

// The click that began the double click has already put the row's address into httplabel, so
// accepting is enough.
void TZorLinkWindow::BmpListBox1DblClick() { accept(); }

std::string TZorLinkWindow::ChosenUrl() const {
  // A bookmark still marked as unopened is fetched without its mark.
  std::string url = httplabel->text().toUtf8().toStdString();
  // Just one mark is removed: "*abc" gives "abc", and an empty label stays empty.
  if (!url.empty() && url[0] == '*') url.erase(0, 1);
  return url;
}

}  // namespace vemba
