#include "server/url_browser.h"

namespace vemba {
namespace {
TUrlBrowser& Browser() {
  static TUrlBrowser browser;
  return browser;
}
}  // namespace

void SetUrlBrowser(TUrlBrowser B) { Browser() = std::move(B); }

bool BrowseUrlFromView(const std::string& Url) {
  if (!Browser()) return false;
  Browser()(Url);
  return true;
}

}  // namespace vemba
