# SPDX-License-Identifier: MIT
# QRCODE_FEATURES=2, every request, at the default range and each profile at 1-40.
foreach(profile "" ${QR_PROFILES})
  set(build v03)
  set(prefix features.)
  if(profile)
    set(build v01-40_${profile})
    set(prefix features.v01-40.${profile}.)
  endif()
  qr_gtest(compact_features_test_${build} ${prefix} features_test.cpp tamsel_features_${build}
           qrcode_reference $<$<BOOL:${QR_WITH_DECODER}>:qr_test_support>)
  target_compile_definitions(compact_features_test_${build} PRIVATE $<$<BOOL:${QR_WITH_DECODER}>:QR_TEST_WITH_ZBAR>)
endforeach()
