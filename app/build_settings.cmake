# The maker's build settings and the version, as the program's compile definitions; shared by
# the Linux and the Windows build.
function(vnk_app_definitions target)
  target_compile_definitions(${target} PRIVATE
    VNK_APP_IDENTIFIER="${VNK_APP_IDENTIFIER}"
    VNK_SITE_HOST="${VNK_SITE_HOST}"
    VNK_COMMUNITY_URL="${VNK_COMMUNITY_URL}"
    VNK_UPDATE_PUBKEY="${VNK_UPDATE_PUBKEY}"
    VNK_ARCHIVE_PASSWORD="${VNK_ARCHIVE_PASSWORD}"
    VNK_VERSION="${PROJECT_VERSION}")
  if(VNK_TEST_HOOKS)
    target_compile_definitions(${target} PRIVATE VNK_TEST_HOOKS=1)
  endif()
endfunction()
