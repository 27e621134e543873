#pragma once
// The options of one connection profile, their profile sections, and the
// small list, highlight, input-height and font-string routines that every
// window of a connection uses. Widget-free: fonts are described by TFontDesc
// and the options dialog turns them into real fonts.

#include "platform/fontstyle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace vemba {

class TStringList;
class TIniFile;

using TOptionList = std::shared_ptr<TStringList>;

// A plain record, copied by value; a copy shares the five lists with its
// source. LoadOptions creates the lists, FreeOptionLists lets go of them.
struct OptionsRecord {
  int32_t PrivNoticeDest = 0;
  bool AutoMinNewMsgs = false;
  bool DedicatedMsgWins = true;
  bool NoMsgInterrupts = false;
  int32_t ConnectTimeout = 30;
  bool Reconnect = false;
  bool BeepNotice = false;
  int32_t ScrollBufSz = 128;
  std::string DefaultKickMsg;  // at most 80
  bool UseOpPanel = false;
  int32_t BanMethod = 0;
  bool KickConfirm = false;
  bool KickPrompt = false;
  bool DeopOnBan = false;
  bool AutoAcceptDcc = false;
  bool AutoAcceptDccChat = false;
  bool AutoMinDccWin = false;
  bool AutoCloseDccWin = false;
  bool LogDCCTrans = false;
  bool UseDCCDragnDrop = false;
  bool LogDCCChats = false;
  bool UseLFN = false;
  bool FillSpaces = true;
  std::string DCCGetPath;
  std::string DCCSendPath;
  std::string BioGetPath;
  int32_t DCCBufSize = 1024;
  int32_t DCCChatTimeout = 30;
  int32_t DCCFileTimeout = 30;
  std::string CTCPFinger;    // at most 80
  std::string CTCPUserInfo;  // at most 80
  bool FloodControl = false;
  int32_t FloodDelay = 500;
  int32_t FloodLimit = 4;
  bool CTCPControl = false;
  int32_t CTCPFloodRate = 2000;
  std::string ServerFont = "system,9,0000";  // at most 128 each
  std::string ChannelFont = "system,9,0000";
  std::string MessageFont = "system,9,0000";
  std::string DccChatFont = "system,9,0000";
  std::string SoundPath;
  bool SoundEnabled = false;
  bool NoSoundOverlap = false;
  bool SndFilenotfound = true;
  bool SndShowBlanks = false;
  TOptionList HighlightList;
  bool hlEnabled = false;
  bool hlbeep = false;
  TOptionList NotifyList;
  bool noEnabled = false;
  bool NotifyRedir = false;
  TOptionList IgnoreList;
  bool igEnabled = false;
  TOptionList AutoOpList;
  bool opEnabled = false;
  TOptionList ProtectList;
  bool prEnabled = false;
  bool UseBanProtect = false;
  bool LogChannels = false;
  bool LogPrivMsg = false;
  bool LogServerMsg = false;
  std::string LogDir;
  bool EnhEvents = false;
  bool HidePingPong = false;
  std::string LogOffMsg;
  int32_t EditHeightAdj = 2;
  bool AutoJoin = false;
  bool AutoReJoin = false;
  bool HideOwnNick = false;
  bool AutoTile = false;
  bool BeepOnInactive = false;
  bool AutoWhoisOnMsg = false;
  bool HideJoinParts = false;
  bool MultiLine = false;
  bool WideNickList = false;
  bool LeftNickList = false;
  bool WindowTags = false;
  bool AutoWrap = false;
  bool Usetimestamps = false;
};

// The program's folder as the folder options default to: without its
// trailing separator, in lower case.
std::string DefaultOptionFolder();
// The profile a file name stands for: empty means the program's path with
// its last three characters replaced by "INI".
std::string OptionsFileName(const std::string& FileName);

void LoadOptions(const std::string& FileName, OptionsRecord& Options);
void SaveOptions(const std::string& FileName, const OptionsRecord& Options);
void FreeOptionLists(OptionsRecord& Options);

// The pacing values a connection runs with: a delay of 0 or less stops the
// pacing timer and a negative limit never lets a line out, so each is held
// inside a range around its default (500 ms, 4 lines).
constexpr int32_t MinFloodDelay = 100, MaxFloodDelay = 10000;  // milliseconds
constexpr int32_t MinFloodLimit = 0, MaxFloodLimit = 100;      // lines per burst
void ClampFloodOptions(OptionsRecord& Options);

// The numbered-list convention with a key prefix: <prefix>Count and
// <prefix>1 .. <prefix>N; empty entries are skipped on reading and left out
// (the rest renumbered) on writing.
void ReadPrefixedIniList(TIniFile& Ini, TStringList& List, const std::string& Section,
                         const std::string& Prefix);
void WritePrefixedIniList(TIniFile& Ini, const TStringList& List, const std::string& Section,
                          const std::string& Prefix);
void ReadIniFileList(const std::string& FileName, TStringList& List, const std::string& Section,
                     const std::string& Prefix);
void ReadOptionList(const std::string& FileName, TOptionList& List, const std::string& Section,
                    const std::string& Prefix);
void WriteOptionList(const std::string& FileName, const TStringList& List, const std::string& Section,
                     const std::string& Prefix);

// The status-view line sink of ChangeOptionList (the server window's
// DisplayMessage).
using TStatusLineSink = std::function<void(const std::string& Line)>;

// The words of /IGNORE, /PROTECT, /AUTOOP and /NOTIFY: each word is added,
// or removed after "-d"; every change is reported through Display.
void ChangeOptionList(const TStatusLineSink& Display, const std::string& ListName, const std::string& Words,
                      bool& Changed, TStringList& List);
int FindOptionListEntry(const std::string& Text, const TStringList& List);
// Appends "nick " for every entry to Buffer (at most 509 characters in all);
// true when the list has a non-empty entry.
bool BuildIsonList(const TStringList& List, std::string& Buffer);

// True when an entry of the options' highlight list occurs in Text (without
// regard to case); beeps through the prompts service when hlbeep is set.
bool IsHighlightText(const OptionsRecord& Options, const std::string& Text);
bool IsHighlightBuffer(const OptionsRecord& Options, const char* Text);

// The input-line height from character heights in pixels: the edit font's,
// the system font's, the system border height and the options' adjustment
// (Options null: 4).
int SetEditHeight(const OptionsRecord* Options, int EditFontHeight, int SystemFontHeight, int BorderHeight);
// The range of EditHeightAdj; a stored value outside it loads as the default.
constexpr int32_t MinEditHeightAdj = -1000;
constexpr int32_t MaxEditHeightAdj = 1000;

struct TFontDesc {
  std::string Name;
  int Size = 0;
  TFontStyles Style = 0;
};

// Font sizes of font strings, in points; a size outside the range gives the
// size of the default font string "system,9,0000".
constexpr int MinFontPointSize = 1;
constexpr int MaxFontPointSize = 200;
constexpr int DefaultFontPointSize = 9;

// "name,size,bbbb". Raises EConvertError when the size is no whole number;
// the name is set before that.
void ParseFontString(const std::string& FontString, TFontDesc& Font);
TFontStyles StringToFontStyle(const std::string& S);
std::string FontStyleToString(TFontStyles Style);

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vemba
