// Arbitrary bytes as a bio file: the reader either refuses them with a
// reason, leaving the page as it was, or gives a page whose sizes lie in
// their bounds; a page read writes out and reads back the same.

#include "services/bio.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  vemba::TBioPage page;
  page.Lines = {"before"};
  std::string error;
  if (!vemba::ReadBioPage(bytes, page, error)) {
    if (error.empty() || page.Lines.size() != 1 || page.Lines[0] != "before") std::abort();
    return 0;
  }
  if (page.MemoWidth < vemba::MinBioSize || page.MemoWidth > vemba::MaxBioWidth) std::abort();
  if (page.MemoHeight < vemba::MinBioSize || page.MemoHeight > vemba::MaxBioHeight) std::abort();
  if (page.FontSize < vemba::MinBioFont || page.FontSize > vemba::MaxBioFont) std::abort();
  if (page.Lines.size() > vemba::MaxBioLines) std::abort();
  vemba::TBioPage again;
  if (!vemba::ReadBioPage(vemba::WriteBioPage(page), again, error)) std::abort();
  if (again.Lines.size() != page.Lines.size() || again.Bitmap != page.Bitmap) std::abort();
  return 0;
}
