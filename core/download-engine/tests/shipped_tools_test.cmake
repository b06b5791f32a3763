# The staging script on stand-in programs in a scratch folder: the programs that are there are
# copied as regular files and pinned, a missing one leaves no record and no folder, and version
# folders of earlier digests go.
#   cmake -DSCRIPT=<shipped_tools.cmake> -DWORK=<scratch folder> -P shipped_tools_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bin")
file(WRITE "${WORK}/bin/ffmpeg" "converter")
file(WRITE "${WORK}/bin/ffprobe" "prober")
file(WRITE "${WORK}/bin/yt-dlp.real" "extractor")
file(CREATE_LINK "${WORK}/bin/yt-dlp.real" "${WORK}/bin/yt-dlp" SYMBOLIC)
set(tools "${WORK}/tools")
set(header "${WORK}/shipped_tools.hpp")
file(MAKE_DIRECTORY "${tools}/ffmpeg/0000000000000000" "${tools}/yt-dlp/0000000000000000")

function(stage ffmpeg ffprobe ytdlp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFFMPEG=${ffmpeg} -DFFPROBE=${ffprobe} -DYTDLP=${ytdlp}
                          -DTOOLS_DIR=${tools} -DHEADER=${header} -P ${SCRIPT}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the script failed: ${rc}")
  endif()
  file(READ "${header}" text)
  set(text "${text}" PARENT_SCOPE)
endfunction()

# expect(<what> <condition>...): fails the test with <what> unless the condition holds.
macro(expect what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "expected: ${what}")
  endif()
endmacro()

# Everything there.
stage("${WORK}/bin/ffmpeg" "${WORK}/bin/ffprobe" "${WORK}/bin/yt-dlp")
file(SHA256 "${WORK}/bin/ffmpeg" ffmpeg_sha)
file(SHA256 "${WORK}/bin/ffprobe" ffprobe_sha)
file(SHA256 "${WORK}/bin/yt-dlp.real" ytdlp_sha)
string(SUBSTRING "${ffmpeg_sha}" 0 16 ffmpeg_dir)
string(SUBSTRING "${ytdlp_sha}" 0 16 ytdlp_dir)
string(FIND "${text}" "kFfmpeg = {true, \"${ffmpeg_sha}\", 9u," at)
expect("the ffmpeg record with its digest and size" NOT at EQUAL -1)
string(FIND "${text}" "kFfprobe = {true, \"${ffprobe_sha}\", 6u," at)
expect("the ffprobe record" NOT at EQUAL -1)
string(FIND "${text}" "kYtDlp = {true, \"${ytdlp_sha}\", 9u," at)
expect("the yt-dlp record, of the file its link names" NOT at EQUAL -1)
foreach(file "ffmpeg/${ffmpeg_dir}/ffmpeg" "ffmpeg/${ffmpeg_dir}/ffprobe" "yt-dlp/${ytdlp_dir}/yt-dlp")
  expect("${file} staged" EXISTS ${tools}/${file})
  expect("${file} a regular file" NOT IS_SYMLINK ${tools}/${file})
endforeach()
file(READ "${tools}/yt-dlp/${ytdlp_dir}/yt-dlp" staged)
expect("the linked file's content staged" staged STREQUAL extractor)
expect("the stale ffmpeg folder removed" NOT EXISTS ${tools}/ffmpeg/0000000000000000)
expect("the stale yt-dlp folder removed" NOT EXISTS ${tools}/yt-dlp/0000000000000000)

# ffprobe gone (FFmpeg needs both) and yt-dlp not found.
stage("${WORK}/bin/ffmpeg" "${WORK}/bin/no-ffprobe" "YTDLP-NOTFOUND")
foreach(name kFfmpeg kFfprobe kYtDlp)
  string(FIND "${text}" "${name} = {false, \"\", 0u, \"\"};" at)
  expect("no ${name} record" NOT at EQUAL -1)
endforeach()
expect("no ffmpeg folder" NOT EXISTS ${tools}/ffmpeg)
expect("no yt-dlp folder" NOT EXISTS ${tools}/yt-dlp)
file(REMOVE_RECURSE "${WORK}")
