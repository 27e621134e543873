#pragma once
// The bio dialog in its two modes: the user's own page ("user.bio" in the
// program's folder: fill in, add a photo, save) and the viewer of the pages
// received into a folder (browse, print, delete).

#include "services/bio.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace vemba {

class TBioDialog : public QDialog {
 public:
  // The own page.
  explicit TBioDialog(QWidget* Owner);
  // The viewer of Dir's pages, showing FileName (or the first page).
  TBioDialog(QWidget* Owner, const std::string& Dir, const std::string& FileName);

  bool BioViewOnly = false;
  std::string BioDir;
  std::string BioFileName;

  QLabel* PhotoPanel = nullptr;
  QLabel* Photo = nullptr;
  QPlainTextEdit* BioMemo = nullptr;
  QWidget* Panel1 = nullptr;
  QComboBox* FileListCombo = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* DelBtn = nullptr;
  QPushButton* Print = nullptr;
  QPushButton* CloseBtn = nullptr;

  void FillBioList();
  // Shows FileName of BioDir; false (asking whether to delete a damaged
  // file) when it cannot be read.
  bool LoadBio(const std::string& FileName);
  // Loads a bitmap file as the photo (own page); false when it is none.
  bool LoadPhoto(const std::string& Path);
  void SaveBtnClick();
  void DelBtnClick();
  // Prints the page to Printer; false when the job failed.
  bool PrintClick(QPrinter& Printer);
  void FileListComboChange();
  void PhotoClick();

  // What is shown, as a page.
  TBioPage CurrentPage() const;
  const QImage& PhotoImage() const { return FImage; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  void Display(const TBioPage& Page);
  void ClearPage();
  std::string PagePath(const std::string& Name) const;

  QImage FImage;
  std::string FBitmap;
  TBioPage FPage;
};

// The viewer, modeless; freed when closed.
TBioDialog* ShowBioDialog(const std::string& Dir, const std::string& FileName);
// The own page, modal.
void ShowOwnBio(QWidget* Owner);
// The printer the Print button uses (the main window's); by default one
// of the dialog's own.
void SetBioPrinter(std::function<QPrinter&()> Printer);
// The photo decoder: only BMP data, refused past MaxBioPhotoPixels.
constexpr int MaxBioPhotoSide = 4096;
bool DecodeBioBitmap(const std::string& Bytes, QImage& Image);

}  // namespace vemba
