# Reads the table of layers, src/layers.txt, for the desktop build and the web build alike.
#
# lumivera_read_layers(SOURCE_DIR) sets in the caller's scope:
#   LUMIVERA_LAYER_NAMES            every layer, lowest first
#   LUMIVERA_LAYER_<name>_USES      the layers it may use
#   LUMIVERA_LAYER_<name>_ROOMS     its folders of src/, relative
#   LUMIVERA_LAYER_<name>_SOURCES   the .cpp files of its rooms, absolute; a room may sit inside
#                                   another (a plug-in's import layer in its folder), and the
#                                   outer room's layer leaves the inner room's files to the inner one
function(lumivera_read_layers source_dir)
  file(STRINGS ${source_dir}/layers.txt lines REGEX "^[a-z]")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source_dir}/layers.txt)
  set(all_rooms)
  foreach(line IN LISTS lines)
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 1 rooms)
    separate_arguments(rooms UNIX_COMMAND "${rooms}")
    list(APPEND all_rooms ${rooms})
  endforeach()
  set(names)
  foreach(line IN LISTS lines)
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 layer)
    list(GET fields 1 rooms)
    list(GET fields 2 uses)
    string(STRIP "${layer}" layer)
    separate_arguments(rooms UNIX_COMMAND "${rooms}")
    separate_arguments(uses UNIX_COMMAND "${uses}")
    set(sources)
    foreach(room IN LISTS rooms)
      file(GLOB_RECURSE room_sources RELATIVE ${source_dir} CONFIGURE_DEPENDS ${source_dir}/${room}/*.cpp)
      foreach(inner IN LISTS all_rooms)
        string(FIND "${inner}" "${room}/" at)
        if(at EQUAL 0)
          list(FILTER room_sources EXCLUDE REGEX "^${inner}/")
        endif()
      endforeach()
      list(TRANSFORM room_sources PREPEND ${source_dir}/)
      list(APPEND sources ${room_sources})
    endforeach()
    list(APPEND names ${layer})
    set(LUMIVERA_LAYER_${layer}_USES ${uses} PARENT_SCOPE)
    set(LUMIVERA_LAYER_${layer}_SOURCES ${sources} PARENT_SCOPE)
    set(LUMIVERA_LAYER_${layer}_ROOMS ${rooms} PARENT_SCOPE)
  endforeach()
  set(LUMIVERA_LAYER_NAMES ${names} PARENT_SCOPE)
endfunction()
