#include "platform/media_device.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdio>

namespace vemba {
namespace {

struct TEngine {
  bool Tried = false;
  TNewMediaDevice New = nullptr;
  std::string Error;
};

// Beside the program, then where an installation puts it, then (for the
// tests and benchmarks of a build tree) the folder it was built in.
QStringList ModuleFolders() {
  const QString program = QCoreApplication::applicationDirPath();
  QStringList folders{program, program + QStringLiteral("/../lib/vemba32")};
#ifdef VEMBA32_MODULE_BUILD_DIR
  folders << QStringLiteral(VEMBA32_MODULE_BUILD_DIR);
#endif
  return folders;
}

TEngine& LoadEngine(TEngine& engine) {
  for (const QString& folder : ModuleFolders()) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(MediaEngineModule);
    if (!QFileInfo::exists(path)) continue;
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      engine.Error = dlerror();
      return engine;
    }
    // Never closed: the engine's libraries keep state for the whole run.
    engine.New = reinterpret_cast<TNewMediaDevice>(dlsym(module, NewMediaDeviceSymbol));
    if (!engine.New) engine.Error = path.toStdString() + ": no " + NewMediaDeviceSymbol;
    return engine;
  }
  engine.Error = std::string("no ") + MediaEngineModule + " beside the program";
  return engine;
}

TEngine& Engine() {
  static TEngine engine;
  if (engine.Tried) return engine;
  engine.Tried = true;
  if (!LoadEngine(engine).New)
    std::fprintf(stderr, "VEMBA32: sound and media do not play: %s\n", engine.Error.c_str());
  return engine;
}

}  // namespace

std::unique_ptr<TMediaDevice> OpenMediaDevice() {
  TEngine& engine = Engine();
  if (!engine.New) return nullptr;
  std::unique_ptr<TMediaDevice> device(engine.New(MediaDeviceInterface));
  if (!device && engine.Error.empty())
    engine.Error = std::string(MediaEngineModule) + " is of another version";
  return device;
}

const std::string& MediaEngineError() { return Engine().Error; }

}  // namespace vemba
