# The Debian package end to end: scripts/package builds it from the optimised build
# (build-release), lintian finds no error in it, apt installs it, the installed program opens its
# window on a private X server and stops on SIGTERM, and a purge leaves none of its files behind.
# Needs root for apt (CI runs as root); skipped otherwise. The release build is most of its time.
add_test(NAME package_deb
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_package.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/package)
# Alone: it compiles the optimised build with every core and installs into the system.
set_tests_properties(package_deb PROPERTIES LABELS "package" TIMEOUT 3000 SKIP_RETURN_CODE 77
    RUN_SERIAL TRUE)

# Two builds of the commit in two other folders, a little apart in time, give the same module and
# the same .deb, byte for byte (scripts/check-reproducible in its quick form: compiled through the
# compiler cache, which the release build above has just filled).
add_test(NAME package_reproducible
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-reproducible --linux-only --cached)
set_tests_properties(package_reproducible PROPERTIES LABELS "package" TIMEOUT 3000 RUN_SERIAL TRUE
    DEPENDS package_deb)
