# SPDX-License-Identifier: MIT
# FIXEDTEXT_BUILD_PYTHON and FIXEDTEXT_PYTHON, the interpreter the package is built for: the first
# of python3 on the PATH and /usr/bin/python3 that imports numpy (a Python of its own on the PATH
# may lack the distribution's numpy).
set(fixedtext_python_default OFF)
# A build of the library alone (FIXEDTEXT_BUILD_PROGRAMS off, as for an install) leaves it out
# unless asked for.
if(PROJECT_IS_TOP_LEVEL AND FIXEDTEXT_BUILD_PROGRAMS AND NOT CMAKE_CROSSCOMPILING AND NOT FIXEDTEXT_SANITIZE
   AND NOT FIXEDTEXT_TSAN
   AND NOT CMAKE_CXX_FLAGS MATCHES "-stdlib=libc\\+\\+")
  if(NOT FIXEDTEXT_PYTHON)
    find_program(fixedtext_python_on_path NAMES python3 NO_CACHE)
    foreach(candidate ${fixedtext_python_on_path} /usr/bin/python3)
      if(EXISTS ${candidate})
        execute_process(COMMAND ${candidate} -c "import numpy" RESULT_VARIABLE no_numpy
          OUTPUT_QUIET ERROR_QUIET)
        if(no_numpy EQUAL 0)
          set(FIXEDTEXT_PYTHON ${candidate} CACHE FILEPATH "The Python the package is built for")
          break()
        endif()
      endif()
    endforeach()
  endif()
  if(FIXEDTEXT_PYTHON)
    set(Python_EXECUTABLE ${FIXEDTEXT_PYTHON})
    set(PYBIND11_FINDPYTHON ON)
    find_package(pybind11 CONFIG QUIET)
    if(pybind11_FOUND)
      set(fixedtext_python_default ON)
    else()
      message(STATUS "fixedtext: pybind11 not found (Debian: pybind11-dev), FIXEDTEXT_BUILD_PYTHON is OFF")
    endif()
  else()
    message(STATUS "fixedtext: no Python with numpy found (Debian: python3-dev python3-numpy), FIXEDTEXT_BUILD_PYTHON is OFF")
  endif()
endif()
option(FIXEDTEXT_BUILD_PYTHON "Build the Python package (needs pybind11, Python's headers and numpy)"
  ${fixedtext_python_default})
if(FIXEDTEXT_BUILD_PYTHON AND NOT pybind11_FOUND)
  set(Python_EXECUTABLE ${FIXEDTEXT_PYTHON})
  set(PYBIND11_FINDPYTHON ON)
  find_package(pybind11 CONFIG REQUIRED)
endif()
