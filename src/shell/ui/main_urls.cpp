// The web-address prefixes of the utility settings file as the text views
// see them: every view marks exactly the prefixes the main window read.

#include "shell/ui/main.h"
#include "textview/txtscrol.h"

namespace vemba {

void SetViewUrlPrefixes(const TStringList& Prefixes) {
  if (!UrlPrefixList) UrlPrefixList = std::make_unique<TUrlPrefixList>();
  UrlPrefixList->Clear();
  for (int i = 0; i < Prefixes.Count(); ++i) UrlPrefixList->Add(Prefixes[i]);
}

}  // namespace vemba
