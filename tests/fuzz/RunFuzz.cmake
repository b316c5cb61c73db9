# One fuzz target as a test: from its committed seeds and a scratch folder emptied first, so
# every run does the same work and none replays what earlier runs piled up.
# -DFUZZER= -DSEEDS= -DWORK= -DSECONDS=
file(REMOVE_RECURSE ${WORK}/corpus)
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=3072 -print_final_stats=1
                        -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus ${SEEDS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "fuzz target failed (${result}); the input is in ${WORK}/artifacts")
endif()
