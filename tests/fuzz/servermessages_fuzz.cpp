// Feeds server lines through a registered server window's parser into every
// message handler (no socket: what the handlers send is refused as "Not
// connected"), with the server's 005 announcements taken from the input,
// and checks the invariants of the mode announcement record.
#include "server/isupport.h"
#include "server/servwin.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace vemba;

namespace {

class NullView final : public TServerView {
 public:
  void AddLine(const std::string& Text) override {
    if (Text.size() > 4096) abort();
  }
};

void CheckAnnouncement(const TISupport& I) {
  if (I.PrefixModes.size() != I.PrefixChars.size()) abort();
  for (size_t i = 0; i < I.PrefixModes.size(); ++i) {
    if (I.PrefixOf(I.PrefixModes[i]) != I.PrefixChars[i]) abort();
    if (I.ModeOfPrefix(I.PrefixChars[i]) != I.PrefixModes[i]) abort();
    // Member symbols are stripped off nicks: never a letter or a digit.
    const char c = I.PrefixChars[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static int argc = 1;
  static char name[] = "servermessages_fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static NullView view;
  static std::unique_ptr<TServerWindow> win = [] {
    auto w = std::make_unique<TServerWindow>("", &view);
    w->FNick = "me";
    return w;
  }();

  const std::string input(reinterpret_cast<const char*>(Data), Size);
  TISupport direct;
  ParseISupportParams(direct, input);
  CheckAnnouncement(direct);

  win->FRegistered = true;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(start, std::min<size_t>(end - start, MaxIrcLineLength));
    win->FRegistered = true;
    win->ParseMessage(line);
    CheckAnnouncement(win->FISupport);
    start = end + 1;
  }
  // Keep the look-ups and the names list from growing across inputs.
  win->ClearPendingLookups();
  win->FNamesList.reset();
  win->FNick = "me";
  return 0;
}
