# The Python interpreter that runs the test scripts, found once for every test folder.
#
# A version manager puts a launcher script (a shim) first on the PATH that looks up which
# interpreter to start; it costs about a second of processor time at every start, more than most
# end-to-end cases take, and several times that on a busy machine. The tests start the interpreter
# the launcher would start, named by the interpreter itself.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND "${Python3_EXECUTABLE}" -c "import sys; print(sys.executable)"
                OUTPUT_VARIABLE korvel_python OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set_property(TARGET Python3::Interpreter PROPERTY IMPORTED_LOCATION "${korvel_python}")
