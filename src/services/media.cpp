/*
 * Turns a request to play a sound or media file into a wave, a media play or a program start, and
 * fires the matching script event. PlayMediaRequest first settles the kind from the name, then
 * finds the file, then hands it to the outputs. MediaKindOf and FindSoundFile both rewrite the
 * request's file name, so their order matters. The server may disappear during these steps, so a
 * life guard is tested before it is used again.
 */
#include "services/media.h"

#include "foundation/filesearch.h"
#include "platform/strings.h"
#include "server/servwin.h"
#include "services/extmap.h"
#include "textview/line_codes.h"

#include <filesystem>
#include <system_error>

namespace vemba {

namespace {

namespace fs = std::filesystem;

constexpr size_t MaxExtension = 5;
constexpr size_t MaxTargetVariable = 45;  // "#=" and the value: 47
constexpr size_t MaxProgramLine = 255;

std::string BareName(const std::string& Path) {
  const size_t slash = Path.find_last_of("/\\");
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool IsFile(const fs::path& Path) {
  std::error_code ec;
  // The error code overload makes a path that cannot be examined count as no file instead of
  // throwing.
  return fs::is_regular_file(Path, ec);
}

// A name with a folder (a local play only) is taken as it stands, or below
// the sound folder when relative; a bare name is searched for in the tree.
bool FindSoundFile(const std::string& SoundPath, std::string& FileName) {
  if (FileName.find('/') != std::string::npos) {
    fs::path path(FileName);
    // An absolute path is not joined; with no sound folder set, a relative one is tried against
    // the working directory.
    if (path.is_relative() && !SoundPath.empty()) path = fs::path(SoundPath) / path;
    if (!IsFile(path)) return false;
    FileName = path.string();
    return true;
  }
  // The name is a file's, never a pattern: a request cannot pick "any" file.
  if (FileName.find_first_of("*?[") != std::string::npos) return false;
  std::string folder, name;
  if (SoundPath.empty() || !FindFileInTree(FileName, SoundPath, folder, &name)) return false;
  FileName = (fs::path(folder) / name).string();
  return true;
}

TCommandVariables SoundVariables(const TServerWindow& Server, const TPlayMediaRequest& Request,
                                 const std::string& Bare) {
  // When the request was addressed to our own nick, "#" names the requester instead.
  const std::string& target = SameText(Request.Target, Server.FNick) ? Request.Requester : Request.Target;
  return TCommandVariables{{"#", target.substr(0, MaxTargetVariable)}, {"filename", Bare}};
}

void ErrorLine(TServerWindow& Server, const std::string& Text) {
  Server.DisplayMessage(TypeTag(mtError) + Text);
}

}  // namespace

TMediaKind MediaKindOf(std::string& FileName) {
  const std::string bare = BareName(FileName);
  const size_t dot = bare.rfind('.');
  // Both "ding" and "ding." become "ding.wav". The dot is looked for in the bare name, so one in a
  // folder name does not count.
  if (dot == std::string::npos || dot + 1 == bare.size()) {
    if (dot == std::string::npos)
      FileName += ".wav";
    else
      FileName += "wav";
    return TMediaKind::Wave;
  }
  // The five characters include the dot, so ".wave" stays distinct from ".wav" and is Other, as is
  // ".midi".
  const std::string ext = AsciiLowerCase(bare.substr(dot, MaxExtension));
  if (ext == ".wav") return TMediaKind::Wave;
  if (ext == ".avi" || ext == ".mid" || ext == ".rmi") return TMediaKind::Media;
  return TMediaKind::Other;
}

void PlayMediaRequest(TServerWindow& Server, TPlayMediaRequest& Request, TMediaOutputs& Outputs) {
  const OptionsRecord& options = Server.RuntimeOptions();
  // Copied before the name is rewritten: messages and events report "ding" as it was asked for,
  // while the "filename" variable holds "ding.wav".
  const std::string requested = Request.FileName;
  const TMediaKind kind = MediaKindOf(Request.FileName);
  if (!options.SoundEnabled) return;
  // Other leads to RunProgram below, so this return keeps a peer's request from starting a
  // program.
  if (Request.FromPeer && kind == TMediaKind::Other) {
    ErrorLine(Server, "Sound request refused: " + BareName(requested) + " from " + Request.Requester +
                          " is no sound or media file");
    return;
  }
  auto guard = Server.LifeGuard();
  // The search lets window messages run: the connection may go meanwhile.
  const bool found = FindSoundFile(options.SoundPath, Request.FileName);
  if (guard.expired()) return;
  const TCommandVariables vars = SoundVariables(Server, Request, BareName(Request.FileName));
  if (!found) {
    if (Request.FromPeer)
      MessageRouter().FireServerEvent(Server, "ON NOSOUND", Request.Requester, Request.UserHost,
                                      Request.Target, vars, requested);
    // The event may have ended the connection as well, so the guard is tested again before the
    // options and Server are used.
    if (guard.expired()) return;
    if (options.SndFilenotfound)
      ErrorLine(Server, "File does not exist: " + requested + " played by " + Request.Requester);
    return;
  }
  switch (kind) {
    case TMediaKind::Wave:
      Outputs.PlayWave(&Server, Request.FileName);
      break;
    case TMediaKind::Media:
      Outputs.PlayMediaFile(Request.Requester, Request.FileName, options.NoSoundOverlap);
      break;
    case TMediaKind::Other: {
      std::string program, folder;
      GetDirectory("", Request.FileName, program, folder);
      if (program.empty()) break;
      // The 1 counts the space between the two: a program of 20 characters leaves 234 for the file
      // name.
      if (program.size() + 1 + Request.FileName.size() > MaxProgramLine) {
        ErrorLine(Server, "Unable to run program: the command line is too long");
        break;
      }
      const int result = Outputs.RunProgram(program, Request.FileName);
      if (result < 32) ErrorLine(Server, "Unable to run program. Error " + std::to_string(result));
      break;
    }
  }
  // Reached after a failed or skipped program start too, so ON SOUND means the file was found, not
  // that it played.
  if (guard.expired()) return;
  MessageRouter().FireServerEvent(Server, "ON SOUND", Request.Requester, Request.UserHost, Request.Target,
                                  vars, requested);
}

}  // namespace vemba
