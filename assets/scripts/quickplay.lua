-- Quick play: a panel per mode with its easy, medium and hard buttons (the
-- window "wndQuickPlay" locks what the player has not opened yet, whose
-- plate names the difficulty beside its mark, and shows on a tip under the
-- panels the best score of the difficulty under the pointer with the
-- mode's goal, or over a locked plate what opens it), and Back. A
-- difficulty notes the game and lets the curtain fall; closeQuickPlay then
-- hands the choice to the menu, which starts the game.

ReadFile('scripts/common.lua')

function DisableAllButtons()
    BlockInput(true)
end

function EnableAllButtons()
    BlockInput(false)
end

function closeQuickPlay()
    ModalReturn('play')
    CloseWindow()
end

local kModes = {
    { panel = 'PanelClassic', mode = 'Classic', label = 'quick_classic' },
    { panel = 'PanelBlitz', mode = 'Blitz', label = 'quick_blitz' },
    { panel = 'PanelStrategy', mode = 'Strategy', label = 'quick_strategy' },
    { panel = 'PanelCradleRome', mode = 'Rome', label = 'quick_rome' },
    { panel = 'PanelJoker', mode = 'Joker', label = 'quick_joker' },
}
local kDifficulties = {
    { name = 'easy', label = 'quick_easy',
      graphics = { 'gpx/quick/easy_off.png', 'gpx/quick/easy_on.png',
                   'gpx/quick/easy_off_over.png' } },
    { name = 'medium', label = 'quick_medium',
      graphics = { 'gpx/quick/medium_off.png', 'gpx/quick/medium_on.png',
                   'gpx/quick/medium_off_over.png' } },
    { name = 'hard', label = 'quick_hard',
      graphics = { 'gpx/quick/hard_off.png', 'gpx/quick/hard_on.png',
                   'gpx/quick/hard_off_over.png' } },
}
local kPanelX, kPanelStep, kPanelY = 22, 200, 196
local kButtonX, kButtonY, kButtonStep = 17, 90, 78
local kModeFont = { 'loc/en/font/helsinki.mvec', 28, { 1, 1, 1, 1 } }
local kTipFont = { 'loc/en/font/helsinki.mvec', 18, { 0.35, 0.12, 0.32, 1 } }
local kScoreFont = { 'loc/en/font/helsinki.mvec', 24, { 0.20, 0.16, 0.30, 1 } }
local kGoalFont = { 'loc/en/font/helsinki.mvec', 20, { 0.20, 0.16, 0.30, 1 } }
local kLockNameFont = { 'loc/en/font/helsinki.mvec', 20, { 0.20, 0.18, 0.24, 1 } }
local kLockFont = { 'loc/en/font/helsinki.mvec', 12, { 0.20, 0.18, 0.24, 1 } }
-- What a locked plate says: the difficulty's name beside the mark that the
-- world map shows on the places whose win opens it, and a line under them
-- on where it opens (the tip over the plate says the whole of it).
local kLocks = { nil, { label = 'quick_locked_medium', mark = 'gpx/worldmap/mark_medium.png' },
                 { label = 'quick_locked_hard', mark = 'gpx/worldmap/mark_hard.png' } }

local function Play(mode, difficulty)
    return function()
        gGameMode = mode
        gGameDifficulty = difficulty
        gGameStyle = 'quick'
        gfn_onQuickPlayButton_Play()
    end
end

local function Panel(index, entry)
    local t = { name = entry.panel, x = kPanelX + (index - 1) * kPanelStep, y = kPanelY,
                w = 184, h = 330, st_easy = 1,
                Bitmap { name = 'bmpPanel', image = 'gpx/quick/panel.png', x = 0, y = 0 },
                Label('lblMode', entry.label, 16, 14, 152, 46, kModeFont) }
    for d, difficulty in ipairs(kDifficulties) do
        local y = kButtonY + (d - 1) * kButtonStep
        local lock = { name = 'bmpDifficulty' .. d .. '_lock1', image = 'gpx/quick/lock.png',
                       x = kButtonX, y = y }
        if kLocks[d] then
            table.insert(lock, Label('lblName', difficulty.label, 41, 6, 76, 24, kLockNameFont,
                                     kLeft))
            table.insert(lock, Bitmap { name = 'bmpMark', image = kLocks[d].mark, alpha = true,
                                        x = 122, y = 8 })
            table.insert(lock, Label('lblLocked', kLocks[d].label, 41, 29, 102, 16, kLockFont,
                                     kLeft))
        end
        table.insert(t, Bitmap(lock))
        table.insert(t, Button { name = 'btnDifficulty' .. d, x = kButtonX, y = y,
                                 graphics = difficulty.graphics,
                                 command = Play(entry.mode, difficulty.name),
                                 Text { name = 'label', label = difficulty.label, x = 0, y = 0,
                                        w = 150, h = 50, flags = kCentered, font = kButtonFont } })
    end
    return clsPanelModeGame(t)
end

-- The tip stands under the panels, in the middle, whichever difficulty is
-- under the pointer: it covers none of them.
local kTip = { x = 232, y = 540, w = 560, h = 84 }
local tips = {}
for i = 1, 3 * table.getn(kModes) do
    table.insert(tips, kTip.x)
    table.insert(tips, kTip.y)
end

local screen = {
    name = 'quickplay', x = 0, y = 0, w = 1024, h = 768, ToolTip_Position = tips,
    Label('lblTitle', 'quick_title', 262, 90, 500, 70,
          { 'loc/en/font/helsinki.mvec', 52, { 1, 0.95, 0.82, 1 } }),
}
for m, entry in ipairs(kModes) do
    table.insert(screen, Panel(m, entry))
end
table.insert(screen, Window { name = 'gpxToolTip', x = kTip.x, y = kTip.y, w = kTip.w, h = kTip.h,
    Bitmap { name = 'bmpTip', image = 'gpx/quick/tip.png', x = 0, y = 0 },
    Label('lblBest', 'quick_best', 20, 8, 150, 30, kTipFont, kLeft),
    Label('txtScore', '#0', 170, 8, 370, 30, kScoreFont, kLeft),
    Label('txtGoal', '#', 20, 40, 520, 32, kGoalFont, kLeft) })
-- Back belongs to the screen too: its curtains, drawn over the screen's
-- windows, hide it with the rest while they are closed.
table.insert(screen, LabelledButton('btnBack', 'common_back', 432, 690, false,
                                    { cancel = true,
                                      command = function() gfn_onQuickPlayButton_Back() end }))

MakeDialog {
    Bitmap { name = 'bmpBackground', image = 'gpx/quick/background.jpg', x = 0, y = 0 },
    wndQuickPlay(screen),
    Blocker(),
}
