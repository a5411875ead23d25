-- The start-up script of the benchmarks that time the real program on one
-- screen (bench_level, bench_win): the game's look as the shipped start-up
-- sets it, then the screen "rest_screen.lua" names in gRestScreen:
--   'first'      the first screen of a fresh profile (the register screen)
--   'menu'       the main menu of a player
--   'quickplay'  quick play's screen, opened by the menu as its button
--                does once the menu's curtains have opened
--   'worldmap'   the world map, the same way (without the quest panel of
--                a first visit)
--   'level'      the board of the level gGameMode, gGameStyle and
--                gGameDifficulty name, reached through the loading screen
--                as the menus reach it, and again each time it closes
-- Each screen that opens and closes is printed ("open NAME"), so that the
-- benchmark knows what stands; the main menu prints "open menu".

gQuitVerifyActive = 0
gMaximumNumberOfPlayers = 5
gCurrentDefaultStyle = {
    font = { 'fonts/default.mvec', 22, { 0.20, 0.16, 0.30, 1 } },
    sound = 'sfx/ui_click.ogg',
    rolloversound = 'sfx/ui_rollover.ogg',
}
TextFont = 'loc/en/font/helsinki.mvec'
SetState(kPause, false)

ReadFile('scripts/rest_screen.lua')

local openModal = DoModal
function DoModal(name)
    if name == 'scripts/quest_panel.lua' then
        print('passed over ' .. name)
        return nil
    end
    print('open ' .. name)
    local result = openModal(name)
    print('closed ' .. name .. ': ' .. tostring(result))
    return result
end

-- The level as the menus open it: the loading screen with the level's
-- asset group, and the board once the loading screen says it is done.
function LoadAndPlay()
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
    DoModal('scripts/game.lua')
end

local kMenuTargets = { quickplay = 'quick', worldmap = 'quest' }

function ShowMainMenu()
    DestroyWindow('mainmenu')
    ReadFile('scripts/mainmenu.lua')
    print('open menu')
    -- Once the curtains have opened, the menu leaves for the screen as
    -- its button would.
    local target = kMenuTargets[gRestScreen]
    local enable = EnableAllButtons
    function EnableAllButtons()
        enable()
        if target then
            gMenuTarget, target = target, nil
            gfn_animClose()
        end
    end
end

return function()
    if gRestScreen == 'first' then
        DoModal('scripts/register.lua')
    end
    if qvd_getNumUsers() == 0 then
        qvd_createNewUser('Tester')
    end
    if gRestScreen == 'level' then
        while true do
            LoadAndPlay()
        end
    end
    ShowMainMenu()
    while true do
        WaitForMessage()
    end
end
