-- The game's start-up script. It sets the look that every screen shares
-- and returns the screens' coroutine: that function asks for a first player
-- when there is none, builds the main menu into the screen and then waits
-- for ever, so that the screens the menu opens (and the dialogs the game
-- opens later, such as the quit question on a close request) run inside it.

-- The quit question is not open. A number: the game reads it as one.
gQuitVerifyActive = 0

-- How many players the player list holds.
gMaximumNumberOfPlayers = 5

-- Only the font and the button sounds: any other key of the default style
-- would reach every window.
gCurrentDefaultStyle = {
    font = { 'fonts/default.mvec', 22, { 0.20, 0.16, 0.30, 1 } },
    sound = 'sfx/ui_click.ogg',
    rolloversound = 'sfx/ui_rollover.ogg',
}

-- The tool tips' font.
TextFont = 'loc/en/font/helsinki.mvec'

SetState(kPause, false)

-- Builds the main menu into the screen, in place of the one standing
-- there: a screen the menu opened has returned (or the game starts). A
-- player's first visit plays the intro over it.
function ShowMainMenu()
    DestroyWindow('mainmenu')
    ReadFile('scripts/mainmenu.lua')
    if gIntroDue then
        gIntroDue = nil
        gCutsceneFile = nil
        DoModal('scripts/cutscene.lua')
    end
end

-- A won level's score card left some other way than by its Continue (a
-- host's request, the card's Restart, Pause's Main menu, quitting): the
-- level, booked as the card showed, is kept, and a hosting page hears
-- that the game ended (its score, then its end). True when a card stood;
-- a card is left once, however many ways meet.
function LeaveScoreCard()
    return gfn_bookScoreCard ~= nil and gfn_bookScoreCard()
end

-- Leaves whatever stands above the main menu, as Pause's Main menu does:
-- every screen and pop-up closes at once. With `again` the game that was
-- being played starts anew from its beginning (the menu's game loop sees
-- gRestartGame); otherwise the menu stands again.
function LeaveToMenu(again)
    LeaveScoreCard()
    if again then
        gRestartGame = true
    else
        gQuitToMenu = true
    end
    qvd_quitToMainMenu()
    -- A pause or the quit question closed with the rest: the game runs on,
    -- and the next close request asks again.
    gQuitVerifyActive = 0
    SetState(kPause, false)
end

-- A hosting page or a plug-in may ask for the main menu or for a new game;
-- the game's loop runs this between events while anything hosts the game.
-- A new game is taken while a game is on (its board with its pop-ups and
-- score card, or its choosing screen after it ended); elsewhere there is
-- no game to start again and the request is dropped.
function CheckHostRequests()
    if QueryJumpToMenu() then
        LeaveToMenu(false)
    elseif QueryRestartMode() then
        if gGameRunning then
            LeaveToMenu(true)
        else
            DebugOut('main.lua: no game is on; the request for a new game is dropped')
        end
    end
end

return function()
    while qvd_getNumUsers() == 0 do
        DoModal('scripts/register.lua')
    end
    ShowMainMenu()
    while true do
        WaitForMessage()
    end
end
