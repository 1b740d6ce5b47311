// SPDX-License-Identifier: MIT
// fmodSound (Python `Sound`): one loaded music module, shared by copies, with instrument
// callbacks into Python.
#pragma once

#include <boost/python/object_fwd.hpp>
#include <tracksound.h>

#include <memory>

// Frees the module and forgets its callable and queued events; the release action of the
// handle that createSound sets up.
struct FreeSong {
  void operator()(FMUSIC_MODULE *module) const;
};

class fmodSound {
 public:
  fmodSound();
  explicit fmodSound(std::shared_ptr<FMUSIC_MODULE> module);
  fmodSound(const fmodSound &) = default;
  fmodSound &operator=(const fmodSound &) = default;
  // Stops the module, whoever else holds it.
  ~fmodSound();

  void play();
  void stop();
  int getOrder();
  int getMaxOrder();
  void setOrder(int order);
  void setInstCallback(boost::python::object callable);
  // Stops the module and lets it go, freed once no other copy holds it; later calls do nothing.
  // Every other method of a closed Sound raises std::invalid_argument (ValueError).
  void close();
  bool closed() const { return closed_; }

 private:
  // The handle; std::invalid_argument once closed, std::runtime_error when this object holds none.
  FMUSIC_MODULE *module() const;

  std::shared_ptr<FMUSIC_MODULE> handle_;
  bool closed_ = false;
};
