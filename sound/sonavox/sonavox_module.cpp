// The Python module: four classes, registered in this order, nothing else.
#include "fmod_fft.h"
#include "fmod_sound.h"
#include "fmod_stream.h"
#include "fmod_system.h"

#include <boost/python.hpp>

BOOST_PYTHON_MODULE(sonavox) {
  using namespace boost::python;

  class_<fmodFFT>("FFT", init<>())
      .def("updateSpectrum", &fmodFFT::updateSpectrum)
      .def("getSpectralDensity", &fmodFFT::getSpectralDensity)
      .def("getSmoothSpectralDensity", &fmodFFT::getSmoothSpectralDensity);

  class_<fmodSound>("Sound", init<>())
      .def("play", &fmodSound::play)
      .def("stop", &fmodSound::stop)
      .def("getOrder", &fmodSound::getOrder)
      .def("getMaxOrder", &fmodSound::getMaxOrder)
      .def("setOrder", &fmodSound::setOrder)
      .def("setInstCallback", &fmodSound::setInstCallback);

  class_<fmodStream>("Stream", init<>())
      .def("play", &fmodStream::play)
      .def("stop", &fmodStream::stop)
      .def("getTime", &fmodStream::getTime)
      .def("getLength", &fmodStream::getLength)
      .def("seek", &fmodStream::seek);

  class_<fmodSystem>("System", init<bool>())
      .def("createSound", &fmodSystem::createSound)
      .def("createStream", &fmodSystem::createStream)
      .def("update", &fmodSystem::update)
      .def("droppedEvents", &fmodSystem::droppedEvents);
}
