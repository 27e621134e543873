#pragma once
// A logged-on server window over the scripted link with the alias engine
// installed and its alias file in a private settings folder.

#include "automation/engine.h"
#include "server/servwin_commands.h"
#include "server/servwin_fixture.h"
#include "support/settings_folder.h"

#include <string>
#include <vector>

namespace vemba::test {

class AliasEngineTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    InstallAliasEngine();
    Win->FAliasFile = Folder.Path("aliases.irc");
    Win->FEventFile = Folder.Path("events.ini");
  }
  void TearDown() override {
    ServerWindowTest::TearDown();  // the window releases its sets through the engine
    SetAutomation(nullptr);
    SetEventHook(nullptr);
    RegisterCommandHandler("TRIGGER", nullptr);
  }
  // Writes the alias file and has the window read it again.
  void Aliases(const std::string& Text) {
    Folder.Write("aliases.irc", Text);
    SwitchAliasFile(Win->FProfileFile, Win->FAliasFile, Win->FAliasFile);
  }
  // A command from neither a conversation nor a server window: aliases run
  // with the own nick as their target.
  void Command(std::string Line) { Win->ExecuteCommand(nullptr, Line); }
  // The lines the server received since the last call.
  std::vector<std::string> Sent() {
    std::vector<std::string> lines;
    std::string& sent = Link().Sent;
    size_t start = 0;
    for (size_t end; (end = sent.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(sent.substr(start, end - start));
    sent.clear();
    return lines;
  }

  TSettingsFolder Folder;
};

}  // namespace vemba::test
