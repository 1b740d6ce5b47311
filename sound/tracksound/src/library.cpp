#include "library.h"

#include <vector>

#include "module_player.h"
#include "stream_player.h"

namespace tracksound {

Library &library() {
  static Library instance;
  return instance;
}

Library::~Library() {
  std::lock_guard<std::mutex> lock(lifecycle);
  shutDown(*this);
}

void shutDown(Library &lib) {
  lib.output.reset();  // first: no mixing thread may touch what is freed below
  std::vector<std::unique_ptr<ModulePlayer>> modules;
  std::vector<std::unique_ptr<StreamPlayer>> streams;
  {
    std::lock_guard<std::mutex> lock(lib.mixer.mutex());
    lib.mixer.takeAll(modules, streams);
    lib.initialised = false;
    lib.spectrumActive = false;
  }
}

}  // namespace tracksound
