# Writes the Debian change log from CHANGELOG.md: one entry for each
# released section ("## 1.1.0 (2026-12-17)"), newest first, each paragraph
# and each "- " item of it a "*" item wrapped at 78 columns. The section
# "## Unreleased" becomes an entry for UNRELEASED_VERSION dated
# UNRELEASED_EPOCH (seconds since 1970) when that version is not a released
# one; otherwise it is left out.
#   cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=pellory
#         -DMAINTAINER="Name <address>" [-DUNRELEASED_VERSION=1.1.0+git9.abc
#         -DUNRELEASED_EPOCH=1797580800] -P DebianChangelog.cmake
# Semicolons and brackets would split or join CMake's list items: words
# stand in for them until the end.
set(semicolon "@semicolon@")
set(open "@open@")
set(close "@close@")
file(READ "${CHANGELOG}" content)
string(REPLACE ";" "${semicolon}" content "${content}")
string(REPLACE "[" "${open}" content "${content}")
string(REPLACE "]" "${close}" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
set(out "")
set(item "")
set(in_release FALSE)
set(trailer "")

# Appends item, wrapped, to out.
macro(flush_item)
  if(NOT item STREQUAL "")
    string(REGEX REPLACE "[ ]+" ";" words "${item}")
    set(line "  *")
    foreach(word IN LISTS words)
      string(REGEX REPLACE "@(semicolon|open|close)@" "_" shown "${line} ${word}")
      string(LENGTH "${shown}" length)
      if(length GREATER 78 AND NOT line MATCHES "^ +\\*?$")
        string(APPEND out "${line}\n")
        set(line "   ")
      endif()
      string(APPEND line " ${word}")
    endforeach()
    string(APPEND out "${line}\n")
    set(item "")
  endif()
endmacro()

macro(end_release)
  flush_item()
  if(in_release)
    string(APPEND out "\n${trailer}\n\n")
  endif()
  set(in_release FALSE)
endmacro()

# Starts the entry for version, dated as date(1) -d reads when.
macro(begin_release version when)
  end_release()
  execute_process(COMMAND date -u -R -d "${when}"
    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  string(APPEND out "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
  set(trailer " -- ${MAINTAINER}  ${date}")
  set(in_release TRUE)
endmacro()

set(snapshot FALSE)
if(UNRELEASED_VERSION MATCHES "[+~]")
  set(snapshot TRUE)
endif()
foreach(raw IN LISTS lines)
  if(raw MATCHES "^## ([0-9][^ ]*) \\(([0-9-]+)\\)")
    begin_release("${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
  elseif(raw MATCHES "^## Unreleased" AND snapshot)
    begin_release("${UNRELEASED_VERSION}" "@${UNRELEASED_EPOCH}")
  elseif(raw MATCHES "^#")
    end_release()
  elseif(in_release)
    string(STRIP "${raw}" text)
    if(text STREQUAL "")
      flush_item()
    elseif(text MATCHES "^- (.*)")
      set(first "${CMAKE_MATCH_1}")  # flush_item's matches overwrite it
      flush_item()
      set(item "${first}")
    elseif(item STREQUAL "")
      set(item "${text}")
    else()
      string(APPEND item " ${text}")
    endif()
  endif()
endforeach()
end_release()
string(REGEX REPLACE "\n+$" "\n" out "${out}")
string(REPLACE "${semicolon}" ";" out "${out}")
string(REPLACE "${open}" "[" out "${out}")
string(REPLACE "${close}" "]" out "${out}")
file(WRITE "${OUTPUT}" "${out}")
