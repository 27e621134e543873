// The extension map editor, its entry dialog and the folder picker.

#include "services/ui/extmap_form.h"

#include "platform/prompts.h"
#include "services/extmap.h"
#include "platform/text.h"
#include "server/utility_ini.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vemba {
namespace {

// Q and S are a pair: Q makes stored text fit for a control and S takes a control's text back for
// storage. Strings set into or read from the edits and list cells below pass through them, so a
// new field should do the same in both directions.
QString Q(const std::string& S) { return DisplayText(S); }
std::string S(const QString& Q) { return TypedText(Q); }

// A field of an entry: a "|" typed into it would split the entry.
std::string Field(const QString& Text) {
  std::string f = S(Text);
  // The bar is dropped, not escaped, so "zip|rar" is stored as "ziprar" and the entry keeps its
  // two separators.
  std::erase(f, '|');
  return f;
}

}  // namespace

// The local string works both ways: it hands the picker its starting folder and receives the
// choice. When the picker returns false the edit keeps its text.
void PickDirectory(QLineEdit* Edit) {
  std::string folder = S(Edit->text());
  if (Prompts().SelectFolder("Pick A Directory", folder)) Edit->setText(Q(folder));
}

// --- The entry dialog ---------------------------------------------------------------

TExtMapEntryDlg::TExtMapEntryDlg(QWidget* Parent) : QDialog(Parent) {
  setObjectName("ExtMapEntryDlg");
  setWindowTitle("Download Extension Map Entry");
  auto* layout = new QVBoxLayout(this);
  // Builds one captioned line. Edit is a reference to the member pointer, so the call itself fills
  // in ExtEdit or DirEdit. Button may be null, which leaves out the "..." button.
  auto row = [&](const char* Caption, QLineEdit*& Edit, QPushButton** Button) {
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(Caption));
    Edit = new QLineEdit;
    line->addWidget(Edit, 1);
    if (Button) {
      *Button = new QPushButton("...");
      line->addWidget(*Button);
    }
    layout->addLayout(line);
  };
  row("Extensions", ExtEdit, nullptr);
  ExtEdit->setObjectName("ExtEdit");
  row("Directory", DirEdit, &DirBtn);
  DirEdit->setObjectName("DirEdit");
  DirBtn->setObjectName("DirBtn");
  auto* action = new QGroupBox("Download Action");
  auto* actionLayout = new QVBoxLayout(action);
  SaveToDisk = new QRadioButton("Save to Disk");
  ExecuteHelper = new QRadioButton("Execute Helper Application");
  actionLayout->addWidget(SaveToDisk);
  actionLayout->addWidget(ExecuteHelper);
  layout->addWidget(action);
  HelperGroup = new QGroupBox("Helper Application");
  auto* helper = new QHBoxLayout(HelperGroup);
  AppEdit = new QLineEdit;
  AppEdit->setObjectName("AppEdit");
  BrowseBtn = new QPushButton("...");
  BrowseBtn->setObjectName("BrowseBtn");
  helper->addWidget(AppEdit, 1);
  helper->addWidget(BrowseBtn);
  layout->addWidget(HelperGroup);
  auto* buttons = new QHBoxLayout;
  OkBtn = new QPushButton("Ok");
  CancelBtn = new QPushButton("Cancel");
  HelpBtn = new QPushButton("&Help");
  OkBtn->setDefault(true);
  for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
  layout->addLayout(buttons);

  // Accept and reject only end exec(). The callers hold the dialog on their stack, so the fields
  // can still be read afterwards.
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(DirBtn, &QPushButton::clicked, this, [this] { PickDirectory(DirEdit); });
  connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
  connect(SaveToDisk, &QRadioButton::clicked, this, [this] { ActionClick(); });
  connect(ExecuteHelper, &QRadioButton::clicked, this, [this] { ActionClick(); });
  // Three empty strings select "Save to Disk" and disable the helper group, which gives a new
  // entry a consistent start without a separate path.
  SetFields("", "", "");
}

// Fills the dialog from one row. There is no separate field for the action: it is derived from
// Program, here and each time the entry is edited again.
void TExtMapEntryDlg::SetFields(const std::string& Extensions, const std::string& Folder,
                                const std::string& Program) {
  ExtEdit->setText(Q(Extensions));
  DirEdit->setText(Q(Folder));
  AppEdit->setText(Q(Program));
  // An empty program means "Save to Disk"; something like "view.exe" means "Execute Helper
  // Application".
  const bool helper = !Program.empty();
  (helper ? ExecuteHelper : SaveToDisk)->setChecked(true);
  // setChecked does not emit clicked, so ActionClick will not run here and the group has to be
  // switched by hand.
  EnableHelper(helper);
}

std::string TExtMapEntryDlg::Extensions() const { return S(ExtEdit->text()); }
std::string TExtMapEntryDlg::Folder() const { return S(DirEdit->text()); }
// The radio buttons are not consulted. An entry accepted with the helper chosen but no program
// typed comes back as "Save to Disk" when it is next edited.
std::string TExtMapEntryDlg::Program() const { return S(AppEdit->text()); }

// Switches the helper group and also paints the edit's background, so that a disabled edit takes
// the button colour.
void TExtMapEntryDlg::EnableHelper(bool On) {
  HelperGroup->setEnabled(On);
  QPalette p = AppEdit->palette();
  // Both colours come from the dialog's palette. The edit's own Base may already have been
  // replaced by an earlier call and could not give the normal colour back.
  p.setColor(QPalette::Base, On ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
  AppEdit->setPalette(p);
}

// Clearing the program is what makes the choice of "Save to Disk" count, since only an empty
// program stands for it. A path typed before is lost, even if the user switches straight back.
void TExtMapEntryDlg::ActionClick() {
  const bool helper = ExecuteHelper->isChecked();
  if (!helper) AppEdit->clear();
  EnableHelper(helper);
}

void TExtMapEntryDlg::BrowseBtnClick() {
  TFileDialogRequest request;
  request.Title = "Locate web browser";
  request.Filter = "Programs|*.exe;*.com;*.pif|All files|*.*";
  request.FileName = Program();
  std::vector<std::string> files;
  // The edit changes only when the picker was accepted and returned at least one file, and only
  // the first is used.
  if (Prompts().OpenFileName(request, files) && !files.empty()) AppEdit->setText(Q(files.front()));
}

// --- The editor ------------------------------------------------------------------------

TDCCExtMapForm::TDCCExtMapForm(QWidget* Parent)
    : QDialog(Parent), WinRoller1(this), Placement(this, UtilityIniName, "DCCExtMapForm") {
  setObjectName("DCCExtMapForm");
  setWindowTitle("Download Extension Map");
  auto* layout = new QVBoxLayout(this);
  ExtList = new QTreeWidget;
  ExtList->setObjectName("ExtList");
  ExtList->setRootIsDecorated(false);
  ExtList->setColumnCount(3);
  ExtList->setHeaderLabels({"File Extensions", "Directory", "Application"});
  // The widths are set before sectionResized is connected, so these three calls do not reach
  // UpdateTabStops. They add up to 460 of the form's default width of 500.
  ExtList->header()->resizeSection(0, 125);
  ExtList->header()->resizeSection(1, 160);
  ExtList->header()->resizeSection(2, 175);
  layout->addWidget(ExtList, 1);
  auto* buttons = new QHBoxLayout;
  AddBtn = new QPushButton("&Add");
  EditBtn = new QPushButton("&Edit");
  DeleteBtn = new QPushButton("&Delete");
  OkBtn = new QPushButton("&Ok");
  CancelBtn = new QPushButton("Cancel");
  for (QPushButton* b : {AddBtn, EditBtn, DeleteBtn, OkBtn, CancelBtn}) buttons->addWidget(b);
  layout->addLayout(buttons);
  resize(500, 300);

  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // The double-clicked item is not passed on; EditBtnClick works on the list's current item, just
  // as the button does.
  connect(ExtList, &QTreeWidget::itemDoubleClicked, this, [this] { EditBtnClick(); });
  connect(ExtList->header(), &QHeaderView::sectionResized, this, [this] { UpdateTabStops(); });
  // Comes after resize(), so that the default size cannot overwrite a restored one.
  Placement.RestorePlacement();
  // Replaces the field's initial "37, 83" with stops worked out from the actual columns.
  UpdateTabStops();
}

void TDCCExtMapForm::UpdateTabStops() {
  const QHeaderView* h = ExtList->header();
  FTabStops = ExtMapTabStops(h->sectionSize(0), h->sectionSize(1), h->sectionSize(2));
}

void TDCCExtMapForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  UpdateTabStops();
}

// Accept and reject both arrive here, so the placement is saved on Cancel as well as on Ok. The
// base call comes last because it hides the dialog and ends exec().
void TDCCExtMapForm::done(int Result) {
  WinRoller1.SetRoller(false);
  Placement.SavePlacement();
  QDialog::done(Result);
}

void TDCCExtMapForm::AddRow(const std::string& Extensions, const std::string& Folder,
                            const std::string& Program) {
  // Passing the list to the constructor appends the row and gives the list ownership, so the
  // pointer need not be kept.
  new QTreeWidgetItem(ExtList, {Q(Extensions), Q(Folder), Q(Program)});
}

void TDCCExtMapForm::SetEntries(const TStringList& Map) {
  ExtList->clear();
  for (int i = 0; i < Map.Count(); ++i) {
    // The three calls work on the same local copy, each taking the next field off its front, so
    // their order is the order of the fields. "zip|/dl|view.exe" gives "zip", "/dl" and
    // "view.exe".
    std::string entry = Map[i], extensions, folder, program;
    ExtMapField(entry, extensions);
    ExtMapField(entry, folder);
    ExtMapField(entry, program);
    AddRow(extensions, folder, program);
  }
}

// Rebuilds the map in row order. Both separators are written even for empty fields, so a row
// without a program becomes "zip|/dl|".
TStringList TDCCExtMapForm::Entries() const {
  TStringList list;
  for (int i = 0; i < ExtList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = ExtList->topLevelItem(i);
    list.Add(Field(item->text(0)) + "|" + Field(item->text(1)) + "|" + Field(item->text(2)));
  }
  return list;
}

void TDCCExtMapForm::AddBtnClick() {
  TExtMapEntryDlg dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  AddRow(dialog.Extensions(), dialog.Folder(), dialog.Program());
}

// Without a current row nothing happens. The item pointer is held across exec(), which is modal,
// so the user cannot press Delete on the form meanwhile.
void TDCCExtMapForm::EditBtnClick() {
  QTreeWidgetItem* item = ExtList->currentItem();
  if (!item) return;
  TExtMapEntryDlg dialog(this);
  dialog.SetFields(S(item->text(0)), S(item->text(1)), S(item->text(2)));
  if (dialog.exec() != QDialog::Accepted) return;
  item->setText(0, Q(dialog.Extensions()));
  item->setText(1, Q(dialog.Folder()));
  item->setText(2, Q(dialog.Program()));
}

// Deleting an item also takes it out of the list, and with no current row this deletes null, which
// does nothing.
void TDCCExtMapForm::DeleteBtnClick() { delete ExtList->currentItem(); }

bool ShowExtMapEditor(TStringList& Map, QWidget* Parent) {
  TDCCExtMapForm form(Parent);
  form.SetEntries(Map);
  if (form.exec() != QDialog::Accepted) return false;
  // Until here the changes live only in the form's rows, so a cancelled edit leaves the caller's
  // Map as it was.
  Map = form.Entries();
  return true;
}

}  // namespace vemba
