/*
 * Runs one dialog that either edits the user's own page or browses a folder of received pages; the
 * constructor used sets BioViewOnly, and FormCreate and some handlers branch on it. A page enters
 * through Display, which fills the widgets from it, and leaves through CurrentPage, which rebuilds
 * it from them for saving and printing. FPage keeps layout and font, FBitmap the raw photo bytes
 * that are saved, FImage the decoded picture that is printed. The last two are filled only after
 * DecodeBioBitmap has accepted the bytes, and are cleared together.
 */
#include "services/ui/bio_dialog.h"

#include "foundation/utils.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "textview/ui/print.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace vemba {
namespace {

constexpr int PanelHeight = 32;
// Empty until SetBioPrinter fills it; the Print button then uses a printer of its own.
std::function<QPrinter&()> PrinterSource;

QString Q(const std::string& S) { return QString::fromUtf8(S.data(), qsizetype(S.size())); }

// Only a regular file counts: a folder named "x.bio" is treated as missing.
bool Exists(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters stay whole.
std::string Lower(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return S;
}

std::string FilePart(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

}  // namespace

// Image is written only on success, so a caller's picture survives bytes that are refused.
bool DecodeBioBitmap(const std::string& Bytes, QImage& Image) {
  // One allocation limit for every decode: a header that claims a huge
  // picture is refused before any pixel memory is taken.
  QImageReader::setAllocationLimit(64);
  QByteArray data(Bytes.data(), qsizetype(Bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  // The size is asked for before the pixels are read: 4096 by 4096 passes this check, 4097 by 1
  // does not, and a header without a usable size is refused as well.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > MaxBioPhotoSide || size.height() > MaxBioPhotoSide) return false;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return false;
  Image = std::move(image);
  return true;
}

TBioDialog::TBioDialog(QWidget* Owner) : QDialog(Owner) { FormCreate(); }

TBioDialog::TBioDialog(QWidget* Owner, const std::string& Dir, const std::string& FileName) : QDialog(Owner) {
  // FormCreate reads both members, so they are set before it runs; BioViewOnly left false would
  // make it replace the name with "user.bio".
  BioViewOnly = true;
  BioFileName = FileName;
  FormCreate();
  BioDir = Dir;
  // Needs the combo box from FormCreate and the folder in BioDir, so it comes after both.
  FillBioList();
  // The list holds lower-case names, so the name is lowered to match one. Setting the text from
  // code does not emit textActivated, so no further load is started.
  FileListCombo->setCurrentText(Q(Lower(FilePart(FileName))));
  FileListCombo->show();
  if (FileName.empty() && FileListCombo->count() > 0) {
    const std::string first = FileListCombo->itemText(0).toStdString();
    LoadBio(first);
    FileListCombo->setCurrentText(Q(first));
  }
}

// Builds the widgets, sets them up for the mode, shows the template page and then the page file if
// there is one. Both constructors call it once.
void TBioDialog::FormCreate() {
  setObjectName(QStringLiteral("BioDialog"));
  setWindowTitle(QStringLiteral("Bio"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  PhotoPanel = new QLabel(this);
  PhotoPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PhotoPanel->setAlignment(Qt::AlignCenter);
  PhotoPanel->setGeometry(0, 0, 110, 134);
  Photo = new QLabel(PhotoPanel);
  Photo->setGeometry(5, 5, 100, 125);
  Photo->setScaledContents(true);
  Photo->hide();
  BioMemo = new QPlainTextEdit(this);
  BioMemo->setObjectName(QStringLiteral("BioMemo"));
  BioMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  BioMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Panel1 = new QWidget(this);
  FileListCombo = new QComboBox(Panel1);
  FileListCombo->setObjectName(QStringLiteral("FileListCombo"));
  FileListCombo->setGeometry(4, 4, 150, 24);
  FileListCombo->hide();
  SaveBtn = new QPushButton(QStringLiteral("Save"), Panel1);
  DelBtn = new QPushButton(QStringLiteral("Delete"), Panel1);
  Print = new QPushButton(QStringLiteral("Print"), Panel1);
  CloseBtn = new QPushButton(QStringLiteral("Close"), Panel1);
  // The buttons start at 160, 226, 292 and 358; the last ends at 420, inside the 428 that Display
  // keeps as the smallest width.
  int x = 160;
  for (QPushButton* b : {SaveBtn, DelBtn, Print, CloseBtn}) {
    b->setGeometry(x, 4, 62, 24);
    x += 66;
  }
  connect(SaveBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { SaveBtnClick(); }); });
  connect(DelBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { DelBtnClick(); }); });
  connect(Print, &QPushButton::clicked, this, [this] {
    GuardedCall([this] {
      // Made at the first press and kept, so its settings last from one print to the next.
      static QPrinter own;
      PrintClick(PrinterSource ? PrinterSource() : own);
    });
  });
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
  connect(FileListCombo, &QComboBox::textActivated, this,
          [this] { GuardedCall([this] { FileListComboChange(); }); });
  // A QLabel has no click signal; eventFilter turns the mouse release on the panel into
  // PhotoClick.
  PhotoPanel->installEventFilter(this);

  if (!BioViewOnly) {
    BioDir.clear();
    BioFileName = "user.bio";
  }
  if (BioFileName.find('/') == std::string::npos && !BioFileName.empty()) QualifyFileName("", BioFileName);
  if (BioViewOnly) {
    SaveBtn->setEnabled(false);
    BioMemo->setReadOnly(true);
    BioMemo->setFrameStyle(QFrame::NoFrame);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    PhotoPanel->setText(QStringLiteral("No Photo"));
    // The viewer frees itself on closing, so it must be created with new, as ShowBioDialog does.
    // The own page lives on the stack in ShowOwnBio and must not get this attribute.
    setAttribute(Qt::WA_DeleteOnClose);
  } else {
    BioMemo->setFrameStyle(QFrame::Box | QFrame::Plain);
    PhotoPanel->setText(QStringLiteral("Click to add photo"));
    // The own page's list is hidden and empty: nothing to delete.
    DelBtn->setEnabled(false);
  }
  // The template is shown first, so the dialog has a complete page even when the file is missing
  // or cannot be read.
  FPage.Lines = BioTemplateLines();
  Display(FPage);
  if (!BioFileName.empty() && Exists(BioFileName)) {
    // Loading goes into a copy: a failed load leaves FPage and the template on screen as they
    // were.
    TBioPage page = FPage;
    std::string error;
    if (LoadBioFile(BioFileName, page, error))
      Display(page);
    else
      Prompts().MessageBox("Error reading BIO file: " + BioFileName + "\n" + error, "Bio",
                           MB_OK | MB_ICONERROR);
  }
  // Comes last because Display sets the size, and centring needs the final one.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

bool TBioDialog::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PhotoPanel && Event->type() == QEvent::MouseButtonRelease) {
    GuardedCall([this] { PhotoClick(); });
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

std::string TBioDialog::PagePath(const std::string& Name) const {
  std::string path = Name;
  QualifyFileName(BioDir, path);
  return path;
}

// Replaces the whole page shown, text, font, layout and photo, and sizes the dialog to fit. Page
// may be FPage itself, as in FormCreate.
void TBioDialog::Display(const TBioPage& Page) {
  FPage = Page;
  BioMemo->setGeometry(Page.MemoLeft, Page.MemoTop, Page.MemoWidth, Page.MemoHeight);
  QFont font(Q(Page.FontName));
  font.setPointSize(Page.FontSize);
  BioMemo->setFont(font);
  QString text;
  // Line breaks go between lines and not after the last, so CurrentPage splits the text back into
  // the same number of lines.
  for (size_t i = 0; i < Page.Lines.size(); ++i) text += (i ? "\n" : "") + Q(Page.Lines[i]);
  BioMemo->setPlainText(text);
  QTextCursor c = BioMemo->textCursor();
  // The cursor goes to the start so that a long page is seen from its top.
  c.movePosition(QTextCursor::Start);
  BioMemo->setTextCursor(c);
  // Cleared before decoding: a page without a photo, or with one that is refused, must not keep
  // the photo of the page before.
  FBitmap.clear();
  FImage = QImage();
  Photo->clear();
  if (!Page.Bitmap.empty() && DecodeBioBitmap(Page.Bitmap, FImage)) {
    FBitmap = Page.Bitmap;
    Photo->setPixmap(QPixmap::fromImage(FImage));
    Photo->show();
  } else {
    Photo->hide();
  }
  // A memo at left 120 and 280 wide needs 410, so the width becomes 428; one 320 wide gives 450.
  // With top 5 and height 200 the dialog is 252 high and the button panel starts at 220.
  const int width = std::max(Page.MemoLeft + Page.MemoWidth + 10, 428);
  const int height = Page.MemoTop + Page.MemoHeight + 15 + PanelHeight;
  Panel1->setGeometry(0, height - PanelHeight, width, PanelHeight);
  setFixedSize(width, height);
  BioMemo->show();
}

// Empties the widgets and the photo but leaves FPage, so layout and font stay those of the last
// page displayed.
void TBioDialog::ClearPage() {
  BioMemo->clear();
  BioMemo->hide();
  Photo->hide();
  Photo->clear();
  FImage = QImage();
  FBitmap.clear();
}

// Starts from FPage for layout and font, then takes text and photo as they are now. An empty memo
// gives one empty line, not none.
TBioPage TBioDialog::CurrentPage() const {
  TBioPage page = FPage;
  page.Lines.clear();
  const QString text = BioMemo->toPlainText();
  for (const QString& line : text.split('\n')) page.Lines.push_back(line.toStdString());
  page.Bitmap = FBitmap;
  return page;
}

void TBioDialog::FillBioList() {
  FileListCombo->clear();
  // An empty BioDir stands for the program's folder.
  QDir dir(Q(BioDir.empty() ? ProgramFolder() : BioDir));
  QStringList names;
  for (const QString& f : dir.entryList({QStringLiteral("*.bio")}, QDir::Files | QDir::Hidden | QDir::System,
                                        QDir::Name | QDir::IgnoreCase))
    names << f.toLower();
  names.sort();
  FileListCombo->addItems(names);
}

// A missing file empties the page without a question. A file that cannot be read leaves the
// present page on screen, whatever the answer about deleting it.
bool TBioDialog::LoadBio(const std::string& FileName) {
  const std::string path = PagePath(FileName);
  if (!Exists(path)) {
    // Names from the list are lower case; the file may not be.
    ClearPage();
    return false;
  }
  TBioPage page;
  page.Lines.clear();
  std::string error;
  if (!LoadBioFile(path, page, error)) {
    const int answer = Prompts().MessageBox("Error reading BIO file: " + path + "\rDelete this file?", "Bio",
                                            MB_YESNO | MB_ICONERROR);
    if (answer == IDYES && ::unlink(path.c_str()) != 0)
      Prompts().MessageBox("File I/O error.", "Bio", MB_OK | MB_ICONERROR);
    return false;
  }
  ClearPage();
  // ClearPage has hidden the memo; Display shows it again.
  Display(page);
  return true;
}

bool TBioDialog::LoadPhoto(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QImage image;
  // The limit is 16 MiB, 16,777,216 bytes, and is tested before the decoder sees the data.
  if (bytes.size() > (16u << 20) || !DecodeBioBitmap(bytes, image)) return false;
  // The members change only from here on, so a refused file leaves the photo that was there.
  FBitmap = std::move(bytes);
  FImage = std::move(image);
  Photo->setPixmap(QPixmap::fromImage(FImage));
  Photo->show();
  return true;
}

void TBioDialog::PhotoClick() {
  if (BioViewOnly) return;
  TFileDialogRequest request;
  request.Title = "Load Image";
  request.Filter = "Bitmap (*.bmp)|*.bmp";
  std::vector<std::string> files;
  if (!Prompts().OpenFileName(request, files) || files.empty()) return;
  if (!LoadPhoto(files.front()))
    Prompts().MessageBox("Unable to load " + files.front(), "Bio", MB_OK | MB_ICONERROR);
}

void TBioDialog::SaveBtnClick() {
  std::string error;
  if (!SaveBioFile(BioFileName, CurrentPage(), error))
    Prompts().MessageBox(error, "Bio", MB_OK | MB_ICONERROR);
}

void TBioDialog::FileListComboChange() { LoadBio(FileListCombo->currentText().toStdString()); }

// Works from the name in the list. ".bio" alone has 4 characters and is refused, "a.bio" has 5 and
// passes; testing the length first also keeps size() - 4 from wrapping below zero.
void TBioDialog::DelBtnClick() {
  const std::string name = FileListCombo->currentText().toStdString();
  // Only a page of the viewer's folder: a plain name of a ".bio" file.
  if (!BioViewOnly || name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
      Lower(name).size() < 5 || Lower(name).compare(name.size() - 4, 4, ".bio") != 0)
    return;
  const std::string path = PagePath(name);
  // The user's own page is never deleted from a viewer of the program's folder.
  std::string own = "user.bio";
  // Both names go through QualifyFileName, so the two paths can be compared as text.
  QualifyFileName("", own);
  if (path == own) return;
  if (Prompts().MessageBox("Are you sure you want to delete " + path + "?", "Bio",
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (::unlink(path.c_str()) != 0) Prompts().MessageBox("File I/O error.", "Bio", MB_OK | MB_ICONERROR);
  // The list is read again even after a failed delete, so it shows what the folder really holds.
  FillBioList();
  if (FileListCombo->count() > 0) {
    const std::string first = FileListCombo->itemText(0).toStdString();
    LoadBio(first);
    FileListCombo->setCurrentText(Q(first));
  }
}

bool TBioDialog::PrintClick(QPrinter& Printer) {
  const std::string name = FileListCombo->currentText().toStdString();
  // The override cursor is a stack, so the restore at the end must be reached; a std::exception
  // from the job therefore only sets ok to false.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TPrintObject print(Printer);
  bool ok = true;
  try {
    Printer.setDocName(Q("VEMBA BIO " + name));
    print.BeginJob();
    int dpiX = 0, dpiY = 0, left = 0, top = 0, right = 0, bottom = 0;
    print.GetResolution(dpiX, dpiY);
    print.GetUnprintableEdges(left, top, right, bottom);
    print.SelectFont("Arial", 9, 0);
    print.SetMargins(0.5, 0.5, 0.5, 0.5);
    const double pageHeight = print.PageHeightInches();
    print.SetBodyArea(1.0, pageHeight - 1.0);
    print.SetHeaderLine(1, "VEMBA BIO", 0.5, TPrintObject::AlignCentre, "Arial", 10, fsBold);
    print.SetHeaderLine(2, name, 0.7, TPrintObject::AlignCentre, "Arial", 8, 0);
    print.SetPageNumberLine("Page: %d", TPrintObject::AlignCentre, pageHeight - 0.5, "Arial", 9, fsBold);
    print.SetAutoPageBreak(true);
    // The photo is 2 inches wide and its height follows from its shape: 100 by 125 pixels at 300
    // dpi both ways gives 125 * (600 / 100) / 300 = 2.5 inches, the same as the default for no
    // photo.
    double boxWidth = 2.0, boxHeight = 2.5;
    if (!FImage.isNull() && FImage.width() > 0 && FImage.height() > 0 && dpiY > 0)
      boxHeight = FImage.height() * (2.0 * dpiX / FImage.width()) / dpiY;
    // The frame is a quarter inch larger than the photo each way, and the photo starts at 1.125,
    // which leaves an eighth of an inch around it.
    print.DrawFrame(1, 1.0, 1.0, 1.25 + boxHeight, 1.25 + boxWidth);
    // The unprintable edges come in dots and are taken off as inches: 75 dots at 300 dpi make
    // 0.25, so the photo is placed at 0.875. The max keeps a resolution of 0 from dividing by
    // zero.
    if (!FImage.isNull())
      print.DrawImage(FImage, 1.125 - double(top) / std::max(dpiY, 1),
                      1.125 - double(left) / std::max(dpiX, 1), boxWidth, boxHeight);
    for (const std::string& line : CurrentPage().Lines) {
      std::string text = line;
      // Tabs and other control characters print as blanks. Without the unsigned cast, bytes above
      // 127 could be negative and be blanked too.
      for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
      print.WriteText(text, -1, 3.5);
    }
    print.EndJob();
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    print.CancelJob();
    Prompts().MessageBox("Unable to complete print job.", "Bio", MB_OK | MB_ICONERROR);
  }
  QApplication::restoreOverrideCursor();
  return ok;
}

// Gives null when the constructor throws. The caller does not own the dialog: it deletes itself on
// closing, so a kept pointer is good only until then.
TBioDialog* ShowBioDialog(const std::string& Dir, const std::string& FileName) {
  TBioDialog* dialog = nullptr;
  try {
    dialog = new TBioDialog(nullptr, Dir, FileName);
    dialog->show();
  } catch (const std::exception&) {
  }
  return dialog;
}

void ShowOwnBio(QWidget* Owner) {
  TBioDialog dialog(Owner);
  dialog.exec();
}

// The function is called at each press of Print, so the printer it returns must still exist then.
void SetBioPrinter(std::function<QPrinter&()> Printer) { PrinterSource = std::move(Printer); }

}  // namespace vemba
