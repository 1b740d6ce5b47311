// SPDX-License-Identifier: MIT
#include "module_loader.h"

#include "file_probe.h"
#include "tracksound.h"
#include "xm_shape.h"

#include <libopenmpt/libopenmpt.hpp>

#include <cerrno>
#include <sstream>

namespace tracksound {

std::unique_ptr<ModulePlayer> loadModule(const char *path, int &error) {
  const FileHandle file = openForReading(path, error);
  if (!file) {
    return nullptr;
  }
  // The head decides, so a large file of another kind is never read whole.
  const std::vector<std::uint8_t> head = readHead(file, openmpt::probe_file_header_get_recommended_size());
  const std::uint64_t size = fileSize(file);
  // Before the probe, which refuses an XM of more channels than libopenmpt plays as no
  // module at all: past the limits is a bad file of a kind the library reads.
  if (!xmShape(head.data(), head.size()).withinLimits) {
    error = FSOUND_ERR_FILE_BAD;
    return nullptr;
  }
  if (head.empty() || openmpt::probe_file_header(openmpt::probe_file_header_flags_default2, head.data(), head.size(),
                                                 size) == openmpt::probe_file_header_result_failure) {
    error = FSOUND_ERR_FILE_FORMAT;
    return nullptr;
  }
  if (size > FMUSIC_MAX_FILE_BYTES) {
    error = FSOUND_ERR_MEMORY;
    return nullptr;
  }
  std::vector<std::uint8_t> bytes;
  if (!readWhole(file, bytes)) {
    error = FSOUND_ERR_FILE_BAD;
    return nullptr;
  }
  const XmShape shape = xmShape(bytes.data(), bytes.size());
  if (!shape.complete || !shape.withinLimits) {
    error = FSOUND_ERR_FILE_BAD;
    return nullptr;
  }
  std::ostringstream log;  // libopenmpt's warnings stay out of the program's output
  const std::map<std::string, std::string> controls{{"play.at_end", "continue"}};
  std::unique_ptr<openmpt::module> module;
  errno = 0;
  try {
    module = std::make_unique<openmpt::module>(bytes.data(), bytes.size(), log, controls);
  } catch (const openmpt::exception &) {
    error = errno == ENOMEM ? FSOUND_ERR_MEMORY : FSOUND_ERR_FILE_BAD;  // libopenmpt wraps bad_alloc
    return nullptr;
  }
  if (module->get_num_orders() < 1) {
    error = FSOUND_ERR_FILE_BAD;
    return nullptr;
  }
  error = FSOUND_ERR_NONE;
  return std::make_unique<ModulePlayer>(std::move(module), shape.tempo);
}

}  // namespace tracksound
