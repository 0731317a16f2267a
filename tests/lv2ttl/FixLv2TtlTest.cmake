# Runs the Turtle corrector on the files JUCE's own helper writes for the built plug-in.
# MODE "corrects": it succeeds, a second run changes nothing, and the result says what hosts need.
# MODE "refuses": each case alters one piece of text the corrector relies on; it must fail with a
# message naming it and leave every file exactly as it was.
# A build of some targets only (the sanitizer builds) has no LV2: the test is then skipped.
foreach(needed "${FIXER}" "${HELPER}" "${LIBRARY}")
    if(NOT EXISTS "${needed}")
        message(STATUS "not built in this build: ${needed}; skipped")
        return()
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/juce.lv2")
file(COPY "${LIBRARY}" DESTINATION "${WORK}/juce.lv2")
get_filename_component(library_name "${LIBRARY}" NAME)
execute_process(COMMAND "${HELPER}" "${WORK}/juce.lv2/${library_name}" RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
    message(FATAL_ERROR "JUCE's helper failed: ${result}")
endif()
set(files dsp.ttl manifest.ttl ui.ttl)

function(run_fixer bundle)
    execute_process(COMMAND "${FIXER}" "${bundle}" RESULT_VARIABLE result ERROR_VARIABLE err)
    set(result "${result}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
endfunction()

# Counts matches of `pattern` in `text`; a semicolon in either would split the list of matches.
function(expect_count text pattern expected what)
    string(REPLACE ";" "SEMI" text "${text}")
    string(REPLACE ";" "SEMI" pattern "${pattern}")
    string(REGEX MATCHALL "${pattern}" found "${text}")
    list(LENGTH found n)
    if(NOT n EQUAL expected)
        message(FATAL_ERROR "${what}: expected ${expected} of '${pattern}', found ${n}")
    endif()
endfunction()

if(MODE STREQUAL "corrects")
    file(COPY "${WORK}/juce.lv2/" DESTINATION "${WORK}/fixed.lv2")
    run_fixer("${WORK}/fixed.lv2")
    if(NOT result STREQUAL "0")
        message(FATAL_ERROR "the corrector failed on JUCE's own files: ${err}")
    endif()
    foreach(f IN LISTS files)
        file(READ "${WORK}/fixed.lv2/${f}" first_${f})
    endforeach()
    run_fixer("${WORK}/fixed.lv2")
    foreach(f IN LISTS files)
        file(READ "${WORK}/fixed.lv2/${f}" second)
        if(NOT result STREQUAL "0" OR NOT second STREQUAL first_${f})
            message(FATAL_ERROR "a second run changed ${f} (${result}): ${err}")
        endif()
    endforeach()
    file(GLOB leftovers "${WORK}/fixed.lv2/*.fixing")
    if(leftovers)
        message(FATAL_ERROR "temporary files left behind: ${leftovers}")
    endif()
    set(dsp "${first_dsp.ttl}")
    expect_count("${dsp}" "lv2:isSideChain" 2 "sidechain inputs")
    expect_count("${dsp}" "lv2:name \"Sidechain [LR]\"" 2 "sidechain port names")
    expect_count("${dsp}" "lv2:name \"Audio In [34]\"" 0 "generic sidechain port names")
    expect_count("${first_manifest.ttl}" "pset:Preset" 0 "presets")
    expect_count("${dsp}" "atom:supports time:Position ;\n\t\tlv2:index 11 ;\n\t\tlv2:symbol \"position\"" 1 "position input")
    return()
endif()

# Each case: file, text JUCE writes, what it becomes, a part of the expected message (SEMI stands
# for a semicolon, which would split the list).
set(cases
    "dsp.ttl|pg:group plug:input_group_2 SEMI|pg:group  plug:input_group_2 SEMI|no audio input in a sidechain group"
    "dsp.ttl|a pg:InputGroup SEMI|a pg:InputGroup , pg:StereoGroup SEMI|no input group besides plug:input_group_1"
    "dsp.ttl|pg:mainInput|pg:primaryInput|no 'pg:mainInput' line"
    "dsp.ttl|\ta lv2:Plugin SEMI|\ta lv2:Plugin, lv2:DelayPlugin SEMI|no 'a lv2:Plugin SEMI' line"
    "dsp.ttl|rdfs:range atom:Float|rdfs:range xsd:float|has scale points but no"
    "dsp.ttl|lv2:name \"Audio In 3\" SEMI\n|lv2:name \"Audio In 3\" SEMI\n\t\tlv2:designation pg:left SEMI\n|has no lv2:name line before its group"
    "dsp.ttl|lv2:symbol \"enabled\"|lv2:symbol \"enable\"|no port 'enabled'"
    "dsp.ttl|\ta lv2:Parameter SEMI|\ta lv2:Parameter , lv2:Parameter SEMI|no parameter ('plug:ID' then 'a lv2:Parameter SEMI')"
    "dsp.ttl|\tlv2:name \"Sidechain\" SEMI\n\tlv2:symbol \"input_group_2\"|\trdfs:label \"Sidechain\" SEMI\n\tlv2:symbol \"input_group_2\"|the input group plug:input_group_2 has no lv2:name"
    "manifest.ttl|rdfs:label \"\"|rdfs:comment \"\"|has no 'rdfs:label"
    "manifest.ttl|\ta lv2:Plugin SEMI|\ta lv2:Plugin , lv2:Feature SEMI|no plug-in"
    "ui.ttl|\t\tui:noUserResize ,|\t\tui:noUserResize,|cannot take 'ui:noUserResize,' out of its list"
    "ui.ttl|lv2:optionalFeature|lv2:optionalFeatures|no 'lv2:extensionData' or 'lv2:optionalFeature' list"
    "manifest.ttl|REMOVE|-|manifest.ttl: cannot be read")
set(n 0)
foreach(c IN LISTS cases)
    math(EXPR n "${n} + 1")
    string(REPLACE "|" ";" parts "${c}")
    list(GET parts 0 file)
    list(GET parts 1 from)
    list(GET parts 2 to)
    list(GET parts 3 expected)
    string(REPLACE "SEMI" ";" from "${from}")
    string(REPLACE "SEMI" ";" to "${to}")
    string(REPLACE "SEMI" ";" expected "${expected}")
    set(bundle "${WORK}/case${n}.lv2")
    file(COPY "${WORK}/juce.lv2/" DESTINATION "${bundle}")
    if(from STREQUAL "REMOVE")
        file(REMOVE "${bundle}/${file}")
    else()
        file(READ "${bundle}/${file}" text)
        string(FIND "${text}" "${from}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "case ${n}: JUCE's ${file} has no '${from}' to alter")
        endif()
        string(REPLACE "${from}" "${to}" text "${text}")
        file(WRITE "${bundle}/${file}" "${text}")
    endif()
    foreach(f IN LISTS files)
        set(before_${f} "")
        if(EXISTS "${bundle}/${f}")
            file(READ "${bundle}/${f}" before_${f})
        endif()
    endforeach()

    run_fixer("${bundle}")
    message(STATUS "case ${n} (${file}: '${from}'): exit ${result}\n${err}")
    if(NOT result STREQUAL "1")
        message(FATAL_ERROR "case ${n}: expected exit code 1, got '${result}'")
    endif()
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "case ${n}: the message does not say '${expected}'")
    endif()
    foreach(f IN LISTS files)
        set(after "")
        if(EXISTS "${bundle}/${f}")
            file(READ "${bundle}/${f}" after)
        endif()
        if(NOT after STREQUAL before_${f})
            message(FATAL_ERROR "case ${n}: ${f} was changed although the corrector failed")
        endif()
    endforeach()
endforeach()
