# Runs the README's tour program and compares its output with the README's.
execute_process(COMMAND ${PROGRAM} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README's tour program failed: ${status}")
endif()
execute_process(COMMAND ${CHECK} compare ${README} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README's tour prints other numbers than it shows")
endif()
