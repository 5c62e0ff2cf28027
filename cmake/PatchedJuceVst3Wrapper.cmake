# The VST3 wrapper compiled into the plug-in is Debian's JUCE file with two patches
# of ours, applied in turn to a copy in the build tree; the copy is compiled in
# place of Debian's, for the VST3 target only:
#  - check-state-trailer: the wrapper trusts the size field at the end of a state
#    chunk (and the private data it frames), and the plug-in never sees the chunk
#    before it does. A project file from anyone can carry such a chunk.
#  - tell-host-on-its-thread: the wrapper called the host from its own message
#    thread, which on Linux is not the host's UI thread unless an editor runs on
#    the host's loop, and told the host as edits values nobody made. It now calls
#    the host on its UI thread alone (inside the host's calls, at turns of a run
#    loop the host offers, at turns of an attached loop), makes an edit only of a
#    change inside the user's gesture, and asks the host to read back the rest;
#    every block reports what the plug-in moved or snapped as the value it holds
#    when the block ends, told as the host's own number where it holds that.
# Configuring stops, naming the patch, when a patch no longer applies exactly as
# written (no fuzz, no offset): the new file must then be read again before
# anything is patched.
#
# Included from the folder that adds the plug-in, after juce_add_plugin.

set(QUAVIR_JUCE_VST3_PATCHES
    "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-check-state-trailer.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-tell-host-on-its-thread.patch")

function(_quavir_patch_juce_vst3_client)
    find_program(QUAVIR_PATCH_PROGRAM patch REQUIRED)
    get_target_property(client juce::juce_audio_plugin_client_VST3 ALIASED_TARGET)
    get_target_property(sources ${client} INTERFACE_SOURCES)
    set(unit ${sources})
    list(FILTER unit INCLUDE REGEX "/juce_audio_plugin_client/juce_audio_plugin_client_VST3\\.cpp$")
    list(LENGTH unit found)
    if(NOT found EQUAL 1)
        message(FATAL_ERROR "QUAVIR's VST3 wrapper patches: cannot find JUCE's VST3 client source among ${sources}")
    endif()
    get_filename_component(client_dir "${unit}" DIRECTORY)
    set(original "${client_dir}/VST3/juce_VST3_Wrapper.cpp")

    # The copy keeps the module's layout: Debian's unit, copied as it is, includes
    # "VST3/juce_VST3_Wrapper.cpp" and so finds the patched wrapper beside it.
    set(copy_dir "${CMAKE_CURRENT_BINARY_DIR}/patched-juce/juce_audio_plugin_client")
    file(MAKE_DIRECTORY "${copy_dir}/VST3")
    set(input "${original}")
    set(step 0)
    foreach(patch_file IN LISTS QUAVIR_JUCE_VST3_PATCHES)
        math(EXPR step "${step} + 1")
        set(output "${copy_dir}/VST3/juce_VST3_Wrapper.cpp.${step}")
        execute_process(
            COMMAND "${QUAVIR_PATCH_PROGRAM}" --batch --fuzz=0 --no-backup-if-mismatch --reject-file=-
                          --output=${output} "${input}" "${patch_file}"
            RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
        if(failed OR said MATCHES "offset|fuzz")
            message(FATAL_ERROR "${patch_file} does not apply exactly to ${original} (after the patches before it): "
                                "Debian's JUCE has changed; check the patch against the new file.\n${said}")
        endif()
        if(NOT input STREQUAL original)
            file(REMOVE "${input}")
        endif()
        set(input "${output}")
    endforeach()
    # Rewritten only when it changes, so that configuring again rebuilds nothing.
    file(COPY_FILE "${input}" "${copy_dir}/VST3/juce_VST3_Wrapper.cpp" ONLY_IF_DIFFERENT)
    file(REMOVE "${input}")
    file(COPY_FILE "${unit}" "${copy_dir}/juce_audio_plugin_client_VST3.cpp" ONLY_IF_DIFFERENT)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUAVIR_JUCE_VST3_PATCHES} "${original}" "${unit}")

    # The wrapper's own relative includes ("../utility/...") find nothing beside
    # the copy and fall back to this path, so they stay Debian's.
    set_source_files_properties("${copy_dir}/juce_audio_plugin_client_VST3.cpp"
        PROPERTIES INCLUDE_DIRECTORIES "${client_dir}/VST3")

    # Only the VST3 target takes JUCE's VST3 client; the other formats compile the
    # file to nothing and keep Debian's.
    list(REMOVE_ITEM sources "${unit}")
    list(APPEND sources "${copy_dir}/juce_audio_plugin_client_VST3.cpp")
    set_property(TARGET ${client} PROPERTY INTERFACE_SOURCES "${sources}")

    # The wrapper's readers of VST2-era chunks take sizes from the chunk unchecked
    # too; the patch does not cover them, so they must stay compiled out.
    get_target_property(definitions quavir_juce COMPILE_DEFINITIONS)
    if(NOT "JUCE_VST3_CAN_REPLACE_VST2=0" IN_LIST definitions)
        message(FATAL_ERROR "juce_VST3_Wrapper-check-state-trailer.patch covers the VST3 state reader only: "
                            "build with JUCE_VST3_CAN_REPLACE_VST2=0")
    endif()
endfunction()

_quavir_patch_juce_vst3_client()
