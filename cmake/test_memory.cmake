# The memory the tests take, as a CTest resource: the machine's memory is
# the resource "memory" (MiB) of a resource spec file written at the start
# of every CTest run in the build folder, and every test takes its share of
# it, so that CTest starts no more tests at once than the memory holds,
# whatever -j asks for. A spec file given with --resource-spec-file is used
# instead (it names a "memory" resource in MiB). What the functions read:
#   TB_TEST_MEMORY     pairs of a test-name pattern and the MiB a test it
#                      matches holds at its peak (the first matching pair)
#   TB_LIGHT_TEST_MIB  the MiB of a test of a test program no pair matches
#   TB_MEMORY_SCALE    what the build's instrumentation multiplies memory by

# The MiB the test `name` holds at its peak, scaled, and the pattern that
# matched it (in `matched`, when given); 0 when no pair of the table
# matches it.
function(tb_test_memory name out)
  set(mib 0)
  set(found "")
  set(pairs ${TB_TEST_MEMORY})
  while(pairs)
    list(POP_FRONT pairs pattern size)
    if(name MATCHES "${pattern}")
      math(EXPR mib "${size} * ${TB_MEMORY_SCALE}")
      set(found "${pattern}")
      break()
    endif()
  endwhile()
  set(${out} ${mib} PARENT_SCOPE)
  if(ARGC GREATER 2)
    set(${ARGV2} "${found}" PARENT_SCOPE)
  endif()
endfunction()

# Writes `text` to `path` beside it and renames it into place: another run
# in the same folder may be reading it.
function(tb_write_whole path text)
  string(RANDOM LENGTH 8 tag)
  file(WRITE "${path}.${tag}" "${text}")
  file(RENAME "${path}.${tag}" "${path}")
endfunction()

# Run by CTest as it reads the test folder, after the lists of the test
# programs' tests: writes the resource spec file `spec` and names it to
# CTest, and gives every test of the programs (in the variables named by
# `lists`) its memory. The folder's other tests (`others`, given theirs
# where they are made) count only for `unmatched`, a file that lists the
# patterns of the table no test's name matches.
function(tb_give_tests_memory spec unmatched lists others)
  # Three quarters of what the memory holds now: the rest is left to the
  # system and to the machine's other work, which may grow meanwhile.
  # Never less than the largest test, which could not start at all.
  set(largest ${TB_LIGHT_TEST_MIB})
  set(pairs ${TB_TEST_MEMORY})
  while(pairs)
    list(POP_FRONT pairs pattern size)
    if(size GREATER largest)
      set(largest ${size})
    endif()
  endwhile()
  math(EXPR largest "${largest} * ${TB_MEMORY_SCALE}")
  cmake_host_system_information(RESULT available QUERY AVAILABLE_PHYSICAL_MEMORY)
  math(EXPR slots "${available} * 3 / 4")
  if(slots LESS largest)
    set(slots ${largest})
  endif()
  tb_write_whole("${spec}"
                 "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"memory\": [{\"id\": \"0\", \"slots\": ${slots}}]}]}\n")
  set(CTEST_RESOURCE_SPEC_FILE "${spec}" PARENT_SCOPE)

  math(EXPR light "${TB_LIGHT_TEST_MIB} * ${TB_MEMORY_SCALE}")
  set(matched "")
  foreach(list IN LISTS lists)
    # The tests of one size go to CTest in one call.
    set(sizes "")
    foreach(test IN LISTS ${list})
      tb_test_memory("${test}" mib pattern)
      if(mib EQUAL 0)
        set(mib ${light})
      else()
        list(APPEND matched "${pattern}")
      endif()
      list(APPEND tests_of_${mib} "${test}")
      list(APPEND sizes ${mib})
    endforeach()
    list(REMOVE_DUPLICATES sizes)
    foreach(mib IN LISTS sizes)
      set_tests_properties(${tests_of_${mib}} PROPERTIES RESOURCE_GROUPS "memory:${mib}")
      unset(tests_of_${mib})
    endforeach()
  endforeach()
  foreach(test IN LISTS others)
    tb_test_memory("${test}" mib pattern)
    list(APPEND matched "${pattern}")
  endforeach()
  set(report "")
  set(pairs ${TB_TEST_MEMORY})
  while(pairs)
    list(POP_FRONT pairs pattern size)
    list(FIND matched "${pattern}" at)
    if(at EQUAL -1)
      string(APPEND report "${pattern}\n")
    endif()
  endwhile()
  tb_write_whole("${unmatched}" "${report}")
endfunction()
