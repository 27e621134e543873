// The download extension map.

#include "services/extmap.h"

#include "foundation/utils.h"
#include "server/utility_ini.h"

#include <cctype>

namespace vemba {
namespace {

// Returns a reference to the pointer so that SetExtMapList can assign through it. The list is not
// copied and must outlive its use here.
const TStringList*& InstalledMap() {
  static const TStringList* map = nullptr;
  return map;
}

std::string Lower(std::string S) {
  for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// The extension of a file name's last component without its dot, in lower
// case, at most 60 characters; "" without one.
std::string ExtensionOf(const std::string& FileName) {
  const size_t slash = FileName.find_last_of('/');
  const std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return "";
  // "a.tar.GZ" gives "gz", and a name ending in a dot gives "", which GetDirectory treats as no
  // extension.
  return Lower(name.substr(dot + 1, 60));
}

}  // namespace

// From "jpg gif|pics|view", successive calls give "jpg gif", "pics" and "view"; further calls give
// empty fields, so short entries need no special case.
void ExtMapField(std::string& Entry, std::string& Field) {
  const size_t bar = Entry.find('|');
  if (bar == std::string::npos) {
    Field = Entry;
    Entry.clear();
    return;
  }
  Field = Entry.substr(0, bar);
  Entry.erase(0, bar + 1);
}

void GetDirectory(const TStringList& Map, const std::string& DefaultFolder, const std::string& FileName,
                  std::string& Program, std::string& Folder) {
  Program.clear();
  const std::string ext = ExtensionOf(FileName);
  if (!ext.empty()) {
    for (int i = 0; i < Map.Count(); ++i) {
      // A copy, since ExtMapField consumes the text it cuts from.
      std::string entry = Map[i], extensions, folder, program;
      ExtMapField(entry, extensions);
      ExtMapField(entry, folder);
      ExtMapField(entry, program);
      const char* p = extensions.c_str();
      static const TCharSet delims{'\0', ' ', ';'};
      while (*p) {
        if (Lower(NextToken(p, delims)) != ext) continue;
        Folder = folder;
        Program = program;
        return;
      }
    }
  }
  Folder = DefaultFolder;
}

void SetExtMapList(const TStringList* Map) { InstalledMap() = Map; }

void GetDirectory(const std::string& DefaultFolder, const std::string& FileName, std::string& Program,
                  std::string& Folder) {
  // Stands in until a map is installed, so each file then gets DefaultFolder and no program.
  static const TStringList empty;
  GetDirectory(InstalledMap() ? *InstalledMap() : empty, DefaultFolder, FileName, Program, Folder);
}

void WriteExtMap(const TStringList& Map) { WriteNumberedIniList(UtilityIniName, "ExtMap", "em", Map); }

// Scales the column edges to a total of 133, adding 5 to each edge and cutting off fractions.
// Widths 50, 60 and 70 give 55 * 133 / 180 and 115 * 133 / 180, so "40, 84". The fixed pair avoids
// dividing by a zero total.
std::string ExtMapTabStops(int Width1, int Width2, int Width3) {
  const int total = Width1 + Width2 + Width3;
  if (total <= 0) return "37, 83";
  const int first = int((Width1 + 5) * 133.0 / total);
  const int second = int((Width1 + Width2 + 5) * 133.0 / total);
  return std::to_string(first) + ", " + std::to_string(second);
}

}  // namespace vemba
