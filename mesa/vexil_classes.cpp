// SPDX-License-Identifier: MIT
#include "vexil_classes.h"

#include "error_position.h"
#include "module_state.h"

namespace mesa {

namespace {

// Error lines of one class: its creation, its two methods and their failures.
struct ClassLines {
  int created;
  int initMade;
  int strMade;
  int initFailed;
  int strFailed;
};

constexpr ClassLines kVexilErrorLines{10, 12, 15, 14, 16};
constexpr ClassLines kVexilArrayErrorLines{18, 21, 24, 23, 25};

// __init__(self, first, second) for both classes: value is the 2-tuple of the arguments.
PyObject *storeValue(PyObject *args, PyObject *kwargs, const char *format, const char **keywords, int failLine,
                     const char *qualifiedName) {
  // Borrowed from args or kwargs, so none of the three is released here.
  PyObject *self, *first, *second;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, const_cast<char **>(keywords), &self, &first, &second)) {
    // A wrong argument list returns with the parser's own exception and adds no entry through
    // failAt.
    return nullptr;
  }
  PyObject *value = PyTuple_Pack(2, first, second);
  // SetAttr takes its own reference, so the local one is dropped on both paths; the null-tolerant
  // release covers a tuple that could not be made.
  if (!value || PyObject_SetAttr(self, names.value, value) != 0) {
    Py_XDECREF(value);
    return failAt(kVexilFile, failLine, qualifiedName);
  }
  Py_DECREF(value);
  Py_RETURN_NONE;
}

// __str__(self) for both classes: the class's format applied to self.value.
PyObject *formatValue(PyObject *args, PyObject *kwargs, PyObject *format, int failLine, const char *qualifiedName) {
  static const char *keywords[] = {"self", nullptr};
  PyObject *self;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:__str__", const_cast<char **>(keywords), &self)) {
    return nullptr;
  }
  PyObject *value = PyObject_GetAttr(self, names.value);
  // The attribute is read at each call, so a value rebound by Python code is what gets formatted.
  // The arguments' types are first tested here: VexilArrayError("f", "x") can be created, but its
  // str() raises TypeError because %i needs a number.
  PyObject *text = value ? PyUnicode_Format(format, value) : nullptr;
  Py_XDECREF(value);
  return text ? text : failAt(kVexilFile, failLine, qualifiedName);
}

// The unnamed parameter is the builtin's bound self, null because addMethod binds none. The
// exception instance arrives as the first item of args.
PyObject *vexilErrorInit(PyObject *, PyObject *args, PyObject *kwargs) {
  static const char *keywords[] = {"self", "extname", "funcname", nullptr};
  return storeValue(args, kwargs, "OOO:__init__", keywords, kVexilErrorLines.initFailed, "mesa.VexilError.__init__");
}

PyObject *vexilErrorStr(PyObject *, PyObject *args, PyObject *kwargs) {
  return formatValue(args, kwargs, texts.vexilErrorFormat, kVexilErrorLines.strFailed, "mesa.VexilError.__str__");
}

PyObject *vexilArrayErrorInit(PyObject *, PyObject *args, PyObject *kwargs) {
  // The order must match the format text, which takes the function name for %s and then the index
  // for %i.
  static const char *keywords[] = {"self", "funcname", "index", nullptr};
  return storeValue(args, kwargs, "OOO:__init__", keywords, kVexilArrayErrorLines.initFailed,
                    "mesa.VexilArrayError.__init__");
}

PyObject *vexilArrayErrorStr(PyObject *, PyObject *args, PyObject *kwargs) {
  return formatValue(args, kwargs, texts.vexilArrayErrorFormat, kVexilArrayErrorLines.strFailed,
                     "mesa.VexilArrayError.__str__");
}

// METH_KEYWORDS makes the interpreter call the pointer with three arguments, which matches the
// real signature again. The step through void (*)() keeps compilers from warning about mismatched
// function types.
template <typename Function>
constexpr PyCFunction asCFunction(Function function) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

// The function object keeps a pointer to its definition instead of a copy, so these four need
// static storage.
PyMethodDef vexilErrorInitDef{"__init__", asCFunction(vexilErrorInit), METH_VARARGS | METH_KEYWORDS,
                              "VexilError(GL Extension Name, Function Name)"};
PyMethodDef vexilErrorStrDef{"__str__", asCFunction(vexilErrorStr), METH_VARARGS | METH_KEYWORDS, nullptr};
PyMethodDef vexilArrayErrorInitDef{"__init__", asCFunction(vexilArrayErrorInit), METH_VARARGS | METH_KEYWORDS,
                                   "VexilArrayError(Function Name, Argument Index)"};
PyMethodDef vexilArrayErrorStrDef{"__str__", asCFunction(vexilArrayErrorStr), METH_VARARGS | METH_KEYWORDS, nullptr};

// type(name, (Exception,), {"__doc__": doc, "__module__": "mesa"}).
PyObject *makeClass(PyObject *name, PyObject *doc) {
  PyObject *dict = PyDict_New();
  if (!dict || PyDict_SetItem(dict, names.doc, doc) != 0) {
    Py_XDECREF(dict);
    return nullptr;
  }
  // Looked up by name in builtinsModule, which must be set by now; a missing name becomes a
  // NameError, as it would in Python code.
  PyObject *base = PyObject_GetAttr(builtinsModule, names.Exception);
  if (!base && PyErr_ExceptionMatches(PyExc_AttributeError)) {
    PyErr_Clear();
    PyErr_SetObject(PyExc_NameError, names.Exception);
  }
  // After a failure each later step is skipped, so the first exception stays pending and one
  // cleanup serves every outcome.
  PyObject *bases = base ? PyTuple_Pack(1, base) : nullptr;
  PyObject *created = nullptr;
  // Without this entry type() would take __module__ from the calling frame's globals.
  if (bases && PyDict_SetItem(dict, names.moduleAttribute, names.moduleName) == 0) {
    created = PyObject_CallFunctionObjArgs(reinterpret_cast<PyObject *>(&PyType_Type), name, bases, dict, nullptr);
  }
  Py_XDECREF(bases);
  Py_XDECREF(base);
  Py_DECREF(dict);
  return created;
}

// A builtin function with no bound self, wrapped so that it binds as a method of the class.
bool addMethod(PyObject *cls, PyObject *name, PyMethodDef *def) {
  PyObject *function = PyCFunction_NewEx(def, nullptr, names.moduleName);
  // A builtin function stored on a class doesn't bind, so the instance would not be passed; the
  // wrapper puts it in front of the arguments. It holds its own reference to the function, which
  // lets both locals be released below.
  PyObject *method = function ? PyInstanceMethod_New(function) : nullptr;
  bool ok = method && PyObject_SetAttr(cls, name, method) == 0;
  Py_XDECREF(method);
  Py_XDECREF(function);
  return ok;
}

bool addClass(PyObject *module, PyObject *name, PyObject *doc, PyMethodDef *initDef, PyMethodDef *strDef,
              const ClassLines &lines) {
  PyObject *cls = makeClass(name, doc);
  if (!cls) {
    failAt(kVexilFile, lines.created, "mesa");
    return false;
  }
  // Zero means success, which works because no line in the two tables is zero.
  int failLine = 0;
  if (!addMethod(cls, names.init, initDef)) {
    failLine = lines.initMade;
  } else if (!addMethod(cls, names.str, strDef)) {
    failLine = lines.strMade;
  } else if (PyObject_SetAttr(module, name, cls) != 0) {
    // The class is set on the module last, once both methods are in place, so Python code can't
    // find it there half built.
    failLine = lines.created;
  }
  // On success the module holds its own reference; after a failed step this drops the one made by
  // makeClass.
  Py_DECREF(cls);
  if (failLine != 0) {
    failAt(kVexilFile, failLine, "mesa");
    return false;
  }
  return true;
}

}  // namespace

// Needs makeNamesAndTexts to have succeeded and builtinsModule to be set. If the second class
// fails, VexilError is already on the module and stays there.
bool addVexilClasses(PyObject *module) {
  return addClass(module, names.VexilError, texts.vexilErrorDoc, &vexilErrorInitDef, &vexilErrorStrDef,
                  kVexilErrorLines) &&
         addClass(module, names.VexilArrayError, texts.vexilArrayErrorDoc, &vexilArrayErrorInitDef,
                  &vexilArrayErrorStrDef, kVexilArrayErrorLines);
}

}  // namespace mesa
