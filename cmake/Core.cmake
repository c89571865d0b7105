set(LUMORA_CORE_FOLDERS app im web store controllers)
set(core_sources "")
foreach(folder ${LUMORA_CORE_FOLDERS})
  file(GLOB folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND core_sources ${folder_sources})
endforeach()
lumora_library(lumora_core
  SOURCES ${core_sources}
  LIBS lumora_http lumora_platform lumora_common PkgConfig::GLOOX PkgConfig::JSONCPP
       PkgConfig::PUGIXML PkgConfig::SQLITE3 Threads::Threads)
foreach(folder ${LUMORA_CORE_FOLDERS})
  lumora_module_tests(${folder} unit LIBS lumora_core PkgConfig::HTTPLIB)
endforeach()
