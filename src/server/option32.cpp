/*
 * Options are moved between an OptionsRecord and an INI file by tables: each row names a section,
 * a key and the member it belongs to, and LoadOptions and SaveOptions walk the same rows. The word
 * lists are held through shared pointers and read and written by separate routines, with the
 * switches in their sections written after them. The rest works on a loaded record or list:
 * changing a list by command, building a nick list, matching highlights, and turning font strings
 * into styles and back. An option added to a table is loaded and saved without further code.
 */
#include "server/option32.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "textview/line_codes.h"

#include <algorithm>
#include <climits>

namespace vemba {

namespace {

// --- The option fields and their profile keys --------------------------------

struct TBoolField {
  // The strings of a row are literals and the tables are constexpr, so nothing here is owned or
  // freed.
  const char* Section;
  const char* Key;
  // A pointer to member, not to a value: it is applied to a record as Options.*f.Field, so one
  // table serves every record.
  bool OptionsRecord::*Field;
  bool Default;
};
// A number with the range it must lie in: a stored value outside it is
// damaged and gives the default.
struct TIntField {
  const char* Section;
  const char* Key;
  int32_t OptionsRecord::*Field;
  int32_t Default;
  // Where Min and Max are the ends of int32_t, no number is out of range.
  int32_t Min;
  int32_t Max;
};
// A text option. LoadOptions first cuts it to MaxLength bytes and then, for a Folder row, replaces
// an empty text by the program's folder.
struct TTextField {
  const char* Section;
  const char* Key;
  std::string OptionsRecord::*Field;
  const char* Default;
  size_t MaxLength;  // 0: no limit
  bool Folder;       // empty means the program's folder
};
// One word list, kept in its own section under numbered keys that start with Prefix.
struct TListSection {
  const char* Section;
  const char* Prefix;
  // May be null, as after FreeOptionLists; SaveOptions then writes the list as empty.
  TOptionList OptionsRecord::*List;
};

using R = OptionsRecord;

// Booleans outside the list sections.
constexpr TBoolField BoolFields[] = {
    {"General", "AutoMinNewMsgs", &R::AutoMinNewMsgs, false},
    {"General", "DedicatedMsgWins", &R::DedicatedMsgWins, true},
    {"General", "NoMsgInterrupts", &R::NoMsgInterrupts, false},
    {"General", "Reconnect", &R::Reconnect, false},
    {"General", "BeepNotice", &R::BeepNotice, false},
    {"OPS", "UseOpPanel", &R::UseOpPanel, false},
    {"OPS", "KickConfirm", &R::KickConfirm, false},
    {"OPS", "KickPrompt", &R::KickPrompt, false},
    {"OPS", "DeopOnBan", &R::DeopOnBan, false},
    {"DCC", "AutoAcceptDcc", &R::AutoAcceptDcc, false},
    {"DCC", "AutoAcceptDccChat", &R::AutoAcceptDccChat, false},
    {"DCC", "AutoMinDccWin", &R::AutoMinDccWin, false},
    {"DCC", "AutoCloseDccWin", &R::AutoCloseDccWin, false},
    {"DCC", "LogDCCTrans", &R::LogDCCTrans, false},
    {"DCC", "UseDCCDragnDrop", &R::UseDCCDragnDrop, false},
    {"DCC", "LogDCCChats", &R::LogDCCChats, false},
    {"DCC", "UseLFN", &R::UseLFN, false},
    {"DCC", "FillSpaces", &R::FillSpaces, true},
    {"Advanced", "FloodControl", &R::FloodControl, false},
    {"Advanced", "CTCPControl", &R::CTCPControl, false},
    {"Sound", "Enabled", &R::SoundEnabled, false},
    {"Sound", "NoSoundOverlap", &R::NoSoundOverlap, false},
    {"Sound", "SndFilenotfound", &R::SndFilenotfound, true},
    {"Sound", "SndShowBlanks", &R::SndShowBlanks, false},
    {"General", "LogChannels", &R::LogChannels, false},
    {"General", "LogPrivMsg", &R::LogPrivMsg, false},
    {"General", "LogServerMsg", &R::LogServerMsg, false},
    {"General", "EnhEvents", &R::EnhEvents, false},
    {"General", "HidePingPong", &R::HidePingPong, false},
    {"General", "AutoJoin", &R::AutoJoin, false},
    {"General", "AutoReJoin", &R::AutoReJoin, false},
    {"General", "HideOwnNick", &R::HideOwnNick, false},
    {"General", "AutoTile", &R::AutoTile, false},
    {"General", "BeepOnInactive", &R::BeepOnInactive, false},
    {"General", "AutoWhoisOnMsg", &R::AutoWhoisOnMsg, false},
    {"General", "HideJoinParts", &R::HideJoinParts, false},
    {"General", "MultiLine", &R::MultiLine, false},
    {"General", "WideNickList", &R::WideNickList, false},
    {"General", "LeftNickList", &R::LeftNickList, false},
    {"General", "WindowTags", &R::WindowTags, false},
    {"General", "AutoWrap", &R::AutoWrap, false},
    {"General", "Usetimestamps", &R::Usetimestamps, false},
};

// Booleans that stand in a list's section: written after the list, which
// erases its section first.
constexpr TBoolField ListBoolFields[] = {
    {"highlight", "hlEnabled", &R::hlEnabled, false}, {"highlight", "hlbeep", &R::hlbeep, false},
    {"notify", "noEnabled", &R::noEnabled, false},    {"notify", "NotifyRedir", &R::NotifyRedir, false},
    {"ignore", "igEnabled", &R::igEnabled, false},    {"AutoOp", "opEnabled", &R::opEnabled, false},
    {"Protect", "prEnabled", &R::prEnabled, false},   {"Protect", "UseBanProtect", &R::UseBanProtect, false},
};

// These two mark a number that LoadOptions takes as it stands, leaving it to the code that uses it
// to sort out odd values.
constexpr int32_t AnyInt = INT32_MIN, AnyIntMax = INT32_MAX;
constexpr TIntField IntFields[] = {
    // A switch takes any value of these two.
    {"General", "PrivNoticeDest", &R::PrivNoticeDest, 0, AnyInt, AnyIntMax},
    {"General", "ConnectTimeout", &R::ConnectTimeout, 30, 0, 86400},
    // At most 128 loads as 128; the views clamp to their own range.
    {"General", "ScrollBufSz", &R::ScrollBufSz, 128, AnyInt, 1 << 20},
    {"OPS", "BanMethod", &R::BanMethod, 0, AnyInt, AnyIntMax},
    {"DCC", "DCCBufSize", &R::DCCBufSize, 1024, 1, 1 << 20},
    {"DCC", "DCCChatTimeout", &R::DCCChatTimeout, 30, 0, 86400},
    {"DCC", "DCCFileTimeout", &R::DCCFileTimeout, 30, 0, 86400},
    // The pacing clamps these two where it applies them.
    {"Advanced", "FloodDelay", &R::FloodDelay, 500, AnyInt, AnyIntMax},
    {"Advanced", "FloodLimit", &R::FloodLimit, 4, AnyInt, AnyIntMax},
    {"Advanced", "CTCPFloodRate", &R::CTCPFloodRate, 2000, 0, 86400000},
    {"General", "EditHeightAdj", &R::EditHeightAdj, 2, MinEditHeightAdj, MaxEditHeightAdj},
};

// The folder rows have an empty default on purpose: the program's folder is known only at run time
// and is put in by LoadOptions.
constexpr TTextField TextFields[] = {
    {"OPS", "DefaultKickMsg", &R::DefaultKickMsg, "", 80, false},
    {"DCC", "DCCGetPath", &R::DCCGetPath, "", 0, true},
    {"DCC", "DCCSendPath", &R::DCCSendPath, "", 0, true},
    {"DCC", "BioGetPath", &R::BioGetPath, "", 0, true},
    {"CTCP", "CTCPFinger", &R::CTCPFinger, "", 80, false},
    {"CTCP", "CTCPUserInfo", &R::CTCPUserInfo, "", 80, false},
    {"Fonts", "ServerFont", &R::ServerFont, "system,9,0000", 128, false},
    {"Fonts", "ChannelFont", &R::ChannelFont, "system,9,0000", 128, false},
    {"Fonts", "MessageFont", &R::MessageFont, "system,9,0000", 128, false},
    {"Fonts", "DccChatFont", &R::DccChatFont, "system,9,0000", 128, false},
    {"Sound", "SoundPath", &R::SoundPath, "", 0, true},
    {"General", "LogDir", &R::LogDir, "", 0, true},
    {"General", "LogOffMsg", &R::LogOffMsg, "", 0, false},
};

// The section names must agree with those in ListBoolFields, letter case aside. SaveOptions writes
// a list's switches only when their section is found here, so a row without a partner would be
// loaded but never saved.
constexpr TListSection ListSections[] = {
    {"highlight", "hl", &R::HighlightList}, {"notify", "no", &R::NotifyList},
    {"ignore", "ig", &R::IgnoreList},       {"AutoOp", "op", &R::AutoOpList},
    {"Protect", "pr", &R::ProtectList},
};

// Changes ASCII letters only; other bytes stay as they are.
void UpperCase(std::string& S) { S = AsciiUpperCase(std::move(S)); }

}  // namespace

std::string DefaultOptionFolder() {
  // The folder keeps its case: native paths compare with case.
  std::string folder = ProgramFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Trailing slashes are gone by now, so "/opt/app//" gives "/opt/app", but a lone "/" is kept
  // because it is the root folder.
  return folder;
}

std::string OptionsFileName(const std::string& FileName) {
  if (!FileName.empty()) return FileName;
  std::string program = ProgramFileName();
  // The last three characters are taken as the extension, so a program file "VEMBA32.EXE" gives
  // "VEMBA32.INI". A shorter name is left as it is.
  if (program.size() >= 3) program.replace(program.size() - 3, 3, "INI");
  return program;
}

void LoadOptions(const std::string& FileName, OptionsRecord& Options) {
  const std::string file = OptionsFileName(FileName);
  const std::string folder = DefaultOptionFolder();
  // A connection profile holds the server password.
  MarkProfileSecret(file);
  TIniFile ini(file);
  for (const TBoolField& f : BoolFields) Options.*f.Field = ini.ReadBool(f.Section, f.Key, f.Default);
  for (const TBoolField& f : ListBoolFields) Options.*f.Field = ini.ReadBool(f.Section, f.Key, f.Default);
  for (const TIntField& f : IntFields)
    Options.*f.Field = ini.ReadBoundedInteger(f.Section, f.Key, f.Default, f.Min, f.Max);
  // The table sets no lower limit for this number, so the floor is applied here: -5 and 64 become
  // 128, while 500 stays.
  if (Options.ScrollBufSz <= 128) Options.ScrollBufSz = 128;
  for (const TTextField& f : TextFields) {
    std::string v = ini.ReadString(f.Section, f.Key, f.Default);
    // The limit counts bytes, not characters. A MaxLength of 0 skips the cut.
    if (f.MaxLength && v.size() > f.MaxLength) v.resize(f.MaxLength);
    if (f.Folder && v.empty()) v = folder;
    Options.*f.Field = v;
  }
  // Each list of the record is replaced by a new one, so entries that it held before the load are
  // not mixed with those of the file.
  for (const TListSection& l : ListSections) ReadOptionList(file, Options.*l.List, l.Section, l.Prefix);
}

void SaveOptions(const std::string& FileName, const OptionsRecord& Options) {
  const std::string file = OptionsFileName(FileName);
  MarkProfileSecret(file);
  // The buffer size is adjusted in a copy, so the caller's record keeps its own value. The lists
  // are not duplicated, only the pointers to them.
  OptionsRecord copy = Options;
  // 0 is written as 128 and the rest is held to 64..1024: 30 is written as 64, 500 as 500 and 5000
  // as 1024.
  copy.ScrollBufSz = copy.ScrollBufSz == 0 ? 128 : std::clamp(copy.ScrollBufSz, 64, 1024);
  TIniFile ini(file);
  for (const TBoolField& f : BoolFields) ini.WriteString(f.Section, f.Key, copy.*f.Field ? "1" : "0");
  for (const TIntField& f : IntFields) ini.WriteString(f.Section, f.Key, std::to_string(copy.*f.Field));
  for (const TTextField& f : TextFields) ini.WriteString(f.Section, f.Key, copy.*f.Field);
  for (const TListSection& l : ListSections) {
    // A null list is written as this empty one, which clears the entries that the section held.
    TStringList empty;
    const TOptionList& list = copy.*l.List;
    WriteOptionList(file, list ? *list : empty, l.Section, l.Prefix);
    // This has to follow WriteOptionList for the same section, which would otherwise erase the
    // switches just written. Only the rows of the current section are taken on each pass.
    for (const TBoolField& f : ListBoolFields)
      if (SameText(f.Section, l.Section)) ini.WriteString(f.Section, f.Key, copy.*f.Field ? "1" : "0");
  }
  ini.UpdateFile();
}

void FreeOptionLists(OptionsRecord& Options) {
  // Drops only this record's hold on each list; a copy of the record that shares it keeps it
  // alive. Saving the record after this would write all its lists as empty.
  for (const TListSection& l : ListSections) (Options.*l.List).reset();
}

// --- Prefixed lists ----------------------------------------------------------

void ReadPrefixedIniList(TIniFile& Ini, TStringList& List, const std::string& Section,
                         const std::string& Prefix) {
  // Works through the file's name and, unlike ReadIniFileList, passes no length limit for the
  // entries.
  ReadNumberedIniList(Ini.FileName(), Section, Prefix, List, TListGaps::Skip);
}

void WritePrefixedIniList(TIniFile& Ini, const TStringList& List, const std::string& Section,
                          const std::string& Prefix) {
  WriteNumberedIniList(Ini.FileName(), Section, Prefix, List);
}

// Entries read and written through the profile routines keep to their
// 80-character buffers.
void ReadIniFileList(const std::string& FileName, TStringList& List, const std::string& Section,
                     const std::string& Prefix) {
  ReadNumberedIniList(FileName, Section, Prefix, List, TListGaps::Skip, 79);
}

void ReadOptionList(const std::string& FileName, TOptionList& List, const std::string& Section,
                    const std::string& Prefix) {
  // The new list takes the place of the old one instead of clearing it, so another record that
  // shares the old list does not change.
  List = std::make_shared<TStringList>();
  ReadIniFileList(FileName, *List, Section, Prefix);
}

void WriteOptionList(const std::string& FileName, const TStringList& List, const std::string& Section,
                     const std::string& Prefix) {
  WriteNumberedIniList(FileName, Section, Prefix, List, 80);
}

// --- List commands and look-ups ------------------------------------------------

int FindOptionListEntry(const std::string& Text, const TStringList& List) {
  // Case is ignored and the first match counts. The whole entry must be equal, so "bob" does not
  // find "bob!*".
  for (int i = 0; i < List.Count(); ++i)
    if (SameText(List[i], Text)) return i;
  return -1;
}

void ChangeOptionList(const TStatusLineSink& Display, const std::string& ListName, const std::string& Words,
                      bool& Changed, TStringList& List) {
  // Empty Words leave Changed as it was and show nothing.
  if (Words.empty()) return;
  auto show = [&](const std::string& Line) {
    if (Display) Display(TypeTag(mtNote) + Line);
  };
  // Once "-d" is met, it holds for all the words after it: "bob -d amy sue" adds bob and removes
  // amy and sue. Nothing switches back to adding.
  bool removing = false;
  const char* cursor = Words.c_str();
  while (*cursor) {
    // NextToken moves the cursor on, which is what ends the loop. It can return an empty word, for
    // instance when only delimiters are left, and that is skipped. Longer words are cut to 80
    // characters before they are compared or stored.
    std::string word = NextToken(cursor, WordDelims).substr(0, 80);
    if (word.empty()) continue;
    if (SameText(word, "-d")) {
      removing = true;
      continue;
    }
    // Looked up afresh for each word, because the words before it may have changed the list: "bob
    // bob" adds bob once and then reports that it already exists.
    int at = FindOptionListEntry(word, List);
    if (!removing) {
      if (at >= 0) {
        show(word + " already exists in the " + ListName + " list.");
      } else {
        List.Add(word);
        show(word + " has been added to the " + ListName + " list.");
      }
    } else if (at < 0) {
      show(word + " not found in the " + ListName + " list.");
    } else {
      List.Delete(at);
      show(word + " has been removed from the " + ListName + " list.");
    }
  }
  show("-");
  // Set for every call with words, even when each was already there or not found; it never goes
  // back to false here.
  Changed = true;
}

bool BuildIsonList(const TStringList& List, std::string& Buffer) {
  // Tells whether the list has an entry that is not empty, which does not depend on whether its
  // nick still fitted into Buffer.
  bool any = false;
  for (int i = 0; i < List.Count(); ++i) {
    const std::string& entry = List[i];
    if (entry.empty()) continue;
    any = true;
    // A leading "?" is not part of the nick, which ends at the first blank or "!". For "?bob
    // friend" from is 1 and end is 4, so "bob " is added.
    size_t from = entry[0] == '?' ? 1 : 0;
    size_t end = entry.find_first_of(" !", from);
    std::string nick = entry.substr(from, end == std::string::npos ? std::string::npos : end - from) + " ";
    // Nicks are appended to what Buffer already holds, and the limit of 509 counts that text too.
    // With 500 characters in it, 9 more can be added. This test also keeps the subtraction below
    // from wrapping around.
    if (Buffer.size() >= 509) continue;
    Buffer += nick.substr(0, 509 - Buffer.size());
  }
  return any;
}

bool IsHighlightText(const OptionsRecord& Options, const std::string& Text) {
  // A record whose lists were never loaded or were freed highlights nothing. hlEnabled is not
  // looked at here, so the caller has to test it.
  if (!Options.HighlightList) return false;
  std::string text = Text;
  UpperCase(text);
  for (int i = 0; i < Options.HighlightList->Count(); ++i) {
    std::string entry = (*Options.HighlightList)[i];
    // An empty entry would be found in every text and highlight all lines.
    if (entry.empty()) continue;
    UpperCase(entry);
    // An entry matches anywhere in the text, also inside a word: "cat" is found in "Concatenate".
    // Both sides are in upper case by now.
    if (text.find(entry) == std::string::npos) continue;
    // The first match ends the search, so a line beeps once however many entries it contains.
    if (Options.hlbeep) Prompts().Beep();
    return true;
  }
  return false;
}

bool IsHighlightBuffer(const OptionsRecord& Options, const char* Text) {
  // A null Text counts as an empty one, which no entry can match.
  return IsHighlightText(Options, Text ? std::string(Text) : std::string());
}

int SetEditHeight(const OptionsRecord* Options, int EditFontHeight, int SystemFontHeight, int BorderHeight) {
  // A record filled elsewhere than LoadOptions is held to the same range.
  int adj = Options ? std::clamp(Options->EditHeightAdj, MinEditHeightAdj, MaxEditHeightAdj) : 4;
  // The smaller of the two heights decides the extra space. With an edit font of 16, a system font
  // of 20, a border of 1 and an adjustment of 2, m is 16 and the result is 16 + 4 + 6 + 2 = 28.
  int m = std::min(SystemFontHeight, EditFontHeight);
  return EditFontHeight + m / 4 + 6 * BorderHeight + adj;
}

void ClampFloodOptions(OptionsRecord& Options) {
  // LoadOptions takes any number for these two, so a record holds usable values only after this
  // call.
  Options.FloodDelay = std::clamp(Options.FloodDelay, MinFloodDelay, MaxFloodDelay);
  Options.FloodLimit = std::clamp(Options.FloodLimit, MinFloodLimit, MaxFloodLimit);
}

// --- Font strings ------------------------------------------------------------------

TFontStyles StringToFontStyle(const std::string& S) {
  // Text of another length means no style at all, not a partly read one.
  if (S.size() != 4) return 0;
  TFontStyles style = 0;
  // The position in the text picks the style, so "1010" is bold and underlined. FontStyleToString
  // lists the styles in the same order, which must stay so for a style to survive being written
  // and read back.
  const TFontStyle bits[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  for (int i = 0; i < 4; ++i)
    if (S[size_t(i)] == '1') style |= bits[i];
  return style;
}

std::string FontStyleToString(TFontStyles Style) {
  std::string s;
  for (TFontStyle bit : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) s += (Style & bit) ? '1' : '0';
  return s;
}

void ParseFontString(const std::string& FontString, TFontDesc& Font) {
  // An empty string leaves Font as the caller filled it.
  if (FontString.empty()) return;
  const TCharSet comma{','};
  std::string rest = FontString;
  Font.Name = CutFirstWord(rest, comma);
  std::string size = CutFirstWord(rest, comma);
  int32_t value = 0;
  // Font.Name is already replaced when this throws, while Size and Style still have their old
  // values. A caller that needs all or nothing should parse into a copy.
  if (!StrToIntStrict(size, value)) throw EConvertError("'" + size + "' is not a valid integer value");
  // A size no screen shows comes from a damaged file: the default's size.
  Font.Size = value >= MinFontPointSize && value <= MaxFontPointSize ? value : DefaultFontPointSize;
  // By now the name and the size have been cut off, so "system,9,0101" leaves "0101" here: italic
  // and struck out.
  Font.Style = StringToFontStyle(CutFirstWord(rest, comma));
}

}  // namespace vemba
