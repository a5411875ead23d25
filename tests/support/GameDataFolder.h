#pragma once

#include "framework/core/files/TFileSystem.h"
#include "framework/core/settings/TSettings.h"
#include "game/data/ModeFiles.h"
#include "velk/data/vlkXmlData.h"
#include "velk/game/GameConfig.h"

namespace support {

// For a program that works on the game's saved state beside a test: the
// cipher key and the user data folder (where "prefsdb.dat" is kept) set,
// then the game data of a folder on disk ("config.xml" and the files it
// leads to) read as the game builds its tables.
inline void LoadGameDataFolder(const char* key, const char* userFolder, const char* dataFolder) {
    SetSetting(TSettingKey::kEncryptionKey, key);
    SetUserDataFolder(TString(userFolder));
    const TString data = TString("::") + TString(dataFolder);
    vlkXmlData config(data + TString("/config.xml"));
    ReadGameTuning(config);
    LoadConfigTables(config, data);
    LoadModeFiles(data);
}

} // namespace support
