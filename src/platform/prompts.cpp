/*
 * Holds the pointer to the prompts service in use and the fallback that answers when none is
 * installed. Prompts() picks between the two at the time of the call, and the fallback answers
 * message boxes through DefaultButton.
 */
#include "platform/prompts.h"

#include <cstdio>

namespace vemba {
namespace {

// The font and colour dialogs are not overridden here, so the base class cancels them.
class UnattendedPrompts final : public TPrompts {
 public:
  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override {
    std::fprintf(stderr, "vemba32: [%s] %s\n", Caption.c_str(), Text.c_str());
    return DefaultButton(Flags);
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  bool OpenFileName(const TFileDialogRequest&, std::vector<std::string>&) override { return false; }
  bool SaveFileName(const TFileDialogRequest&, std::string&) override { return false; }
  bool SelectFolder(const std::string&, std::string&) override { return false; }
  void Beep() override {}
};

UnattendedPrompts unattended;
TPrompts* current = nullptr;

}  // namespace

void TPrompts::ShowMessage(const std::string& Text) { MessageBox(Text, "VEMBA32", MB_OK); }

TPrompts& Prompts() { return current ? *current : unattended; }

// An installed service must outlive its use here, or be taken out with nullptr before it is
// destroyed.
void SetPrompts(TPrompts* P) { current = P; }

int DefaultButton(unsigned Flags) {
  static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
  static const int second[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
  // The low four bits hold the button set, which indexes both tables. MB_YESNO | MB_DEFBUTTON2 is
  // 0x104: kind 4, second column, so IDNO.
  unsigned kind = Flags & 0xF;
  if (kind > 5) kind = 0;
  return (Flags & MB_DEFBUTTON2) ? second[kind] : first[kind];
}

}  // namespace vemba
