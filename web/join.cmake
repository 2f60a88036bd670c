# Joins the element's parts (web/player/) into the one lumivera-player.js that a page includes and
# the package ships: cmake -DOUTPUT=file -DPARTS="a.js;b.js" -P join.cmake. The parts share one
# scope, opened by the first part and closed by the last.
set(joined "")
foreach(part IN LISTS PARTS)
  file(READ ${part} text)
  if(joined)
    string(APPEND joined "\n")
  endif()
  string(APPEND joined "${text}")
endforeach()
file(WRITE ${OUTPUT}.part "${joined}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
