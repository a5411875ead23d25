-- bench_level's start-up script for a level reached as a player reaches
-- it: a player, then, again and again, the loading screen with the level's
-- asset group and the board of the level that "board_level.lua" names,
-- built as the menus build it once the loading screen says it is done.
-- Each screen that opens and closes is printed.

gQuitVerifyActive = 0
gCurrentDefaultStyle = {
    font = { 'fonts/default.mvec', 22, { 0.20, 0.16, 0.30, 1 } },
    sound = 'sfx/ui_click.ogg',
    rolloversound = 'sfx/ui_rollover.ogg',
}
SetState(kPause, false)

if qvd_getNumUsers() == 0 then
    qvd_createNewUser('Tester')
end

ReadFile('scripts/board_level.lua')

local function LoadAndPlay()
    gLevelLoaded = false
    print('open scripts/loading.lua')
    local loading = PushModal('scripts/loading.lua')
    ReadFile('scripts/loading.lua')
    DoFitToChildren()
    while not gLevelLoaded do
        local m = WaitForMessage()
        if m and m.type == kModalClosed and m.name == loading then
            return
        end
    end
    gLevelLoaded = nil
    DoPopModal(loading)
    print('open scripts/game.lua')
    local result = DoModal('scripts/game.lua')
    print('closed scripts/game.lua: ' .. tostring(result))
end

return function()
    while true do
        LoadAndPlay()
    end
end
