# Shared build settings for every target of ours.

# Strict warnings and the Qt defines that keep string handling explicit.
function(velquora_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
                                           -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual)
  if(VELQUORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
endfunction()

# velquora_add_test(name SOURCES a.cpp ... LIBS lib ... [ENV K=V ...] [LABELS l ...] [TIMEOUT s])
# A QtTest executable run by CTest on the offscreen platform.
function(velquora_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  velquora_strict(${name})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELQUORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELQUORA_BINARY_DIR=${PROJECT_BINARY_DIR};${T_ENV}")
endfunction()
