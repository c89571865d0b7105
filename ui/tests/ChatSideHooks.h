#pragma once
// The chat windows' hooks of one member's side in a test or benchmark that plays two
// members in one process: that side's settings, block list, queue and store, the real
// site calls, no browser and no one-second timer.
#include "controllers/tests/PipelineHarness.h"
#include "ui/ChatWindowFactory.h"

inline ChatWindowHooks ChatSideHooks(PipelineHarness& side) {
    ChatWindowHooks hooks = ChatWindowFactory::SiteHooks();
    hooks.settings = &side.settings;
    hooks.blockList = &side.blockList;
    hooks.queue = &side.queue;
    hooks.store = &side.store;
    hooks.openUrl = [](const std::string&) {};
    hooks.view = {{}, LUMORA_SOURCE_DIR "/dist/emoticon/"};
    hooks.runTimer = false;
    return hooks;
}
