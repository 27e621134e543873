/*
 * Fills a set of callbacks for link extraction, scroll settings, link choice and option editing,
 * and hands it over in one call. The callbacks capture nothing: settings are read and dialogs are
 * built at the time of each call.
 */
#include "services/ui/motd_install.h"

#include "channels/ui/motd_panel.h"
#include "services/fetch.h"
#include "services/ui/fetch_options.h"
#include "services/ui/links_window.h"
#include "services/url.h"

#include <QDialog>

namespace vemba {

void InstallMotdPanelServices() {
  TMotdPanelServices services;
  services.ExtractLinks = [](const std::string& Url, std::string& Stream, TStringList& Links) {
    return ExtractLinks(Url, Stream, Links);
  };
  services.Settings = [] {
    // Copied afresh on each call, so changed options show at the next request.
    TMotdScrollSettings s;
    s.Delay = FetchOptions.FetchScrollDelay;
    s.Step = FetchOptions.FetchScrollStepRate;
    s.Smooth = FetchOptions.FetchScrollSmooth;
    s.Priority = FetchOptions.FetchScrollPriority;
    s.AutoPause = FetchOptions.AutoPause;
    return s;
  };
  services.ChooseLink = [](QWidget* Parent, const TStringList& Links, const std::string& Previous) {
    TZorLinkWindow window(Parent);
    // Each link is "title:address"; the title has no colon of its own.
    for (int i = 0; i < Links.Count(); ++i) {
      const std::string& link = Links[i];
      // Only the first colon parts the two: "Docs:x:y" gives the title "Docs" and the address
      // "x:y". Without a colon the whole text is the title and the address is empty.
      const std::size_t colon = link.find(':');
      const std::string title = link.substr(0, colon);
      const std::string address = colon == std::string::npos ? std::string() : link.substr(colon + 1);
      std::string scheme, host, path, name, ext;
      ParseUrl(address, scheme, host, path, name, ext);
      const int at = window.PageNames.Add(title);
      window.PageNames.SetData(at, GetUrlFileKind(ext));
      window.PageUrls.Add(address);
    }
    window.History = &UrlHistory();
    window.ShowList();
    const int result = window.exec();
    if (result == QDialog::Accepted) return window.ChosenUrl();
    // Retry returns the caller's previous address; any result but these two returns an empty
    // string.
    if (result == TZorLinkWindow::Retry) return Previous;
    return std::string();
  };
  services.EditOptions = [](QWidget* Parent) {
    TFetchOptions dialog(Parent);
    return dialog.exec() == QDialog::Accepted;
  };
  SetMotdPanelServices(std::move(services));
}

}  // namespace vemba
