/*
 * Forwards each call to the current level inside a step-guard hold. Script requests that would
 * free the level therefore wait until the forward has returned. SetLevel and PublishGameClock take
 * no hold.
 */
#include "velk/game/vlkGame.h"

#include "velk/game/vlkGameLevel.h"
#include "velk/globals/GameGlobals.h"

#include <utility>

vlkGame::~vlkGame() = default;

void vlkGame::SetPaused(bool paused) {
    // The hold is made before the level runs. Its destructor runs after the call returns and
    // executes the queued script work, which may delete the level.
    GameStepGuard::Hold hold(mStepGuard);
    if (mLevel)
        mLevel->SetPaused(paused);
}

void vlkGame::OnCloseRequest() {
    GameStepGuard::Hold hold(mStepGuard);
    if (mLevel)
        mLevel->OnCloseRequest();
}

void vlkGame::StartLevel() {
    GameStepGuard::Hold hold(mStepGuard);
    if (mLevel)
        mLevel->Start();
}

void vlkGame::OnKeyDown(int key, int modifiers) {
    GameStepGuard::Hold hold(mStepGuard);
    if (mLevel)
        mLevel->OnKeyDown(key, modifiers);
}

void vlkGame::OnKeyUp(int key) {
    GameStepGuard::Hold hold(mStepGuard);
    if (mLevel)
        mLevel->OnKeyUp(key);
}

void vlkGame::OnMouseDown(int x, int y) {
    GameStepGuard::Hold hold(mStepGuard);
    if (mLevel)
        mLevel->OnMouseDown(x, y);
}

void vlkGame::OnMouseButton(int x, int y, int code) {
    GameStepGuard::Hold hold(mStepGuard);
    if (mLevel)
        mLevel->OnMouseButton(x, y, code);
}

void vlkGame::OnMouseMove(int x, int y) {
    GameStepGuard::Hold hold(mStepGuard);
    if (mLevel)
        mLevel->OnMouseMove(x, y);
}

void vlkGame::Update(uint32_t elapsed) {
    GameStepGuard::Hold hold(mStepGuard);
    if (mLevel)
        mLevel->Update(elapsed);
}

void vlkGame::Draw() {
    GameStepGuard::Hold hold(mStepGuard);
    if (mLevel)
        mLevel->Draw();
}

void vlkGame::SetLevel(vlkGameLevel* level) {
    // reset installs the new level before it deletes the old one, so during the old level's
    // destructor GetLevel already returns the new level.
    mLevel.reset(level);
}

void vlkGame::PublishGameClock(TClockRef ownerClock) {
    gGameClock = std::move(ownerClock);
}
