# The gateway address the program is built for: its default, the suffix that a build for another
# address gives its build folder and its artifacts, and which addresses can serve no user.

set(ZIBSMS_DEFAULT_GATEWAY_BASE_URL "https://www.quillmere.example")

# "" for the default address, else "-<host>[-<port>]", e.g. "-gateway.operator.invalid-8443".
function(zibsms_gateway_variant url out)
    set(suffix "")
    if(url AND NOT url STREQUAL ZIBSMS_DEFAULT_GATEWAY_BASE_URL)
        string(REGEX REPLACE "^https?://" "" host "${url}")
        string(REGEX REPLACE "[^A-Za-z0-9.]" "-" host "${host}")
        set(suffix "-${host}")
    endif()
    set(${out} "${suffix}" PARENT_SCOPE)
endfunction()

# True for an address of this machine (loopback, or the unspecified 0.0.0.0): a program built
# for it reaches no gateway on a user's machine.
function(zibsms_gateway_is_local url out)
    if(url MATCHES "^https?://(localhost|[^:/]*\\.localhost|127\\.[0-9.]+|0\\.0\\.0\\.0)(:[0-9]+)?$")
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()
