# SPDX-License-Identifier: MIT
# The requests beyond one text in one mode (QRCODE_FEATURES=2): a fixed mask, the fewest bits,
# any ECI designator, structured append. Each profile at 1-40 and the default
# range, against the reference and read back by zbar and jsQR.
set(qr_feature_builds v03)
foreach(profile IN LISTS QR_PROFILES)
  list(APPEND qr_feature_builds v01-40_${profile})
endforeach()
foreach(build IN LISTS qr_feature_builds)
  if(build STREQUAL v03)
    tamsel_build(tamsel_features_v03)
    set(prefix features.)
  else()
    string(REGEX REPLACE "^v01-40_" "" profile ${build})
    tamsel_build(tamsel_features_${build} MIN 1 MAX 40 PROFILE ${profile})
    set(prefix features.v01-40.${profile}.)
  endif()
  target_compile_definitions(tamsel_features_${build} PUBLIC QRCODE_FEATURES=2)
  qr_gtest(compact_features_test_${build} ${prefix} features_test.cpp tamsel_features_${build}
           qrcode_reference $<$<BOOL:${QR_WITH_DECODER}>:qr_test_support>)
  target_compile_definitions(compact_features_test_${build} PRIVATE
                             $<$<BOOL:${QR_WITH_DECODER}>:QR_TEST_WITH_ZBAR>)
endforeach()
