# morbanek_gzip(VAR FILE): a build rule that compresses FILE (in the build
# tree) into FILE.gz the way Debian wants manual pages and changelogs: -9,
# and -n, without name and time, so that the same FILE gives the same bytes.
# Sets VAR to the path of FILE.gz.
function(morbanek_gzip var file)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9nkf ${file}
    DEPENDS ${file}
    COMMENT "Compressing ${file}"
    VERBATIM)
  set(${var} ${file}.gz PARENT_SCOPE)
endfunction()
