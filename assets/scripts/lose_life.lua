-- A level lost: three hearts of which the one lost now breaks and those
-- lost before are gone, the player's avatar drooping and, beside it, the
-- lives left, or "Game over" when no life is left. gLifeCount (the lives
-- left) is set by ShowLoseLife. A quick game that ends here says that its
-- best is the total of its last won level (in Joker, where each round is a
-- level, of its last won round): the points scored since then are not kept
-- as the best.
ReadFile('scripts/common.lua')

local lives = math.max(0, math.min(gLifeCount or 0, 2))
local kLoseLifeFont = { 'loc/en/font/helsinki.mvec', 28, { 0.25, 0.01, 0.23, 1 } }

-- The hearts lie on the panel; the breaking heart is placed from them.
local hearts = {
    name = 'bmpBG', image = 'gpx/ui/panel_600x400.png', alpha = true, x = 212, y = 184,
}
for i = 1, 3 do
    hearts[table.getn(hearts) + 1] = Bitmap { name = 'bmp' .. i, image = 'gpx/board/heart.png',
                                              alpha = true, x = 222 + (i - 1) * 56, y = 84 }
end

local kNotKeptFont = { 'loc/en/font/helsinki.mvec', 18, { 0.20, 0.16, 0.30, 1 } }
-- A quick Joker game ends with its last round, won or lost, whatever lives
-- are left (gJokerLastRound, set by ShowLoseLife).
local jokerEnds = lives > 0 and gJokerLastRound and gGameStyle ~= 'quest'
local notKept = (lives == 0 or jokerEnds) and gGameStyle ~= 'quest'
-- Joker's levels are its rounds: a lost one is played again as a round.
local livesLeft = gGameMode == 'Joker' and 'lose_life_left_joker_' or 'lose_life_left_'
local livesLine = lives > 0 and livesLeft .. lives or 'lose_life_none'
if jokerEnds then
    livesLine = 'lose_life_joker_last'
end

-- The words stand in the middle of the panel, right of the avatar; a quick
-- game's end makes room under them for the line on its best.
local popup = {
    name = 'wndLoseLife', x = 0, y = 0, w = 1024, h = 768, LifeCount = lives,
    avatar_x = 250, avatar_y = 330,
    Bitmap { name = 'bmpPanelBlack', image = 'gpx/ui/panel_black.png', alpha = true,
             scale = 64, x = 0, y = 0 },
    Bitmap(hearts),
    Label('lblTitle', lives > 0 and 'lose_life_title' or 'lose_life_game_over', 332, 190,
          360, 52, kTitleFont),
    Label(lives > 0 and 'lblLivesLeft' or 'lblGameOver', livesLine,
          420, notKept and 296 or 320, 360, notKept and 104 or 130, kLoseLifeFont),
    LabelledButton('btnOk', 'common_ok', 512, 488, false,
                   { default = true, cancel = true, command = function() CloseWindow() end }),
}
if notKept then
    popup[table.getn(popup) + 1] =
        Label('lblNotKept', gGameMode == 'Joker' and 'lose_life_not_kept_joker' or 'lose_life_not_kept',
              420, 404, 360, 60, kNotKeptFont)
end

MakeDialog { wndLoseLife(popup) }
