#pragma once
// Protocol and settings text is bytes; it becomes QString only at the widget
// boundary. Shown text is UTF-8 where the bytes are valid UTF-8 and
// Windows-1252 where they are not; typed text is sent as UTF-8.

#include <QString>

#include <string>
#include <string_view>

namespace vemba {

bool IsValidUtf8(std::string_view Bytes);
// Windows-1252 with our own table; the five bytes it leaves undefined map to
// the C1 controls of the same number, so every byte shows as something.
QString DecodeWindows1252(std::string_view Bytes);
QString DisplayText(std::string_view Bytes);
std::string TypedText(const QString& Text);

}  // namespace vemba
