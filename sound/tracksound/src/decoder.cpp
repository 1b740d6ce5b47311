// SPDX-License-Identifier: MIT
#include "decoder.h"

#include "file_probe.h"
#include "tracksound.h"

#include <cerrno>

namespace tracksound {

// libsndfile has an MPEG reader of its own, which prints to standard error on
// damaged input: MP3 never reaches it. It is given a descriptor, not the path,
// so it cannot pick that reader by the name; a ".mp3" file it does not
// recognise (junk before the first frame) goes to libmpg123 instead.
std::unique_ptr<Decoder> openDecoder(const char *path, int &error) {
  FileHandle file = openForReading(path, error);
  if (!file) {
    return nullptr;
  }
  errno = 0;
  std::unique_ptr<Decoder> decoder;
  if (looksLikeMp3(readHead(file, 4))) {
    decoder = openMpg123Decoder(file, error);
  } else {
    decoder = openSndfileDecoder(file, error);
    if (!decoder && error == FSOUND_ERR_FILE_FORMAT && hasExtension(path, ".mp3")) {
      decoder = openMpg123Decoder(file, error);
    }
  }
  // The C decoders report a failed allocation as a bad file; malloc leaves its mark.
  if (!decoder && errno == ENOMEM) {
    error = FSOUND_ERR_MEMORY;
  }
  return decoder;
}

}  // namespace tracksound
