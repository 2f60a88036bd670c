# Each layer's include path holds only its own folders and those of the layers it uses, directly
# or through them (their headers include their own uses), so that an include that reaches up, or
# sideways to a layer below no layer it uses, finds no file and fails to compile. That a layer
# includes only the layers on its own line is tests/layers' check.
#
# lumivera_layer_include_tree(SOURCE_DIR LAYER TREES_DIR OUT_VAR), after lumivera_read_layers,
# makes TREES_DIR/LAYER: a link to every header of those folders at its path under src/, and
# sets OUT_VAR to that folder. Headers are linked one by one rather than folder by folder: a
# folder inside another that is a layer of its own (plugins/scene3d/import) then stays out of
# the outer layer's tree. A header added to a folder reruns the configuration (CONFIGURE_DEPENDS).
function(lumivera_layer_include_tree source_dir layer trees_dir out_var)
  set(tree ${trees_dir}/${layer})
  set(all_rooms)
  foreach(other IN LISTS LUMIVERA_LAYER_NAMES)
    list(APPEND all_rooms ${LUMIVERA_LAYER_${other}_ROOMS})
  endforeach()
  # The layers it uses, and theirs.
  set(visible ${layer})
  set(next ${LUMIVERA_LAYER_${layer}_USES})
  while(next)
    list(POP_FRONT next used)
    if(NOT used IN_LIST visible)
      list(APPEND visible ${used})
      list(APPEND next ${LUMIVERA_LAYER_${used}_USES})
    endif()
  endwhile()
  set(wanted)
  foreach(shown IN LISTS visible)
    foreach(room IN LISTS LUMIVERA_LAYER_${shown}_ROOMS)
      file(GLOB_RECURSE headers RELATIVE ${source_dir} CONFIGURE_DEPENDS ${source_dir}/${room}/*.h)
      foreach(inner IN LISTS all_rooms)
        string(FIND "${inner}" "${room}/" at)
        if(at EQUAL 0)
          list(FILTER headers EXCLUDE REGEX "^${inner}/")
        endif()
      endforeach()
      list(APPEND wanted ${headers})
    endforeach()
  endforeach()
  # Links left from an earlier table or a removed header go; the others stay as they are.
  file(GLOB_RECURSE present RELATIVE ${tree} LIST_DIRECTORIES false ${tree}/*)
  foreach(header IN LISTS present)
    if(NOT header IN_LIST wanted)
      file(REMOVE ${tree}/${header})
    endif()
  endforeach()
  foreach(header IN LISTS wanted)
    if(NOT IS_SYMLINK ${tree}/${header})
      get_filename_component(folder ${tree}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${source_dir}/${header} ${tree}/${header} SYMBOLIC)
    endif()
  endforeach()
  set(${out_var} ${tree} PARENT_SCOPE)
endfunction()
