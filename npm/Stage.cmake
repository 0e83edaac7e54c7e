# Lays the npm package out in OUT from the sources under SOURCE_DIR, the
# module MODULE and the version VERSION, every file with one mode whatever
# the umask, so that npm pack makes the same tarball in any build tree:
#   cmake -DSOURCE_DIR=... -DMODULE=vantrel-module.js -DVERSION=1.1.0 -DOUT=DIR -P Stage.cmake
set(mode FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
foreach(file archive.js files.js index.d.ts index.js keeper.js node.js thread.js)
    file(COPY ${SOURCE_DIR}/npm/${file} DESTINATION ${OUT} ${mode})
endforeach()
file(COPY ${MODULE} DESTINATION ${OUT} ${mode})
set(PROJECT_VERSION ${VERSION})
configure_file(${SOURCE_DIR}/npm/package.json.in ${OUT}/package.json @ONLY ${mode})
configure_file(${SOURCE_DIR}/docs/npm.md ${OUT}/README.md COPYONLY ${mode})
configure_file(${SOURCE_DIR}/LICENSE ${OUT}/LICENSE COPYONLY ${mode})
