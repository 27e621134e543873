// Feeds a fetched page to the link reader, and its first line to the
// address splitter and the URL catcher. The input is the address, a '\n',
// then the page. Besides crashes and sanitizer reports it checks that every
// link entry is "title:address" with a title of at most 128 characters.

#include "platform/prompts.h"
#include "services/url.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace vemba;

// The reader shows its refusals in a box: answered here without a trace.
class SilentPrompts final : public TPrompts {
 public:
  int MessageBox(const std::string&, const std::string&, unsigned Flags) override {
    return DefaultButton(Flags);
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  bool OpenFileName(const TFileDialogRequest&, std::vector<std::string>&) override { return false; }
  bool SaveFileName(const TFileDialogRequest&, std::string&) override { return false; }
  bool SelectFolder(const std::string&, std::string&) override { return false; }
  void Beep() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static SilentPrompts prompts;
  SetPrompts(&prompts);
  const std::string input(reinterpret_cast<const char*>(Data), Size);
  const std::size_t nl = input.find('\n');
  const std::string url = input.substr(0, nl);
  std::string page = nl == std::string::npos ? std::string() : input.substr(nl + 1);

  std::string scheme, host, path, name, ext;
  ParseUrl(url, scheme, host, path, name, ext);
  if (!path.empty() && (path.front() != '/' || path.back() != '/')) std::abort();
  if (name.find('/') != std::string::npos && name.back() != '/') std::abort();

  TUrlCatcherModel catcher;
  catcher.CatchUrls(url);
  catcher.CatchUrls(url);
  if (catcher.Urls.Count() > 2) std::abort();

  TStringList links;
  const std::size_t original = page.size();
  const std::string text = ExtractLinks(url, page, links);
  if (original > 0 && original < MaxHtmlStreamSize && text.compare(0, 10, std::string(10, ' ')) != 0)
    std::abort();
  for (int i = 0; i < links.Count(); ++i) {
    const std::size_t colon = links[i].find(':');
    if (colon == std::string::npos || colon > MaxLinkTextLength) std::abort();
  }
  return 0;
}
