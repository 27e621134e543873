/*
 * Holds one process-wide set of callbacks that SetUrlBrowser replaces as a whole. Each query tests
 * its own callback before the call, since calling an empty std::function throws, and answers false
 * or an empty text instead.
 */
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
  if (!Browser().Open) return false;
  Browser().Open(Url);
  return true;
}

bool UrlBrowserInstalled() { return bool(Browser().Open); }

std::string SelectedCaughtUrl() { return Browser().SelectedUrl ? Browser().SelectedUrl() : std::string(); }

std::string BrowserPage(int Mode) {
  return Browser().BrowserPage ? Browser().BrowserPage(Mode) : std::string();
}

}  // namespace vemba
