#pragma once
// Bio pages: a memo and a photo stored as two component images of the
// class library's binary stream ("TPF0", class and component name, typed
// properties). The reader trusts nothing: every length and count is checked
// against the bytes that remain, nesting is bounded, sizes are clamped, and
// only a bitmap photo is kept (as its BMP bytes, decoded by the window).

#include <cstdint>
#include <string>
#include <vector>

namespace vemba {

struct TBioPage {
  int MemoLeft = 116, MemoTop = 0, MemoWidth = 300, MemoHeight = 132;
  std::string FontName = "Arial";
  int FontSize = 8;  // points
  std::vector<std::string> Lines;
  int PhotoLeft = 5, PhotoTop = 5, PhotoWidth = 100, PhotoHeight = 125;
  // The BMP file bytes of a "TBitmap" photo; empty: no photo.
  std::string Bitmap;
};

// Bounds applied to what a file says.
constexpr int MinBioSize = 20, MaxBioWidth = 1600, MaxBioHeight = 1200, MaxBioOffset = 1000;
constexpr int MinBioFont = 6, MaxBioFont = 72;
constexpr size_t MaxBioLines = 10000;

// False with a reason when the bytes are no bio page; Page is then untouched.
bool ReadBioPage(const std::string& Bytes, TBioPage& Page, std::string& Error);
std::string WriteBioPage(const TBioPage& Page);

// The file forms: reading refuses files over 16 MiB; writing goes through a
// temporary file and a rename.
bool LoadBioFile(const std::string& Path, TBioPage& Page, std::string& Error);
bool SaveBioFile(const std::string& Path, const TBioPage& Page, std::string& Error);

// The template lines of a new own page.
std::vector<std::string> BioTemplateLines();

}  // namespace vemba
