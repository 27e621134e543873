/*
 * Loads the media engine from its own shared library on first use and creates devices through the
 * one function looked up there, keeping the outcome for the rest of the run.
 */
#include "platform/media_device.h"

#include "platform/module_path.h"

#include <dlfcn.h>

#include <cstdio>

namespace vemba {
namespace {

struct TEngine {
  bool Tried = false;
  TNewMediaDevice New = nullptr;
  std::string Error;
};

TEngine& LoadEngine(TEngine& engine) {
  const std::string path = FindModule(MediaEngineModule);
  if (path.empty()) {
    engine.Error = std::string("no ") + MediaEngineModule + " beside the program";
    return engine;
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    engine.Error = dlerror();
    return engine;
  }
  // Never closed: the engine's libraries keep state for the whole run.
  engine.New = reinterpret_cast<TNewMediaDevice>(dlsym(module, NewMediaDeviceSymbol));
  if (!engine.New) engine.Error = path + ": no " + NewMediaDeviceSymbol;
  return engine;
}

TEngine& Engine() {
  static TEngine engine;
  if (engine.Tried) return engine;
  // Set before the load, so a failure is remembered as well: the message is printed once and later
  // calls get the same empty New.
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
  // The module was loaded but returned no device; the text is kept for MediaEngineError, which
  // otherwise stays empty after a load that worked.
  if (!device && engine.Error.empty())
    engine.Error = std::string(MediaEngineModule) + " is of another version";
  return device;
}

const std::string& MediaEngineError() { return Engine().Error; }

}  // namespace vemba
