# Debian strips JUCE's bundled codecs and image libraries: link the system ones.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TAVI_SYSLIBS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)

add_library(tavi_system_libraries INTERFACE)
target_link_libraries(tavi_system_libraries INTERFACE PkgConfig::TAVI_SYSLIBS)
