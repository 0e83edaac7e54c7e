# Read by cpack before it makes each package.
#
# SOURCE_DATE_EPOCH dates every file in the packages and their headers. When
# it is not set, it is the time of the commit the packages are made from (see
# cmake/SourceDateEpoch.cmake), the same time whose day dates the manual page.
include("${CPACK_VANTREL_SOURCE_DIR}/cmake/SourceDateEpoch.cmake")
vantrel_source_date_epoch("${CPACK_VANTREL_SOURCE_DIR}" vantrel_epoch)
if(vantrel_epoch STREQUAL "")
    message(FATAL_ERROR "No source date epoch (not a git checkout or a source archive, or "
                        "SOURCE_DATE_EPOCH is not a number): set SOURCE_DATE_EPOCH to the time the "
                        "packages' files should carry (seconds since 1970)")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${vantrel_epoch}")
# The manual page (none in the Windows zip) was dated when the build was
# configured, and a package must not carry another day.
vantrel_epoch_day("${vantrel_epoch}" vantrel_day)
if(CPACK_VANTREL_MANUAL_DATE AND NOT vantrel_day STREQUAL CPACK_VANTREL_MANUAL_DATE)
    message(FATAL_ERROR "The manual page is dated ${CPACK_VANTREL_MANUAL_DATE}, the packages' files "
                        "${vantrel_day}: configure again (with the same SOURCE_DATE_EPOCH) before packaging")
endif()
