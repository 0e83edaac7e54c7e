# Lays the consumer project of tests/consumer/npm out in OUT, beside the
# packed tarball TARBALL, and installs the tarball into it as its users do,
# without the network:
#   cmake -DSOURCE=tests/consumer/npm -DOUT=DIR -DTARBALL=vantrel-1.1.0.tgz -DNPM=npm -P Consumer.cmake
file(REMOVE_RECURSE ${OUT})
file(COPY ${SOURCE}/ DESTINATION ${OUT})
get_filename_component(tarball ${TARBALL} NAME)
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env npm_config_update_notifier=false
            ${NPM} install ../${tarball} --offline --no-audit --no-fund
    WORKING_DIRECTORY ${OUT}
    COMMAND_ERROR_IS_FATAL ANY)
