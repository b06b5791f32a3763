# The tools shipped with a Linux build: the system's ffmpeg, ffprobe and yt-dlp (Debian's
# packages), copied as regular files into the tools folder beside kestova_media in the component
# layout, and the header that pins their digests, sizes and versions.
#
#   cmake -DFFMPEG=<path> -DFFPROBE=<path> -DYTDLP=<path> -DTOOLS_DIR=<folder> -DHEADER=<file>
#         -P shipped_tools.cmake
#
# A program path that is empty or ends in -NOTFOUND (or names no file) is absent: the header then
# has no record for it and its folder is removed. FFmpeg needs both ffmpeg and ffprobe.
#
# Layout (the look-ups of core/download-engine read the same): <tools>/ffmpeg/<first 16 hex of
# ffmpeg's SHA-256>/{ffmpeg,ffprobe} and <tools>/yt-dlp/<first 16 hex of its SHA-256>/yt-dlp.
# Runs at every build; the header and the copies are only rewritten when their content changes.
cmake_minimum_required(VERSION 3.25)

foreach(_var TOOLS_DIR HEADER)
  if(NOT ${_var})
    message(FATAL_ERROR "shipped_tools: ${_var} is not set")
  endif()
endforeach()

function(kv_present path out)
  if(path AND NOT path MATCHES "-NOTFOUND$" AND EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The package's upstream version without epoch and Debian revision ("7:5.1.9-0+deb12u1" gives
# "5.1.9"); empty when dpkg does not know the package.
function(kv_package_version package out)
  set(_version "")
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
                  OUTPUT_VARIABLE _raw RESULT_VARIABLE _rc ERROR_QUIET)
  if(_rc EQUAL 0 AND _raw)
    string(REGEX REPLACE "^[0-9]+:" "" _raw "${_raw}")
    string(REGEX REPLACE "-[^-]*$" "" _version "${_raw}")
  endif()
  set(${out} "${_version}" PARENT_SCOPE)
endfunction()

# Copies `source` to <folder>/<name> as a regular file with its permission bits; a link or a
# folder in the way is removed first.
function(kv_stage source folder name)
  file(MAKE_DIRECTORY "${folder}")
  set(_target "${folder}/${name}")
  if(IS_SYMLINK "${_target}" OR IS_DIRECTORY "${_target}")
    file(REMOVE_RECURSE "${_target}")
  endif()
  file(COPY_FILE "${source}" "${_target}" ONLY_IF_DIFFERENT)
endfunction()

# Removes every version folder under <tools>/<kind> but `keep` (none when empty).
function(kv_prune kind keep)
  file(GLOB _entries LIST_DIRECTORIES true "${TOOLS_DIR}/${kind}/*")
  foreach(_entry IN LISTS _entries)
    get_filename_component(_name "${_entry}" NAME)
    if(NOT _name STREQUAL keep)
      file(REMOVE_RECURSE "${_entry}")
    endif()
  endforeach()
  if(NOT keep)
    file(REMOVE_RECURSE "${TOOLS_DIR}/${kind}")
  endif()
endfunction()

# One program's C++ record: present, SHA-256, size, version.
function(kv_program_record path version out)
  file(SHA256 "${path}" _sha)
  file(SIZE "${path}" _size)
  set(${out} "{true, \"${_sha}\", ${_size}u, \"${version}\"}" PARENT_SCOPE)
  set(${out}_SHA "${_sha}" PARENT_SCOPE)
endfunction()
set(_absent "{false, \"\", 0u, \"\"}")

kv_present("${FFMPEG}" _have_ffmpeg)
kv_present("${FFPROBE}" _have_ffprobe)
kv_present("${YTDLP}" _have_ytdlp)

set(KV_FFMPEG_RECORD "${_absent}")
set(KV_FFPROBE_RECORD "${_absent}")
set(_ffmpeg_folder "")
if(_have_ffmpeg AND _have_ffprobe)
  kv_package_version(ffmpeg _ffmpeg_version)
  kv_program_record("${FFMPEG}" "${_ffmpeg_version}" KV_FFMPEG_RECORD)
  kv_program_record("${FFPROBE}" "${_ffmpeg_version}" KV_FFPROBE_RECORD)
  string(SUBSTRING "${KV_FFMPEG_RECORD_SHA}" 0 16 _ffmpeg_folder)
  kv_stage("${FFMPEG}" "${TOOLS_DIR}/ffmpeg/${_ffmpeg_folder}" ffmpeg)
  kv_stage("${FFPROBE}" "${TOOLS_DIR}/ffmpeg/${_ffmpeg_folder}" ffprobe)
endif()
kv_prune(ffmpeg "${_ffmpeg_folder}")

set(KV_YTDLP_RECORD "${_absent}")
set(_ytdlp_folder "")
if(_have_ytdlp)
  kv_package_version(yt-dlp _ytdlp_version)
  kv_program_record("${YTDLP}" "${_ytdlp_version}" KV_YTDLP_RECORD)
  string(SUBSTRING "${KV_YTDLP_RECORD_SHA}" 0 16 _ytdlp_folder)
  kv_stage("${YTDLP}" "${TOOLS_DIR}/yt-dlp/${_ytdlp_folder}" yt-dlp)
endif()
kv_prune(yt-dlp "${_ytdlp_folder}")

set(_text [=[// Generated at build time by cmake/shipped_tools.cmake; do not edit.
// The programs copied into the tools folder beside kestova_media, as they were when it ran.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestova::download::shipped {

struct Program {
    bool present;
    std::string_view sha256;  // 64 lower-case hex characters
    std::uint64_t size;       // bytes
    std::string_view version; // the package's version; may be empty
};

inline constexpr Program kFfmpeg = @KV_FFMPEG_RECORD@;
inline constexpr Program kFfprobe = @KV_FFPROBE_RECORD@;
inline constexpr Program kYtDlp = @KV_YTDLP_RECORD@;

}  // namespace kestova::download::shipped
]=])
string(CONFIGURE "${_text}" _text @ONLY)
# Written only when it changes, so that an unchanged system recompiles nothing.
set(_old "")
if(EXISTS "${HEADER}")
  file(READ "${HEADER}" _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${HEADER}" "${_text}")
endif()
