# The Python interpreter for the model tests: the first python3 on the search path
# that can import numpy (the model's extended-precision type needs it). A pyenv or
# virtual-environment python3 ahead of Debian's on PATH often lacks numpy while
# /usr/bin/python3 has it, so a candidate without numpy is passed over, not fatal.
# An explicit -DPython3_EXECUTABLE=... is taken as given and checked.

function(zavcalc_python_has_numpy result candidate)
  execute_process(COMMAND "${candidate}" -c "import numpy"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(NOT Python3_EXECUTABLE)
  find_program(ZAVCALC_PYTHON3_WITH_NUMPY NAMES python3 NAMES_PER_DIR
               PATHS /usr/bin /usr/local/bin
               VALIDATOR zavcalc_python_has_numpy
               DOC "A python3 that can import numpy")
  if(ZAVCALC_PYTHON3_WITH_NUMPY)
    set(Python3_EXECUTABLE "${ZAVCALC_PYTHON3_WITH_NUMPY}" CACHE FILEPATH "" FORCE)
  endif()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(numpy_ok TRUE)
zavcalc_python_has_numpy(numpy_ok "${Python3_EXECUTABLE}")
if(NOT numpy_ok)
  message(FATAL_ERROR "The model tests need a python3 with numpy; none was found "
                      "(tried ${Python3_EXECUTABLE}). Debian: apt-get install python3-numpy, "
                      "or pass -DPython3_EXECUTABLE=..., or configure with -DZAVCALC_BUILD_TESTS=OFF.")
endif()
