#pragma once
// Text to speech: the text goes to a speech program over DDE. The service
// and topic and the item that takes the text are settings of
// "DIVODEVE.INI" [TextToSpeech]; the conversation opens on the first use
// and stays open until the options change.
//
// The program's own speech service (TEspeakService, registered as "TALK",
// the default service) runs espeak-ng for each text, the text on the
// program's standard input: never as an argument, so no text can become
// an option of the program.

#include "platform/dde.h"
#include "server/utility_ini.h"

#include <memory>
#include <string>
#include <vector>

class QProcess;

namespace vemba {

struct TSpeechSettings {
  std::string SpeechAppName;                // started when the service does not answer
  std::string SpeechServiceTopic = "TALK";  // "service topic"
  std::string SpeechDDEFormat = "\"\"";     // the item, without its enclosing quotes

  bool operator==(const TSpeechSettings&) const = default;
};

// Reads (Save false) or writes the settings of [TextToSpeech].
void LoadSpeechSettings(TSpeechSettings& Settings, bool Save,
                        const std::string& IniFileName = UtilityIniName);

// The service is the text before the first blank, "|" or NUL; the topic
// what follows the separators after it.
void SplitSpeechServiceTopic(const std::string& Text, std::string& Service, std::string& Topic);
// The item the text is poked into: the format between double quotes.
std::string SpeechItemName(const std::string& Format);

// The main window's speech conversation.
class TSpeech {
 public:
  static constexpr int PokeTimeoutMs = 10000;
  static constexpr int StartWaitMs = 5000;

  TSpeechSettings Settings;
  bool SpeechLinked = false;

  // True when the speech program took Text.
  bool SpeakText(const std::string& Text);
  // SpeechDDEClientItemClose: the next SpeakText opens the link again.
  void CloseLink();

 private:
  bool OpenLink();
  std::string FService, FTopic;
};
TSpeech& Speech();

// The program's speech service: a poke speaks its data with espeak-ng.
class TEspeakService final : public TDdeService {
 public:
  TEspeakService();
  ~TEspeakService() override;
  std::string Program = "espeak-ng";
  std::vector<std::string> Arguments{"--stdin"};

  bool Poke(const std::string& Topic, const std::string& Item, const std::string& Data) override;
  // Speech programs still running.
  int Running() const;
  // Waits (bounded, without pumping) until every one has ended.
  bool WaitForAll(int TimeoutMs);

 private:
  std::vector<std::unique_ptr<QProcess>> FProcesses;
  void Sweep();
};
TEspeakService& EspeakService();

}  // namespace vemba
