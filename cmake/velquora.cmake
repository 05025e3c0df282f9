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
  # Line tables are what a failing test's backtrace needs; full debug information makes every
  # compile and link of a test build much heavier.
  if(NOT VELQUORA_FULL_DEBUG_INFO)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-g1>)
  endif()
endfunction()

# Precompiled headers: the Qt and standard headers most of our sources include, compiled once
# for each kind of target and reused by every target of that kind. A compile may use such a
# header only when it was made with the same code settings and with the same definition of every
# macro the headers test, so each kind's header is made by a target that links just the Qt
# modules all its users link: core (Qt Core and Network), ui (and Widgets), and the same two with
# QtTest for the tests. QtTest tests which modules are linked, and the macros below.
set(VELQUORA_PCH_CORE
  <algorithm> <cmath> <functional> <limits> <memory> <optional> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QJsonValue> <QList> <QMap> <QNetworkAccessManager> <QNetworkReply> <QObject>
  <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTemporaryDir> <QTimer> <QUrl>
  <QVariant>)
set(VELQUORA_PCH_UI ${VELQUORA_PCH_CORE}
  <QApplication> <QCheckBox> <QClipboard> <QColor> <QEvent> <QHBoxLayout> <QImage> <QKeyEvent>
  <QLabel> <QLineEdit> <QMouseEvent> <QPainter> <QPainterPath> <QPlainTextEdit> <QScrollArea>
  <QScrollBar> <QStackedWidget> <QTextLayout> <QVBoxLayout> <QWidget>)
set(VELQUORA_PCH_TEST <QtTest> <QSignalSpy>)

# QtTest defines QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR as the folders of each test, so
# that no two tests could share its precompiled header. Without them QFINDTESTDATA still finds
# data next to the test's source file, which is where ours keep it.
function(velquora_uniform_qttest)
  get_target_property(defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER defs EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
  set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${defs}")
endfunction()

# The targets whose precompiled headers the others reuse.
function(velquora_pch_donors)
  if(NOT VELQUORA_PCH)
    return()
  endif()
  velquora_uniform_qttest()
  set(stub ${PROJECT_SOURCE_DIR}/cmake/pch_stub.cpp)
  add_library(velquora_pch_core OBJECT ${stub})
  target_link_libraries(velquora_pch_core PRIVATE Qt6::Core Qt6::Network)
  target_precompile_headers(velquora_pch_core PRIVATE ${VELQUORA_PCH_CORE})
  add_library(velquora_pch_ui OBJECT ${stub})
  target_link_libraries(velquora_pch_ui PRIVATE Qt6::Widgets Qt6::Network)
  target_precompile_headers(velquora_pch_ui PRIVATE ${VELQUORA_PCH_UI})
  add_library(velquora_pch_test_core OBJECT ${stub})
  target_link_libraries(velquora_pch_test_core PRIVATE Qt6::Test Qt6::Network)
  target_precompile_headers(velquora_pch_test_core PRIVATE ${VELQUORA_PCH_CORE} ${VELQUORA_PCH_TEST})
  add_library(velquora_pch_test_ui OBJECT ${stub})
  target_link_libraries(velquora_pch_test_ui PRIVATE Qt6::Test Qt6::Widgets Qt6::Network)
  target_precompile_headers(velquora_pch_test_ui PRIVATE ${VELQUORA_PCH_UI} ${VELQUORA_PCH_TEST})
  foreach(donor velquora_pch_core velquora_pch_ui velquora_pch_test_core velquora_pch_test_ui)
    velquora_strict(${donor})
  endforeach()
endfunction()

# velquora_precompiled(target core|ui|test_core|test_ui): the target's sources start with that
# kind's precompiled headers.
function(velquora_precompiled target kind)
  if(VELQUORA_PCH)
    target_precompile_headers(${target} REUSE_FROM velquora_pch_${kind})
  endif()
endfunction()

# velquora_add_test(name SOURCES a.cpp ... LIBS lib ... [ENV K=V ...] [LABELS l ...] [TIMEOUT s])
# A QtTest executable run by CTest on the offscreen platform.
function(velquora_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  velquora_strict(${name})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  # QtTest includes its widget parts when widgets are linked: a test takes the precompiled
  # headers made with the Qt modules it links. A test of the embedding layer alone links too
  # little of Qt for either.
  set(kind "")
  foreach(lib IN LISTS T_LIBS)
    if(lib MATCHES "^velquora_(ui|host|host_plugins)$")
      set(kind test_ui)
    elseif(lib MATCHES "^velquora_(core|test_support)$" AND NOT kind)
      set(kind test_core)
    endif()
  endforeach()
  if(kind)
    velquora_precompiled(${name} ${kind})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELQUORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELQUORA_BINARY_DIR=${PROJECT_BINARY_DIR};${T_ENV}")
endfunction()
