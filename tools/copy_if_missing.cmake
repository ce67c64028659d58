# Installs a default file only where there is none, so a rebuild never overwrites a user's edits.
if(NOT EXISTS "${DEST}")
  file(COPY_FILE "${SRC}" "${DEST}")
endif()
