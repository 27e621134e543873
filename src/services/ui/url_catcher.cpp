/*
 * Shows the caught links in a tool window and lets the user open, add, edit and remove them, or
 * swap the list for an options panel. Model holds the links and options; ShowList redraws the list
 * box from it, while ShowOptions and TakeOptions carry the options to the controls and back. A
 * list row and an index into Model.Urls are the same number, so a change to Urls has to be
 * followed by ShowList. FLoading keeps the control signals from overwriting stored options while
 * they are first shown, and FormDestroy writes everything back once.
 */
#include "services/ui/url_catcher.h"

#include "platform/messages.h"
#include "server/utility_ini.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vemba {

namespace {
// Both helpers treat std::string as UTF-8. The length is passed along, so text with a zero byte
// inside is not cut short.
QString Q(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<int>(S.size())); }
std::string S(const QString& Q) { return Q.toUtf8().toStdString(); }
}  // namespace

// Placement1 is given UtilityIniName whatever IniFileName says; the parameter decides only where
// the list and options are read and saved.
TUrlCatcher::TUrlCatcher(QWidget* Parent, std::string IniFileName)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      Placement1(this, UtilityIniName, "UrlCatcher85"),
      WinRoller1(this),
      FIniFileName(std::move(IniFileName)) {
  setObjectName(QStringLiteral("UrlCatcher"));
  setWindowTitle(QStringLiteral("WWW Links"));
  resize(333, 186);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  UrlListBox = new QListWidget(this);
  UrlListBox->setObjectName(QStringLiteral("UrlListBox"));
  UrlListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(UrlListBox, 1);

  OptionPanel = new QWidget(this);
  OptionPanel->setObjectName(QStringLiteral("OptionPanel"));
  auto* form = new QFormLayout(OptionPanel);
  auto* browserRow = new QHBoxLayout;
  BrowserName = new QLineEdit(OptionPanel);
  LookupBrowser = new QToolButton(OptionPanel);
  LookupBrowser->setText(QStringLiteral("..."));
  browserRow->addWidget(BrowserName);
  browserRow->addWidget(LookupBrowser);
  form->addRow(QStringLiteral("Browser/Name Location"), browserRow);
  EnableCatcher = new QCheckBox(QStringLiteral("Catch URL's from chat"), OptionPanel);
  EnablePurge = new QCheckBox(QStringLiteral("Purge Unused URL's"), OptionPanel);
  form->addRow(EnableCatcher);
  form->addRow(EnablePurge);
  BrowserCombo = new QComboBox(OptionPanel);
  for (const char* kind : BrowserKinds) BrowserCombo->addItem(QString::fromLatin1(kind));
  BrowserCombo->setCurrentText(QStringLiteral("Custom"));
  form->addRow(QStringLiteral("Web Browser"), BrowserCombo);
  ServiceLabel = new QLabel(QStringLiteral("Service/Topic"), OptionPanel);
  ServiceTopicEdit = new QLineEdit(OptionPanel);
  form->addRow(ServiceLabel, ServiceTopicEdit);
  DDELabel = new QLabel(QStringLiteral("DDE Item Format"), OptionPanel);
  DDEFormatEdit = new QLineEdit(OptionPanel);
  form->addRow(DDELabel, DDEFormatEdit);
  // Hidden until ShowOptions has run BrowserComboChange, which decides by the stored browser kind
  // whether they appear.
  for (QWidget* w : {static_cast<QWidget*>(ServiceLabel), static_cast<QWidget*>(ServiceTopicEdit),
                     static_cast<QWidget*>(DDELabel), static_cast<QWidget*>(DDEFormatEdit)})
    w->hide();
  OptionPanel->hide();
  layout->addWidget(OptionPanel, 1);

  Panel2 = new QWidget(this);
  auto* bar = new QHBoxLayout(Panel2);
  bar->setContentsMargins(2, 2, 2, 2);
  auto button = [&](const char* Caption, const char* Name) {
    auto* b = new QPushButton(QString::fromLatin1(Caption), Panel2);
    b->setObjectName(QString::fromLatin1(Name));
    bar->addWidget(b);
    return b;
  };
  GotoBtn = button("&Goto", "GotoBtn");
  AddBtn = button("&Add", "AddBtn");
  EditBtn = button("&Edit", "EditBtn");
  RemoveBtn = button("&Remove", "RemoveBtn");
  OptionsBtn = button("Options", "OptionsBtn");
  HelpBtn = button("Help", "HelpBtn");
  GotoBtn->setEnabled(false);
  EditBtn->setEnabled(false);
  RemoveBtn->setEnabled(false);
  layout->addWidget(Panel2);

  PopupMenu1 = new QMenu(this);
  QAction* goto1 = PopupMenu1->addAction(QStringLiteral("Load URL in web browser"));

  connect(UrlListBox, &QListWidget::itemSelectionChanged, this,
          [this] { GuardedCall([this] { UrlListBoxClick(); }); });
  connect(UrlListBox, &QListWidget::itemDoubleClicked, this,
          [this] { GuardedCall([this] { UrlListBoxDblClick(); }); });
  connect(UrlListBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu1->popup(UrlListBox->mapToGlobal(At)); });
  connect(goto1, &QAction::triggered, this, [this] { GuardedCall([this] { UrlListBoxDblClick(); }); });
  connect(GotoBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { UrlListBoxDblClick(); }); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { AddBtnClick(); }); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { EditBtnClick(); }); });
  connect(RemoveBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { RemoveBtnClick(); }); });
  connect(OptionsBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { OptionsBtnClick(); }); });
  connect(LookupBrowser, &QToolButton::clicked, this,
          [this] { GuardedCall([this] { LookupBrowserClick(); }); });
  connect(BrowserCombo, &QComboBox::currentTextChanged, this,
          [this] { GuardedCall([this] { BrowserComboChange(); }); });
  connect(BrowserName, &QLineEdit::textChanged, this,
          [this] { GuardedCall([this] { BrowserNameChange(); }); });
  // The two check boxes reach the model at once, so catching starts or stops while the panel is
  // still open. The other options wait for TakeOptions.
  connect(EnableCatcher, &QCheckBox::toggled, this, [this](bool On) { Model.EnableCatcher = On; });
  connect(EnablePurge, &QCheckBox::toggled, this, [this](bool On) { Model.EnablePurge = On; });

  // FormCreate: the list and options are read once.
  Model.OnChanged = [this] { ShowList(); };
  // While this is set, filling BrowserName does not pick a browser kind, and filling BrowserCombo
  // does not replace the stored service and format with defaults.
  FLoading = true;
  Model.LoadUrlList(FIniFileName);
  ShowOptions();
  FLoading = false;
}

// FormDestroy reads the controls, which still exist here because the QWidget base deletes its
// children later. OnChanged is then cleared, so the model cannot call ShowList on a half-destroyed
// window.
TUrlCatcher::~TUrlCatcher() {
  FormDestroy();
  Model.OnChanged = nullptr;
}

// May be called at program end ahead of the destructor; FDestroyed turns the second call into
// nothing, so changes made after the first are not saved.
void TUrlCatcher::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  hide();
  WinRoller1.SetRoller(false);
  Placement1.SavePlacement();
  // Picks up what was typed in an options panel still open, before the model is written.
  TakeOptions();
  Model.SaveUrlList(FIniFileName);
}

void TUrlCatcher::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  Placement1.RestorePlacement();
}

// Rebuilds the list from the model and keeps the selection by row number, not by text. With three
// links, removing row 1 selects the link that was row 2; removing row 2 leaves two rows, so
// nothing is selected.
void TUrlCatcher::ShowList() {
  const int row = UrlListBox->currentRow();
  UrlListBox->clear();
  for (int i = 0; i < Model.Urls.Count(); ++i) UrlListBox->addItem(Q(Model.Urls[i]));
  if (row >= 0 && row < UrlListBox->count()) UrlListBox->setCurrentRow(row);
  // Called directly so the buttons are right even when the rebuild raised no selection signal.
  UrlListBoxClick();
}

// Reads the service and format fields even while they are hidden: for a known browser they hold
// the values BrowserComboChange put there.
void TUrlCatcher::TakeOptions() {
  Model.BrowserName = S(BrowserName->text());
  Model.EnableCatcher = EnableCatcher->isChecked();
  Model.EnablePurge = EnablePurge->isChecked();
  Model.App = S(BrowserCombo->currentText());
  Model.ServiceTopic = S(ServiceTopicEdit->text());
  Model.DdeFormat = S(DDEFormatEdit->text());
}

void TUrlCatcher::ShowOptions() {
  EnableCatcher->setChecked(Model.EnableCatcher);
  EnablePurge->setChecked(Model.EnablePurge);
  BrowserName->setText(Q(Model.BrowserName));
  BrowserCombo->setCurrentText(Q(Model.App));
  // Needed besides the signal: setCurrentText is silent when the text does not change, as with a
  // stored "Custom", and the custom fields would stay hidden.
  BrowserComboChange();
  ServiceTopicEdit->setText(Q(Model.ServiceTopic));
  DDEFormatEdit->setText(Q(Model.DdeFormat));
}

// A list can have a current row that is not selected, so both are tested. The row test comes first
// because currentItem is null without a current row.
std::string TUrlCatcher::SelectedUrl() const {
  const int row = UrlListBox->currentRow();
  return row >= 0 && row < Model.Urls.Count() && UrlListBox->currentItem()->isSelected() ? Model.Urls[row]
                                                                                         : "";
}

// Goto, Remove and Edit need a selected link and a closed options panel. The panel test keeps them
// disabled when ShowList runs while the options are open.
void TUrlCatcher::UrlListBoxClick() {
  const bool selected =
      UrlListBox->currentRow() >= 0 && !UrlListBox->selectedItems().isEmpty() && !OptionPanel->isVisible();
  GotoBtn->setEnabled(selected);
  RemoveBtn->setEnabled(selected);
  EditBtn->setEnabled(selected);
}

void TUrlCatcher::UrlListBoxDblClick() {
  const int row = UrlListBox->currentRow();
  if (row < 0 || UrlListBox->selectedItems().isEmpty()) return;
  // Options may have changed since they were last taken, so the model gets the current ones before
  // it opens the link.
  TakeOptions();
  Model.OpenEntry(row);
}

// Cancelling does nothing; an empty answer beeps and adds nothing. The text is stored as typed,
// and the earlier selection stays, since ShowList does not move to the new row.
void TUrlCatcher::AddBtnClick() {
  std::string text;
  if (!Prompts().InputQuery("WWW Links", "Add the URL", text)) return;
  if (text.empty()) {
    Prompts().Beep();
    return;
  }
  Model.Urls.Add(text);
  ShowList();
}

void TUrlCatcher::EditBtnClick() {
  const int row = UrlListBox->currentRow();
  if (row < 0 || row >= Model.Urls.Count()) return;
  // The prompt works on a copy, so a cancelled or empty answer leaves the stored link unchanged.
  std::string text = Model.Urls[row];
  if (!Prompts().InputQuery("WWW Links", "Edit the URL", text)) return;
  if (text.empty()) {
    Prompts().Beep();
    return;
  }
  Model.Urls.SetString(row, text);
  ShowList();
}

void TUrlCatcher::RemoveBtnClick() {
  const int row = UrlListBox->currentRow();
  if (row < 0 || row >= Model.Urls.Count()) return;
  Model.Urls.Delete(row);
  ShowList();
}

void TUrlCatcher::OptionsBtnClick() {
  // isHidden tells whether the panel itself was hidden, whatever the state of the window around
  // it, so it serves as the switch between the two views.
  if (OptionPanel->isHidden()) {
    UrlListBox->hide();
    OptionPanel->show();
    OptionsBtn->setText(QStringLiteral("Done"));
    for (QPushButton* b : {GotoBtn, RemoveBtn, AddBtn, EditBtn}) b->setEnabled(false);
    Model.DdeConnected = false;
  } else {
    OptionPanel->hide();
    UrlListBox->show();
    OptionsBtn->setText(QStringLiteral("Options"));
    // UrlListBoxClick does not handle Add, so it is enabled here. The other three are settled by
    // that call, which has to come after the panel is hidden.
    AddBtn->setEnabled(true);
    TakeOptions();
    UrlListBoxClick();
  }
}

void TUrlCatcher::LookupBrowserClick() {
  TFileDialogRequest request;
  request.Title = "Locate web browser";
  request.Filter = "Programs|*|All files|*";
  request.FileName = S(BrowserName->text());
  std::vector<std::string> files;
  // Setting the text raises textChanged, so a browsed path goes through BrowserNameChange just
  // like a typed one.
  if (Prompts().OpenFileName(request, files) && !files.empty()) BrowserName->setText(Q(files.front()));
}

// Picks the browser kind from the path while it is being typed. A path that BrowserKindOf does not
// know leaves the chosen kind as it was.
void TUrlCatcher::BrowserNameChange() {
  if (FLoading) return;
  const std::string kind = BrowserKindOf(S(BrowserName->text()));
  if (kind.empty()) return;
  BrowserCombo->setCurrentText(Q(kind));
  // Fills in the defaults even when the combo already showed this kind and so sent no signal.
  // After a real change it runs a second time with the same result.
  BrowserComboChange();
}

// "Custom" shows the service and format fields and keeps their text. Other kinds hide them, and
// the first three also overwrite them with defaults.
void TUrlCatcher::BrowserComboChange() {
  const std::string text = S(BrowserCombo->currentText());
  const bool custom = SameText(text, "Custom");
  for (QWidget* w : {static_cast<QWidget*>(ServiceLabel), static_cast<QWidget*>(ServiceTopicEdit),
                     static_cast<QWidget*>(DDELabel), static_cast<QWidget*>(DDEFormatEdit)})
    w->setVisible(custom);
  if (custom || FLoading) return;
  // BrowserServiceTable runs parallel to BrowserKinds, so the same index must mean the same
  // browser in both; index 1 takes the second service.
  for (int i = 0; i < 3; ++i)
    if (text == BrowserKinds[i]) {
      ServiceTopicEdit->setText(QString::fromLatin1(BrowserServiceTable[i]));
      DDEFormatEdit->setText(QString::fromLatin1(DefaultDdeFormat));
    }
}

}  // namespace vemba
