# The engine is called from the store alone: no source file outside src/store
# names a PRAGMA, the engine's C functions or constants, or attaches and
# detaches a database. Run by ctest as Layers.engine_calls_in_store; give
# SOURCE_DIR (the folder that holds src/).
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(words "PRAGMA" "pragma_" "sqlite3_" "SQLITE_" "<sqlite3.h>" "ATTACH DATABASE" "DETACH DATABASE")
set(found "")
foreach(file ${files})
  if(file MATCHES "^src/store/")
    continue()
  endif()
  file(READ ${SOURCE_DIR}/${file} text)
  foreach(word ${words})
    string(FIND "${text}" "${word}" at)
    if(NOT at EQUAL -1)
      string(APPEND found "\n  ${file}: ${word}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "engine calls outside src/store (move them into store/db.h):${found}")
endif()
