#pragma once
// What the channel MOTD panel takes from the web side: the page's links,
// the links window, the fetch options and their dialog. Called once from
// the composition root.

namespace vemba {

void InstallMotdPanelServices();

}  // namespace vemba
