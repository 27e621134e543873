#pragma once
// The seams through which the server's side reaches the web browser and
// the URL catcher, both built above it: a click on a web address in a text
// view, and what the alias identifiers URL, ACTIVEURL, ACTIVEURLTITLE and
// ACTIVEURLPAGE read. The URL catcher installs them; without it a click on
// an address does nothing and the identifiers read empty texts.

#include <functional>
#include <string>

namespace vemba {

struct TUrlBrowser {
  std::function<void(const std::string& Url)> Open;
  // The catcher's selected entry (as listed, with its mark).
  std::function<std::string()> SelectedUrl;
  // The browser's page: Mode 0 the address, 1 the title, 2 both.
  std::function<std::string(int Mode)> BrowserPage;
};
void SetUrlBrowser(TUrlBrowser Browser);
// False when nothing is installed (then nothing opens).
bool BrowseUrlFromView(const std::string& Url);
bool UrlBrowserInstalled();
// Empty when nothing is installed.
std::string SelectedCaughtUrl();
std::string BrowserPage(int Mode);

}  // namespace vemba
