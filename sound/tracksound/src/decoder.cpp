#include "decoder.h"

#include "file_probe.h"
#include "tracksound.h"

namespace tracksound {

std::unique_ptr<Decoder> openDecoder(const char *path, int &error) {
  error = checkReadable(path);
  if (error != FSOUND_ERR_NONE) return nullptr;
  if (looksLikeMp3(readHead(path, 4))) return openMpg123Decoder(path, error);
  return openSndfileDecoder(path, error);
}

}  // namespace tracksound
