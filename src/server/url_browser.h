#pragma once
// The seam through which a click on a web address in a text view reaches
// the browser: the URL catcher, built above the server, installs it.

#include <functional>
#include <string>

namespace vemba {

using TUrlBrowser = std::function<void(const std::string& Url)>;
void SetUrlBrowser(TUrlBrowser Browser);
// False when nothing is installed.
bool BrowseUrlFromView(const std::string& Url);

}  // namespace vemba
