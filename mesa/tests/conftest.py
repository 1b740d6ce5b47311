def pytest_configure(config):
    config.addinivalue_line("markers", "unit: needs no display; GLEW is faked from Python")
    config.addinivalue_line("markers", "gl: needs a display and a real GL context")
