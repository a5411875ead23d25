/*
 * Builds the application object on top of a platform object that it owns and deletes. The
 * constructor works through numbered steps: it installs global hooks (timer, random source,
 * setting-change hook), seeds the generator, sets up the window manager, loads settings and string
 * tables, and records product settings. The destructor stops the helper thread, then tears things
 * down in the order its own steps give. gApplication is the one pointer that Get returns, and the
 * free hook functions reach the application through it. Most methods forward to the platform or to
 * the renderer.
 */
#include "framework/app/TApplication.h"

#include "framework/app/StartupTrace.h"
#include "framework/app/TApplicationWindowHost.h"
#include "framework/app/TPlatform.h"
#include "framework/core/files/TAssetScan.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/core/settings/TCommandLine.h"
#include "framework/core/settings/TSettings.h"
#include "framework/core/system/ApplicationPresence.h"
#include "framework/core/system/TComputerId.h"
#include "framework/core/system/TEvent.h"
#include "framework/core/tasks/FrameworkTime.h"
#include "framework/core/tasks/TTaskList.h"
#include "framework/core/xml/TStringTable.h"
#include "framework/core/xml/TXmlNode.h"
#include "framework/graphics/TGraphics.h"
#include "framework/graphics/TRenderer.h"
#include "framework/graphics/asset/TAssetManager.h"
#include "framework/graphics/vector/TNbMiniVecDraw.h"
#include "framework/host/TFlashHost.h"
#include "framework/host/TGameState.h"
#include "framework/host/TXSellWindow.h"
#include "framework/script/animation/TAnimatedSprite.h"
#include "framework/script/engine/LuaState.h"
#include "framework/sound/manager/TSoundManager.h"
#include "framework/sound/source/TOggDataSource.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/window/TScreen.h"
#include "platform/process/ProcessControl.h"
#include "platform/time/TimeSource.h"

#include <cstdlib>

namespace {

// Set in the constructor and cleared in the destructor. The hooks below check it, so once it is
// cleared they fall back instead of touching a deleted object.
TApplication* gApplication = nullptr;

// Installed before step 2, so even the constructor's own SetSetting calls reach the platform.
void OnSettingChanged(const TString& name, const TString& value) {
    if (TApplication* application = TApplication::Get()) {
        application->GetPlatform()->OnSettingChanged(name, value);
    }
}

// The clocks' and timed tasks' time while the application lives.
uint32_t ApplicationRandom() {
    TApplication* application = TApplication::Get();
    // Gives 0 while no application exists.
    return application ? application->Random() : 0;
}

uint32_t ApplicationTimer() {
    TApplication* application = TApplication::Get();
    // Falls back to the platform clock, so the framework timer keeps running before and after the
    // application.
    return application ? application->GetTimer() : platform::TimerNow();
}

// One seed word from three numbers of the standard generator, taken in
// this order: r1 * 8 * r2 + (r3 >> 3), in 32-bit arithmetic.
uint32_t SeedWord() {
    uint32_t r1 = static_cast<uint32_t>(std::rand());
    uint32_t r2 = static_cast<uint32_t>(std::rand());
    uint32_t r3 = static_cast<uint32_t>(std::rand());
    // Trace: r1 = 2, r2 = 3, r3 = 17 gives 2*8*3 = 48, plus 17 >> 3 = 2, so the result is 50. The
    // products wrap modulo 2^32.
    return r1 * 8u * r2 + (r3 >> 3);
}

// The string files found directly under a data-folder prefix: names that
// begin with "string" and contain ".xml" behind the prefix.
void LoadStringFilesUnder(const char* prefix, TStringTable& table) {
    TString folder(prefix);
    TString name;
    while (NextRegisteredName(folder, name, false)) {
        // Registered names include the prefix, so it is cut off before the test. For example,
        // "user:strings_fr.xml" becomes "strings_fr.xml" and is loaded, while "user:readme.xml" is
        // skipped.
        TString file = name.Substring(folder.Length());
        if (file.View().starts_with("string") && file.Find(".xml") >= 0) {
            table.LoadFile(name);
        }
    }
}

} // namespace

TApplication::TApplication(TPlatform* platform) : mPlatform(platform) {
    // 1. JPEG-2000 decoding needs no set-up of its own here. The platform
    // is kept from the start: the change hook reaches it from step 2 on.
    mRestoreListeners = new TTaskList;
    // Set before the hooks are installed, so ApplicationTimer and ApplicationRandom find the
    // application as soon as they are called. The generator they read is only seeded in step 6.
    gApplication = this;
    SetApplicationPresent(true);
    SetFrameworkTimer(ApplicationTimer);
    // Animated sprites run their scripts in the platform's task list and
    // draw from its random generator.
    TAnimatedSprite::SetTaskList(&platform->mTaskList);
    TAnimatedSprite::SetRandomSource(ApplicationRandom);
    SetSettingChangeHook(OnSettingChanged);
    TCommandLine commandLine(platform->GetCommandLine());
    // 2.
    SetSetting(kSettingMemoryMax, "100000000");
    SetSetting(kSettingTextureMemoryMax, "100000000");
    // 3. and 4.
    commandLine.StoreDownloadUrl();
    commandLine.StoreStringTest();
    // 5.
    SetSetting(kSettingUtf8ModeInit, GetSetting(TSettingKey::kUtf8Mode, ""));
    // 6.
    uint32_t seeds[4];
    // Each word takes three std::rand results, so the four seeds use twelve consecutive values.
    for (uint32_t& seed : seeds) {
        seed = SeedWord();
    }
    mPlatform->mRandom.SeedByArray(seeds, 4);
    // 7.
    TWindowScript* script = new TWindowScript(nullptr);
    // The host is installed before Init is given the script, and window types are registered only
    // after Init.
    mPlatform->mWindowManager->SetHost(std::make_unique<TApplicationWindowHost>(this));
    mPlatform->mWindowManager->Init(script);
    mPlatform->mWindowManager->RegisterWindowType("XSellWindow", TXSellWindow::GetCreator());
    SetMoviePlayerMaker(&TFlashHost::Make);
    // 8.
    SetSetting(TSettingKey::kComputerId, GetComputerId());
    // 9.
    TXmlNode document;
    document.LoadFile("::assets/settings.xml");
    // Each child of the settings element becomes a setting named after the element and holding its
    // text. When the file or the element is missing, only a log line is written and construction
    // goes on.
    if (TXmlNode* settings = document.FindChild("settings")) {
        for (size_t i = 0; i < settings->GetChildCount(); ++i) {
            TXmlNode* child = settings->GetChild(i);
            SetSetting(child->GetName(), child->GetText());
        }
    } else {
        LogPrintf("::assets/settings.xml has no settings element (missing or damaged file): the "
                  "defaults stay");
    }
    // "scriptrunlimit" (milliseconds) makes the scripts' run watchdog
    // stricter, never laxer: the settings come from the assets folder,
    // which a mod can replace.
    const int runLimit = GetSettingInt("scriptrunlimit");
    // Zero, negative values and anything at or above kLuaDefaultRunLimitMs are ignored. For
    // example, with a larger default, 2000 applies but a value above the default does not.
    if (runLimit > 0 && runLimit < kLuaDefaultRunLimitMs) {
        LuaSetRunLimit(runLimit);
        LogPrintf("Scripts are stopped after %d ms without yielding or returning", runLimit);
    }
    // 10.
    SetUserDataFolder(mPlatform->mUserDataFolder);
    SetUnwritableUserDataFolder(mPlatform->mUnwritableUserDataFolder);
    SetCommonDataFolder(mPlatform->mCommonDataFolder);
    SetDesktopFolder(mPlatform->mDesktopFolder);
    // 11.
    if (GetSettingBool(TSettingKey::kFirstPeek)) {
        // Only ever switched on here, never off.
        SetFirstPeek(true);
    }
    SetHostedControl(GetSettingBool(kSettingActiveX));
    InitFileSystem();
    mPlatform->RegisterSystemCursorFile();
    // 12.
    if (mPlatform->mStringTable->LoadFile("strings.xml")) {
        mPlatform->mWindowManager->SetScriptFlag(true);
    }
    LoadStringFilesUnder("user:", *mPlatform->mStringTable);
    LoadStringFilesUnder("common:", *mPlatform->mStringTable);
    // 13.
    SetSetting(TSettingKey::kBuildTag, mPlatform->GetInternalName());
    LogPrintf("%s, version %s.", mPlatform->GetProductName().CStr(),
              mPlatform->GetVersion().CStr());
    SetSetting(TSettingKey::kGameName, mPlatform->GetProductName());
    SetSetting(TSettingKey::kVersion, mPlatform->GetVersion());
    // 14.
    RegisterOggDataSourceBuilder();
    // Called for its effect of creating the game-state singleton now; the result is discarded. The
    // destructor deletes it through the same call.
    TGameState::GetInstance();
    // Traced last, so its timestamp marks the end of construction.
    TraceStartup("application");
}

TApplication::~TApplication() {
    // The helper thread reads the window manager and the renderer: it is
    // stopped and joined before either goes.
    mPlatform->StopHelperThread();
    // 1.
    delete mPlatform->mWindowManager;
    // Nulled after deletion so that GetWindowManager and the platform's own code see no manager
    // from here on.
    mPlatform->mWindowManager = nullptr;
    TraceStartup("window manager deleted");
    // Tasks are deleted after the window manager and before the sound manager.
    mPlatform->mTaskList.DeleteAll();
    delete mPlatform->mSoundManager;
    mPlatform->mSoundManager = nullptr;
    TraceStartup("sound manager deleted");
    delete mPlatform->mVecDraw;
    mPlatform->mVecDraw = nullptr;
    TGraphics::Destroy();
    SetFrameworkTimer(nullptr);
    TAnimatedSprite::SetTaskList(nullptr);
    TAnimatedSprite::SetRandomSource(nullptr);
    // From here Get returns null: ApplicationTimer falls back to the platform clock, and
    // OnSettingChanged does nothing.
    gApplication = nullptr;
    SetApplicationPresent(false);
    SetSettingChangeHook(TSettingChangeHook());
    // 2.
    delete TGameState::GetInstance();
    TraceStartup("game states deleted");
    delete mPlatform->mStringTable;
    mPlatform->mStringTable = nullptr;
    delete mPlatform->mAssetManager;
    mPlatform->mAssetManager = nullptr;
    // The string table and the asset manager are deleted through the platform's fields first, then
    // the platform itself, which the application owns.
    delete mPlatform;
    mPlatform = nullptr;
    // 3.
    ClearSettings();
    ClearNameRegistry();
    delete mRestoreListeners;
    mRestoreListeners = nullptr;
    TraceStartup("application deleted");
}

TApplication* TApplication::Get() {
    return gApplication;
}

bool TApplication::CreateMainWindow() {
    return mPlatform->CreateMainWindow();
}

void TApplication::GetEvent(TEvent& event) {
    // Each pass of the main loop comes here: the scripts gave control back.
    LuaNoteProgress();
    mPlatform->GetEvent(event);
}

uint32_t TApplication::GetTimer() const {
    return mPlatform->GetTimer();
}

void TApplication::Sleep(uint32_t ms) {
    platform::SleepMs(ms);
}

void TApplication::PostQuit(int code) {
    mPlatform->PostQuit(code);
}

void TApplication::SetWindowTitle(const TString& text) {
    mPlatform->SetWindowText(text);
}

void TApplication::OpenUrl(const TString& url) {
    mPlatform->OpenUrl(url);
}

bool TApplication::StringToClipboard(const TString& text) {
    return mPlatform->SetClipboardText(text);
}

TString TApplication::GetClipboardString() {
    return mPlatform->GetClipboardText();
}

bool TApplication::IsForeground() const {
    return mPlatform->IsForeground();
}

bool TApplication::SetFullScreen(bool fullScreen) {
    return mPlatform->SetFullScreen(fullScreen);
}

bool TApplication::IsFullScreen() const {
    return mPlatform->IsFullScreen();
}

void TApplication::SetDisplayMode(int width, int height, bool fullScreen) {
    TWindowManager* manager = mPlatform->mWindowManager;
    // A TScreen main window, sized to the mode, is created only when a window manager exists and
    // has no main window yet. This happens before the video mode is set.
    if (manager && !manager->GetMainWindow()) {
        TScreen* screen = new TScreen;
        manager->SetMainWindow(screen);
        screen->SetSize(width, height);
    }
    mPlatform->SetVideoMode(width, height, fullScreen);
    TGraphics* graphics = TGraphics::Get();
    // Expects TGraphics to exist. The top clip rectangle is replaced by the full mode; 800x600,
    // for example, gives (0, 0, 800, 600).
    graphics->PopClipRect();
    graphics->PushClipRect(TRect(0, 0, width, height));
}

void TApplication::GetDisplayMode(int& width, int& height, bool& fullScreen) const {
    mPlatform->GetDisplayMode(width, height, fullScreen);
}

bool TApplication::IsReadyToDraw() const {
    TRenderer* renderer = TRenderer::Get();
    // False with no renderer, with a lost device, or while the previous present is unfinished.
    return renderer && renderer->IsDeviceValid() && renderer->IsPresentDone();
}

bool TApplication::IsDisplayReady() const {
    TRenderer* renderer = TRenderer::Get();
    // When a display setup exists, its answer alone decides; otherwise device validity does.
    if (renderer && renderer->GetDisplaySetup()) {
        return renderer->GetDisplaySetup()->HasDeviceAndSurfaces();
    }
    return renderer && renderer->IsDeviceValid();
}

TTextureData* TApplication::CreateTextureData() {
    TRenderer* renderer = TRenderer::Get();
    if (!renderer) {
        // Callers get null with a log line while no renderer exists.
        LogPrintf("TApplication::CreateTextureData: there is no renderer yet");
        return nullptr;
    }
    return renderer->CreateTextureData();
}

void TApplication::UseHardwareCursor(bool on) {
    mPlatform->UseHardwareCursor(on);
}

void TApplication::SetMouseCursor(const std::shared_ptr<TTexture>& image, int hotX, int hotY,
                                  int flags, int slot) {
    mPlatform->SetMouseCursor(image, hotX, hotY, flags, slot);
}

int TApplication::GetMouseMode() const {
    return mPlatform->mMouseMode;
}

void TApplication::OnOutOfVideoMemory() {
    if (TRenderer* renderer = TRenderer::Get()) {
        renderer->OnOutOfVideoMemory();
    }
}

bool TApplication::InitSoundManager() {
    if (mPlatform->mSoundManager) {
        // A second call reports the existing manager's state without calling Init again. A manager
        // whose Init failed is kept, so later calls return its IsInitialised.
        return mPlatform->mSoundManager->IsInitialised();
    }
    mPlatform->mSoundManager = new TSoundManager;
    return mPlatform->mSoundManager->Init();
}

TSoundManager* TApplication::GetSoundManager() const {
    return mPlatform->mSoundManager;
}

TWindowManager* TApplication::GetWindowManager() const {
    return mPlatform->mWindowManager;
}

TAssetManager* TApplication::GetAssetManager() const {
    return mPlatform->mAssetManager;
}

TStringTable* TApplication::GetStringTable() const {
    return mPlatform->mStringTable;
}

void TApplication::AddTask(TTask* task) {
    // Goes to the platform's task list, the same list the animated sprites run in.
    mPlatform->mTaskList.AddTask(task);
}

bool TApplication::RemoveTask(TTask* task) {
    return mPlatform->mTaskList.RemoveTask(task);
}

TTaskList* TApplication::GetTaskList() const {
    return &mPlatform->mTaskList;
}

void TApplication::AddRestoreListener(TTask* task) {
    // Restore listeners live in a separate list that the application owns and deletes last.
    mRestoreListeners->AddTask(task);
}

uint32_t TApplication::Random() {
    // Draws from the platform generator seeded in step 6.
    return mPlatform->mRandom.Next();
}

bool TApplication::CreateGuid(TGuid& guid) {
    return NewGuid(guid);
}

TString TApplication::GetProductName() const {
    return mPlatform->GetProductName();
}

TString TApplication::GetVersion() const {
    return mPlatform->GetVersion();
}
