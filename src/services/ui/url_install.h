#pragma once
// The web side of the program: the URL catcher window, the fetcher, the
// FETCH and LOADURL commands and their seams, installed from the
// composition root.

#include "platform/strings.h"
#include "server/utility_ini.h"

#include <string>

class QMenu;
class QWidget;

namespace vemba {

class TUrlCatcher;
class TUrlCatcherModel;

// The tool window "UrlCatcher" with the program's catcher: created once,
// hidden, owned by Main.
void CreateUrlCatcherWindow(QWidget* Main, const std::string& IniFileName = UtilityIniName);
// The window; none before it is built.
TUrlCatcher* UrlCatcherWindow();
// The window, built first when there is none yet (by the program's builder,
// else on its own): whatever reads the catcher's list or browser settings.
TUrlCatcher* TheUrlCatcherWindow();
// The program's catcher (UrlCatcher), the window built first when none is
// installed: whatever reads the caught list or the browser settings.
TUrlCatcherModel& BuiltUrlCatcher();
// "&World Wide Web Links...": shows the catcher and brings it to the front.
void ShowUrlCatcher();

// Everything of the web side: the catcher fed from chat, clicks and
// LOADURL reaching the browser, FETCH, the fetch options, the history kept
// in History, and the "&World Wide Web Links..." item in Tools.
void InstallWebSubsystem(QWidget* Main, TStringList& History, QMenu* Tools);

// The base of channel MOTD addresses ([Fetch] MotdBase): a web folder
// ending in "/".
std::string ChannelMotdBase();

}  // namespace vemba
