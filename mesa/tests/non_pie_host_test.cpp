// SPDX-License-Identifier: MIT
// A host executable built as position-dependent code takes copies of the GLEW variables it
// names into its own data, and glewInit writes those copies. The module, loaded later by the
// host's interpreter, has to see the same flags and entry points as the host.
#include <Python.h>

#include <GL/glew.h>
#include <GL/glut.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class EmbeddedInterpreter {
 public:
  EmbeddedInterpreter() {
    Py_Initialize();
    PyObject *path = PySys_GetObject("path");
    PyObject *moduleDir = PyUnicode_FromString(MESA_MODULE_DIR);
    if (path && moduleDir) {
      PyList_Insert(path, 0, moduleDir);
    }
    Py_XDECREF(moduleDir);
  }
  ~EmbeddedInterpreter() { Py_FinalizeEx(); }
  EmbeddedInterpreter(const EmbeddedInterpreter &) = delete;
  EmbeddedInterpreter &operator=(const EmbeddedInterpreter &) = delete;

  // Evaluates an expression with the module imported and gives its repr, or the error.
  std::string evaluate(const std::string &expression) {
    PyObject *globals = PyDict_New();
    PyObject *imported = PyImport_ImportModule("mesa");
    std::string text;
    if (globals && imported && PyDict_SetItemString(globals, "mesa", imported) == 0) {
      PyObject *result = PyRun_String(expression.c_str(), Py_eval_input, globals, globals);
      PyObject *shown = result ? PyObject_Repr(result) : nullptr;
      const char *utf8 = shown ? PyUnicode_AsUTF8(shown) : nullptr;
      text = utf8 ? utf8 : "";
      Py_XDECREF(shown);
      Py_XDECREF(result);
    }
    if (PyErr_Occurred()) {
      PyErr_Print();
      text = "<error>";
    }
    Py_XDECREF(imported);
    Py_XDECREF(globals);
    return text;
  }
};

std::string flagTuple(int a, int b, int c, int d) {
  return "(" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " + std::to_string(d) + ")";
}

TEST(NonPieHost, ModuleSeesTheGlewStateTheHostInitialised) {
  int argc = 1;
  char name[] = "non_pie_host_test";
  char *argv[] = {name, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
  glutInitWindowSize(64, 64);
  int window = glutCreateWindow("mesa host");
  ASSERT_EQ(glewInit(), GLEW_OK);
  ASSERT_TRUE(GLEW_MESA_window_pos);
  ASSERT_NE(__glewWindowPos2dMESA, nullptr);

  // The premise: the host's flag is its own copy, and GLEW's own definition was left alone.
  void *glew = dlopen("libGLEW.so.2.2", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(glew, nullptr);
  auto *libraryFlag = static_cast<GLboolean *>(dlsym(glew, "__GLEW_MESA_window_pos"));
  ASSERT_NE(libraryFlag, nullptr);
  ASSERT_NE(libraryFlag, &__GLEW_MESA_window_pos);
  EXPECT_EQ(*libraryFlag, 0);

  EmbeddedInterpreter python;
  EXPECT_EQ(python.evaluate("(mesa.GLEW_MESA_pack_invert(), mesa.GLEW_MESA_resize_buffers(), "
                            "mesa.GLEW_MESA_window_pos(), mesa.GLEW_MESA_ycbcr_texture())"),
            flagTuple(GLEW_MESA_pack_invert, GLEW_MESA_resize_buffers, GLEW_MESA_window_pos, GLEW_MESA_ycbcr_texture));
  EXPECT_EQ(python.evaluate("mesa.glWindowPos2dMESA(10, 20)"), "None");
  GLfloat position[4] = {};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
  EXPECT_EQ(position[0], 10.0f);
  EXPECT_EQ(position[1], 20.0f);

  dlclose(glew);
  glutDestroyWindow(window);
}

}  // namespace
