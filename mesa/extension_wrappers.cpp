// SPDX-License-Identifier: MIT
#include "extension_wrappers.h"

#include "arguments.h"
#include "error_position.h"
#include "gl_conversions.h"
#include "module_state.h"
#include "raising.h"

#include <type_traits>
#include <utility>

namespace mesa {

namespace {

// A wrapper's fixed description; `count` is the number of GL values it passes.
struct Site {
  const char *name;
  const char *qualifiedName;
  // One O per Python argument, then a colon and the function name that the parser quotes in its
  // errors.
  const char *format;
  const char *const *keywords;
  int count;
  // Scalar forms use this one line for every argument.
  int argumentLine;  // vector forms: the line of element 0, one more per element
  int raiseLine;
  const char *doc;  // the stub mesa.pyi repeats it word for word
};

// These lists end in null for the parser, and their order is the order of the positional
// arguments. A vector form has the single name p however many values it reads.
constexpr const char *kNone[] = {nullptr};
constexpr const char *kXY[] = {"x", "y", nullptr};
constexpr const char *kXYZ[] = {"x", "y", "z", nullptr};
constexpr const char *kXYZW[] = {"x", "y", "z", "w", nullptr};
constexpr const char *kP[] = {"p", nullptr};

#define MESA_RAISES                                                                          \
  "Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the\n" \
  "conversion raises (TypeError, OverflowError) for a value that is not a number."
#define MESA_SCALAR_DOC "\n\nSets the raster position in window coordinates.\n" MESA_RAISES
#define MESA_VECTOR_DOC                                                                          \
  "\n\nSets the raster position in window coordinates from p[0], p[1], ... (any object taking\n" \
  "integer subscripts; an item that cannot be read raises as its subscript does).\n" MESA_RAISES
// The suffix is turned into text and joined to its neighbours: 2d with format OO gives the name
// glWindowPos2dMESA, the qualified name mesa.glWindowPos2dMESA and the format
// OO:glWindowPos2dMESA.
#define MESA_SITE(suffix, format, keywords, count, argumentLine, raiseLine, parameters, text)                        \
  Site {                                                                                                             \
    "glWindowPos" #suffix "MESA", "mesa.glWindowPos" #suffix "MESA", format ":glWindowPos" #suffix "MESA", keywords, \
        count, argumentLine, raiseLine, "glWindowPos" #suffix "MESA(" parameters ") -> None" text                    \
  }

// Registration order; the row is the index the wrappers are instantiated with.
constexpr Site kSites[kWrapperCount] = {
    {"glResizeBuffersMESA", "mesa.glResizeBuffersMESA", ":glResizeBuffersMESA", kNone, 0, 0, 26,
     "glResizeBuffersMESA() -> None\n\nHas GL resize its buffers to the window's size. Raises VexilError when the\n"
     "host's GLEW does not offer GL_MESA_resize_buffers."},
    MESA_SITE(2d, "OO", kXY, 2, 57, 59, "x: float, y: float", MESA_SCALAR_DOC),
    MESA_SITE(2dv, "O", kP, 2, 65, 69, "p: _Indexable[float]", MESA_VECTOR_DOC),
    MESA_SITE(2f, "OO", kXY, 2, 73, 75, "x: float, y: float", MESA_SCALAR_DOC),
    MESA_SITE(2fv, "O", kP, 2, 81, 85, "p: _Indexable[float]", MESA_VECTOR_DOC),
    MESA_SITE(2i, "OO", kXY, 2, 89, 91, "x: int, y: int", MESA_SCALAR_DOC),
    MESA_SITE(2iv, "O", kP, 2, 97, 101, "p: _Indexable[int]", MESA_VECTOR_DOC),
    MESA_SITE(2s, "OO", kXY, 2, 105, 107, "x: int, y: int", MESA_SCALAR_DOC),
    MESA_SITE(2sv, "O", kP, 2, 113, 117, "p: _Indexable[int]", MESA_VECTOR_DOC),
    MESA_SITE(3d, "OOO", kXYZ, 3, 121, 123, "x: float, y: float, z: float", MESA_SCALAR_DOC),
    MESA_SITE(3dv, "O", kP, 3, 129, 134, "p: _Indexable[float]", MESA_VECTOR_DOC),
    MESA_SITE(3f, "OOO", kXYZ, 3, 138, 140, "x: float, y: float, z: float", MESA_SCALAR_DOC),
    MESA_SITE(3fv, "O", kP, 3, 146, 151, "p: _Indexable[float]", MESA_VECTOR_DOC),
    MESA_SITE(3i, "OOO", kXYZ, 3, 155, 157, "x: int, y: int, z: int", MESA_SCALAR_DOC),
    MESA_SITE(3iv, "O", kP, 3, 163, 168, "p: _Indexable[int]", MESA_VECTOR_DOC),
    MESA_SITE(3s, "OOO", kXYZ, 3, 172, 174, "x: int, y: int, z: int", MESA_SCALAR_DOC),
    MESA_SITE(3sv, "O", kP, 3, 180, 185, "p: _Indexable[int]", MESA_VECTOR_DOC),
    MESA_SITE(4d, "OOOO", kXYZW, 4, 189, 191, "x: float, y: float, z: float, w: float", MESA_SCALAR_DOC),
    MESA_SITE(4dv, "O", kP, 4, 197, 203, "p: _Indexable[float]", MESA_VECTOR_DOC),
    MESA_SITE(4f, "OOOO", kXYZW, 4, 207, 209, "x: float, y: float, z: float, w: float", MESA_SCALAR_DOC),
    MESA_SITE(4fv, "O", kP, 4, 215, 221, "p: _Indexable[float]", MESA_VECTOR_DOC),
    MESA_SITE(4i, "OOOO", kXYZW, 4, 225, 227, "x: int, y: int, z: int, w: int", MESA_SCALAR_DOC),
    MESA_SITE(4iv, "O", kP, 4, 233, 239, "p: _Indexable[int]", MESA_VECTOR_DOC),
    MESA_SITE(4s, "OOOO", kXYZW, 4, 243, 245, "x: int, y: int, z: int, w: int", MESA_SCALAR_DOC),
    MESA_SITE(4sv, "O", kP, 4, 251, 257, "p: _Indexable[int]", MESA_VECTOR_DOC),
};

#undef MESA_SITE
#undef MESA_VECTOR_DOC
#undef MESA_SCALAR_DOC
#undef MESA_RAISES

// Indexed by the same row as kSites. internWrapperNames must have filled it before a wrapper can
// report an unsupported extension.
PyObject *functionNames[kWrapperCount];

// The element type and form of an entry point, from its pointer type.
template <typename EntryPoint>
struct EntryTraits;

// Scalar forms: the first parameter's type stands for all of them, since a wrapper converts every
// value to one element type.
template <typename T, typename... Rest>
struct EntryTraits<void(GLAPIENTRY *)(T, Rest...)> {
  using Element = T;
  static constexpr bool kVector = false;
};

// A lone const pointer also fits the specialisation above, with T as the pointer itself; this one
// is chosen because it is more specialised, so Element is the pointed-to type.
template <typename T>
struct EntryTraits<void(GLAPIENTRY *)(const T *)> {
  using Element = T;
  static constexpr bool kVector = true;
};

// The exception has to be raised first, because failAt adds its traceback entry to the one already
// pending. The null result is what the wrapper returns.
PyObject *raiseUnsupportedAt(int row, PyObject *extensionName) {
  raiseUnsupported(extensionName, functionNames[row]);
  return failAt(kModuleFile, kSites[row].raiseLine, kSites[row].qualifiedName);
}

// p[index] by generic item access, so any object taking integer subscripts serves. Exact
// tuples and lists, whose subscripting cannot be overridden, are read directly when in range.
PyObject *itemAt(PyObject *sequence, Py_ssize_t index) {
  // An index past the end falls through to the generic lookup, which raises the usual IndexError.
  // With p = (1, 2) in a three-value form, items 0 and 1 are read here and item 2 fails below.
  if (PyTuple_CheckExact(sequence) && index < PyTuple_GET_SIZE(sequence)) {
    return Py_NewRef(PyTuple_GET_ITEM(sequence, index));
  }
  if (PyList_CheckExact(sequence) && index < PyList_GET_SIZE(sequence)) {
    // The caller gets its own reference, as from PyObject_GetItem. It also keeps the item alive if
    // its conversion runs Python code that changes the list.
    return Py_NewRef(PyList_GET_ITEM(sequence, index));
  }
  PyObject *key = PyLong_FromSsize_t(index);
  if (!key) {
    return nullptr;
  }
  PyObject *item = PyObject_GetItem(sequence, key);
  Py_DECREF(key);
  return item;
}

// Spreads the array over separate parameters: three values become entry(values[0], values[1],
// values[2]).
template <typename EntryPoint, typename T, std::size_t... I>
void callWithValues(EntryPoint entry, const T *values, std::index_sequence<I...>) {
  entry(values[I]...);
}

// Shared body of the glWindowPos wrappers. EntryPointer is the address of GLEW's function pointer,
// so the pointer is loaded at each call, and its type decides the element type and whether the
// form is scalar or vector. GL is called only once every value has been converted, so a failed
// conversion makes no GL call.
template <auto *EntryPointer, int Row>
PyObject *windowPos(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
  using Traits = EntryTraits<std::remove_pointer_t<decltype(EntryPointer)>>;
  using T = typename Traits::Element;
  constexpr const Site &kSite = kSites[Row];
  constexpr int kCount = kSites[Row].count;
  // Counts Python arguments, not GL values: 3fv parses one object and 3f parses three, though both
  // pass three values.
  constexpr int kParameters = Traits::kVector ? 1 : kCount;

  Arguments<kParameters> arguments;
  if (!arguments.parse(args, nargs, kwnames, kSite.format, kSite.keywords)) {
    return nullptr;
  }
  // A set flag with no entry point only comes from GLEW state poked by hand; calling it would crash.
  auto entry = *EntryPointer;
  // Tested before any conversion, so a missing extension is reported even when the arguments are
  // bad too.
  if (!__GLEW_MESA_window_pos || !entry) {
    return raiseUnsupportedAt(Row, names.windowPosExtension);
  }
  T values[kCount];
  if constexpr (Traits::kVector) {
    for (int i = 0; i < kCount; ++i) {
      PyObject *item = itemAt(arguments[0], i);
      if (!item) {
        // The line tells which element failed: 3fv starts at 146, so an unreadable p[2] is
        // reported at 148.
        return failAt(kModuleFile, kSite.argumentLine + i, kSite.qualifiedName);
      }
      // The type of values[i] picks the conversion and its range rule: 40000 passes unchanged as a
      // GLint but becomes -25536 as a GLshort, which keeps only the low 16 bits.
      bool converted = toGL(item, values[i]);
      // Released before the result is tested, so the failure path does not leak the item.
      Py_DECREF(item);
      if (!converted) {
        return failAt(kModuleFile, kSite.argumentLine + i, kSite.qualifiedName);
      }
    }
    entry(values);
  } else {
    for (int i = 0; i < kCount; ++i) {
      if (!toGL(arguments[i], values[i])) {
        return failAt(kModuleFile, kSite.argumentLine, kSite.qualifiedName);
      }
    }
    callWithValues(entry, values, std::make_index_sequence<kCount>{});
  }
  Py_RETURN_NONE;
}

// Written out by hand because it passes no values and depends on a different extension flag. It is
// tied to row 0 of kSites.
PyObject *resizeBuffers(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
  Arguments<0> arguments;
  if (!arguments.parse(args, nargs, kwnames, kSites[0].format, kSites[0].keywords)) {
    return nullptr;
  }
  auto entry = __glewResizeBuffersMESA;
  if (!__GLEW_MESA_resize_buffers || !entry) {
    return raiseUnsupportedAt(0, names.resizeBuffersExtension);
  }
  entry();
  Py_RETURN_NONE;
}

template <typename Function>
constexpr PyMethodDef method(int row, Function function) {
  return {kSites[row].name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)),
          METH_FASTCALL | METH_KEYWORDS, kSites[row].doc};
}

// The row given to method selects the name and docstring, while the template row selects the
// format, count and lines, so both must agree with the entry point. A vector form with too small a
// count would still compile, and GL would then read past the end of values.
const PyMethodDef kMethods[kWrapperCount] = {
    method(0, resizeBuffers),
    method(1, windowPos<&__glewWindowPos2dMESA, 1>),
    method(2, windowPos<&__glewWindowPos2dvMESA, 2>),
    method(3, windowPos<&__glewWindowPos2fMESA, 3>),
    method(4, windowPos<&__glewWindowPos2fvMESA, 4>),
    method(5, windowPos<&__glewWindowPos2iMESA, 5>),
    method(6, windowPos<&__glewWindowPos2ivMESA, 6>),
    method(7, windowPos<&__glewWindowPos2sMESA, 7>),
    method(8, windowPos<&__glewWindowPos2svMESA, 8>),
    method(9, windowPos<&__glewWindowPos3dMESA, 9>),
    method(10, windowPos<&__glewWindowPos3dvMESA, 10>),
    method(11, windowPos<&__glewWindowPos3fMESA, 11>),
    method(12, windowPos<&__glewWindowPos3fvMESA, 12>),
    method(13, windowPos<&__glewWindowPos3iMESA, 13>),
    method(14, windowPos<&__glewWindowPos3ivMESA, 14>),
    method(15, windowPos<&__glewWindowPos3sMESA, 15>),
    method(16, windowPos<&__glewWindowPos3svMESA, 16>),
    method(17, windowPos<&__glewWindowPos4dMESA, 17>),
    method(18, windowPos<&__glewWindowPos4dvMESA, 18>),
    method(19, windowPos<&__glewWindowPos4fMESA, 19>),
    method(20, windowPos<&__glewWindowPos4fvMESA, 20>),
    method(21, windowPos<&__glewWindowPos4iMESA, 21>),
    method(22, windowPos<&__glewWindowPos4ivMESA, 22>),
    method(23, windowPos<&__glewWindowPos4sMESA, 23>),
    method(24, windowPos<&__glewWindowPos4svMESA, 24>),
};

}  // namespace

// The table has no closing null row; whoever copies it must take kWrapperCount entries and supply
// the terminator.
const PyMethodDef *extensionWrapperMethods() { return kMethods; }

// On failure the exception from the interning call is left pending and the names already stored
// stay in place.
bool internWrapperNames() {
  for (int row = 0; row < kWrapperCount; ++row) {
    functionNames[row] = PyUnicode_InternFromString(kSites[row].name);
    if (!functionNames[row]) {
      return false;
    }
  }
  return true;
}

}  // namespace mesa
