#pragma once
// The package that ./dev.sh package made, as the package tests take it.

// The programs and libraries the build puts into its program folder.
inline constexpr const char* kPackagedPrograms[] = {
    "lumora_talk",
    "lumora_Renewa",
    "lumora_sound",
    "parlo-host",
    "ParloWebCom.so",
    "liblumora_newsfeed.so",
    "plugins/wayland-graphics-integration-client/liblumora_wayland_buffer.so"};

// Whether LUMORA_PACKAGE_FILE is there and newer than every program of this build: a
// package made before the programs were last built holds other programs than the ones
// the tests check it against.
bool PackageOfThisBuild();
