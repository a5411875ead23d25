#pragma once

// What a benchmark of the profile's saves sets up: the game's data read
// from the source assets, a user data folder, and a script that answers
// the style the settings object asks for.
#include "framework/core/files/TFileSystem.h"
#include "framework/core/settings/TSettings.h"
#include "game/data/ModeFiles.h"
#include "game/levels/LevelServices.h"
#include "velk/data/vlkXmlData.h"
#include "velk/game/GameConfig.h"

#include <string>

namespace bench {

// The style the settings object reads from the script.
class StyleScript : public GameScripts {
public:
    bool RunString(const TString&) override { return true; }
    TString GetGlobalString(const char* name) override {
        return std::string(name) == "gGameStyle" ? style : TString("");
    }
    TString style;
};

// Reads the game's data from the assets folder and keeps the user data
// (the database) in userFolder.
inline void LoadGameData(const char* assetsFolder, const std::string& userFolder) {
    SetSetting(TSettingKey::kEncryptionKey, "bench-key");
    SetUserDataFolder(TString(userFolder.c_str()));
    const TString assets = TString("::") + TString(assetsFolder);
    vlkXmlData config(assets + TString("/config.xml"));
    ReadGameTuning(config);
    LoadConfigTables(config, assets);
    LoadModeFiles(assets);
}

} // namespace bench
