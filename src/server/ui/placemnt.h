#pragma once
// Keeps a window's placement in an INI section: the show state and the
// normal position rectangle, under the keys of the platform's placement
// record.

#include "platform/show_commands.h"

#include <QPointer>
#include <QWidget>

#include <string>

namespace vemba {

class TPlacement {
 public:
  // Section defaults to the owner's object name.
  explicit TPlacement(QWidget* Owner, std::string IniFileName = {}, std::string Section = {});

  // The window whose placement is kept: a form hosted in a frame keeps the
  // frame's, and a form that moves to another frame points here again.
  QWidget* Owner() const { return FOwner; }
  void SetOwner(QWidget* Owner) { FOwner = Owner; }
  const std::string& IniFileName() const { return FIniFileName; }
  void SetIniFileName(const std::string& Name) { FIniFileName = Name; }
  const std::string& Section() const { return FSection; }
  void SetSection(const std::string& Section) { FSection = Section; }

  // Both do nothing while IniFileName is empty.
  void SavePlacement() const;
  void RestorePlacement() const;

 private:
  QPointer<QWidget> FOwner;  // a frame that goes is forgotten
  std::string FIniFileName;
  std::string FSection;
};

}  // namespace vemba
