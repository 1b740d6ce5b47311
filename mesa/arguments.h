// SPDX-License-Identifier: MIT
// Argument parsing for the module's functions. A call that names every parameter once, by
// position or keyword, takes the objects straight from the vector; any other call goes
// through the interpreter's keyword parser, so that every error reads as the parser gives it.
#pragma once
#include "python_api.h"

#include <utility>

namespace mesa {

template <int Count>
class Arguments {
 public:
  Arguments() = default;
  Arguments(const Arguments &) = delete;
  Arguments &operator=(const Arguments &) = delete;
  ~Arguments() {
    Py_XDECREF(tuple_);
    Py_XDECREF(keywords_);
  }

  // False with the parser's exception pending. The objects are borrowed and stay alive
  // until this object goes away.
  bool parse(PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames, const char *format,
             const char *const *keywordList) {
    if (!kwnames && nargs == Count) {
      for (int i = 0; i < Count; ++i) {
        items_[i] = args[i];
      }
      return true;
    }
    if constexpr (Count > 0) {
      if (kwnames && matchKeywords(args, nargs, kwnames, keywordList)) {
        return true;
      }
    }
    return parseWithKeywords(args, nargs, kwnames, format, keywordList, std::make_index_sequence<Count>{});
  }

  PyObject *operator[](int i) const { return items_[i]; }

 private:
  // Takes only calls that fill every parameter exactly once with known names; anything
  // else is left to the parser, which then reports it.
  bool matchKeywords(PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames, const char *const *keywordList) {
    Py_ssize_t keywordCount = PyTuple_GET_SIZE(kwnames);
    if (nargs > Count || nargs + keywordCount != Count) {
      return false;
    }
    bool filled[Count > 0 ? Count : 1] = {};
    for (Py_ssize_t i = 0; i < nargs; ++i) {
      items_[i] = args[i];
    }
    for (Py_ssize_t k = 0; k < keywordCount; ++k) {
      PyObject *name = PyTuple_GET_ITEM(kwnames, k);
      if (!PyUnicode_Check(name)) {
        return false;
      }
      Py_ssize_t slot = nargs;
      while (slot < Count && PyUnicode_CompareWithASCIIString(name, keywordList[slot]) != 0) {
        ++slot;
      }
      if (slot == Count || filled[slot]) {
        return false;
      }
      filled[slot] = true;
      items_[slot] = args[nargs + k];
    }
    return true;
  }

  template <std::size_t... I>
  bool parseWithKeywords(PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames, const char *format,
                         const char *const *keywordList, std::index_sequence<I...>) {
    tuple_ = PyTuple_New(nargs);
    if (!tuple_) {
      return false;
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) {
      Py_INCREF(args[i]);
      PyTuple_SET_ITEM(tuple_, i, args[i]);
    }
    if (kwnames) {
      keywords_ = PyDict_New();
      if (!keywords_) {
        return false;
      }
      for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k) {
        if (PyDict_SetItem(keywords_, PyTuple_GET_ITEM(kwnames, k), args[nargs + k]) != 0) {
          return false;
        }
      }
    }
    return PyArg_ParseTupleAndKeywords(tuple_, keywords_, format, const_cast<char **>(keywordList), &items_[I]...) != 0;
  }

  PyObject *items_[Count > 0 ? Count : 1] = {};
  PyObject *tuple_ = nullptr;
  PyObject *keywords_ = nullptr;
};

}  // namespace mesa
